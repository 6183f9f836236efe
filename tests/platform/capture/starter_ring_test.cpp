#include "platform/capture/starter_ring.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <span>
#include <thread>
#include <vector>

using namespace platform;

namespace {

std::vector<uint8_t> Record(uint32_t sequence, size_t length) {
    std::vector<uint8_t> record(length, static_cast<uint8_t>(sequence));
    std::memcpy(record.data(), &sequence, sizeof sequence);
    return record;
}

// One record written the way the starter's pump writes it: reserved, filled
// in place and committed.
StarterRing::Outcome Put(StarterRing& ring, std::span<const uint8_t> record) {
    std::span<uint8_t> room;
    const StarterRing::Outcome reserved = ring.Reserve(static_cast<uint32_t>(record.size()), &room);
    if (reserved != StarterRing::Outcome::kDone) return reserved;
    std::memcpy(room.data(), record.data(), record.size());
    ring.Commit(static_cast<uint32_t>(record.size()));
    return reserved;
}

// A second view of a ring, as the program maps what the starter sent.
std::unique_ptr<StarterRing> Consumer(const StarterRing& producer) {
    std::string error;
    auto ring = StarterRing::Map(dup(producer.MemoryFd()), dup(producer.DataFd()),
                                 dup(producer.SpaceFd()), producer.MappedBytes(), &error);
    EXPECT_TRUE(ring) << error;
    return ring;
}

TEST(StarterRing, RecordsOfEverySizeWrapAroundInOrder) {
    std::string error;
    auto producer = StarterRing::Create(4096, &error);
    ASSERT_TRUE(producer) << error;
    auto consumer = Consumer(*producer);
    uint32_t sent = 0;
    uint32_t taken = 0;
    // Lengths that are not multiples of 8 and that meet the end of the area
    // at every offset.
    while (taken < 2000) {
        const size_t length = 30 + (sent * 37) % 700;
        const StarterRing::Outcome put = Put(*producer, Record(sent, length));
        if (put == StarterRing::Outcome::kDone) {
            ++sent;
            continue;
        }
        ASSERT_EQ(put, StarterRing::Outcome::kFull);
        StarterRing::Entry entry;
        while (consumer->Peek(&entry) == StarterRing::Outcome::kDone) {
            ASSERT_EQ(entry.length, 30 + (taken * 37) % 700);
            uint32_t sequence;
            std::memcpy(&sequence, entry.record, sizeof sequence);
            ASSERT_EQ(sequence, taken);
            ASSERT_EQ(entry.record[entry.length - 1], static_cast<uint8_t>(taken));
            consumer->Release(entry);
            ++taken;
        }
    }
    uint32_t status = 0;
    EXPECT_FALSE(consumer->Ended(&status));
    producer->End(3);
    EXPECT_TRUE(consumer->Ended(&status));
    EXPECT_EQ(status, 3u);
}

// The starter's capture reads straight into a reservation of the largest
// record and publishes what it read; a reservation it drops leaves no trace.
TEST(StarterRing, ReservationsPublishOnlyWhatWasCommitted) {
    std::string error;
    auto producer = StarterRing::Create(4096, &error);
    ASSERT_TRUE(producer) << error;
    auto consumer = Consumer(*producer);
    for (uint32_t i = 0; i < 100; ++i) {
        std::span<uint8_t> room;
        ASSERT_EQ(producer->Reserve(1530, &room), StarterRing::Outcome::kDone) << i;
        ASSERT_EQ(room.size(), 1530u);
        if (i % 3 == 0) continue;  // dropped: nothing published
        const std::vector<uint8_t> record = Record(i, 30 + i);
        std::memcpy(room.data(), record.data(), record.size());
        producer->Commit(static_cast<uint32_t>(record.size()));
        StarterRing::Entry entry;
        ASSERT_EQ(consumer->Peek(&entry), StarterRing::Outcome::kDone);
        EXPECT_EQ(entry.length, 30 + i);
        uint32_t sequence;
        std::memcpy(&sequence, entry.record, sizeof sequence);
        EXPECT_EQ(sequence, i);
        consumer->Release(entry);
        EXPECT_EQ(consumer->Peek(&entry), StarterRing::Outcome::kEmpty);
    }
}

TEST(StarterRing, ImpossiblePositionsAndSizesBreakTheRing) {
    std::string error;
    auto producer = StarterRing::Create(4096, &error);
    ASSERT_TRUE(producer) << error;
    EXPECT_EQ(Put(*producer, std::vector<uint8_t>(4096)), StarterRing::Outcome::kBroken)
        << "a record that can never fit";
    // Full: the producer must look at the consumer's position again.
    uint32_t sequence = 0;
    while (Put(*producer, Record(sequence, 100)) == StarterRing::Outcome::kDone) ++sequence;

    // The program writes a consumer position beyond what was produced.
    auto* header = static_cast<starter::RingHeader*>(mmap(nullptr, producer->MappedBytes(),
                                                          PROT_READ | PROT_WRITE, MAP_SHARED,
                                                          producer->MemoryFd(), 0));
    ASSERT_NE(header, MAP_FAILED);
    header->tail = 1u << 20;
    EXPECT_EQ(Put(*producer, Record(2, 100)), StarterRing::Outcome::kBroken);
    header->tail = 3;  // not on an entry boundary
    EXPECT_EQ(Put(*producer, Record(2, 100)), StarterRing::Outcome::kBroken);
    header->tail = 0;

    // The starter writes a length that runs past what it produced.
    auto consumer = Consumer(*producer);
    StarterRing::Entry first;
    ASSERT_EQ(consumer->Peek(&first), StarterRing::Outcome::kDone) << "the first record is sound";
    uint8_t* data = reinterpret_cast<uint8_t*>(header) + starter::kRingDataOffset;
    const uint32_t lying = 5000;
    std::memcpy(data, &lying, sizeof lying);
    StarterRing::Entry entry;
    EXPECT_EQ(consumer->Peek(&entry), StarterRing::Outcome::kBroken);
    munmap(header, producer->MappedBytes());
}

TEST(StarterRing, MapRefusesMemoryOfTheWrongSize) {
    std::string error;
    auto producer = StarterRing::Create(4096, &error);
    ASSERT_TRUE(producer);
    EXPECT_FALSE(StarterRing::Map(dup(producer->MemoryFd()), dup(producer->DataFd()),
                                  dup(producer->SpaceFd()), producer->MappedBytes() + 4096,
                                  &error));
    EXPECT_FALSE(StarterRing::Create(5000, &error)) << "not a power of two";
}

// Memory whose seals cannot be read (a plain file on disk) could be shrunk
// under the consumer: it is refused even with a sound header and size.
TEST(StarterRing, MapRefusesMemoryWhoseSealsCannotBeRead) {
    std::string error;
    auto producer = StarterRing::Create(4096, &error);
    ASSERT_TRUE(producer) << error;
    const int file = open(std::filesystem::current_path().c_str(), O_TMPFILE | O_RDWR, 0600);
    ASSERT_GE(file, 0) << std::strerror(errno);
    if (fcntl(file, F_GET_SEALS) != -1) {
        close(file);
        GTEST_SKIP() << "files of this file system can be sealed";
    }
    std::vector<char> bytes(producer->MappedBytes());
    ASSERT_EQ(pread(producer->MemoryFd(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(pwrite(file, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    EXPECT_FALSE(StarterRing::Map(file, dup(producer->DataFd()), dup(producer->SpaceFd()),
                                  producer->MappedBytes(), &error));
    EXPECT_EQ(error, "the capture starter sent no usable ring");
}

// A producer and a consumer on two threads, each sleeping when it must: every
// record arrives once and in order.
TEST(StarterRing, ProducerAndConsumerSleepAndWakeEachOther) {
    std::string error;
    auto producer = StarterRing::Create(8192, &error);
    ASSERT_TRUE(producer);
    auto consumer = Consumer(*producer);
    constexpr uint32_t kRecords = 20000;
    std::thread writer([&] {
        for (uint32_t i = 0; i < kRecords; ++i) {
            const std::vector<uint8_t> record = Record(i, 64 + i % 200);
            while (Put(*producer, record) == StarterRing::Outcome::kFull) {
                producer->WaitForSpace(static_cast<uint32_t>(record.size()), 1000);
            }
        }
        producer->End(0);
    });
    uint32_t next = 0;
    for (;;) {
        StarterRing::Entry entry;
        const StarterRing::Outcome got = consumer->Peek(&entry);
        if (got == StarterRing::Outcome::kDone) {
            uint32_t sequence;
            std::memcpy(&sequence, entry.record, sizeof sequence);
            ASSERT_EQ(sequence, next);
            ++next;
            consumer->Release(entry);
            continue;
        }
        ASSERT_EQ(got, StarterRing::Outcome::kEmpty);
        uint32_t status;
        if (consumer->Ended(&status) && consumer->Peek(&entry) == StarterRing::Outcome::kEmpty) {
            break;
        }
        if (consumer->PrepareToSleep()) {
            pollfd fd{consumer->DataFd(), POLLIN, 0};
            poll(&fd, 1, 1000);
            consumer->WokeUp();
        }
    }
    writer.join();
    EXPECT_EQ(next, kRecords);
}

}  // namespace
