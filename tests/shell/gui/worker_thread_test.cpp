#include "shell/gui/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/packet_decode_request.h"
#include "capture/packet_source_base.h"
#include "decode/decode_data_elem.h"
#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "richtext/rtf_run_control.h"

namespace {

// A packet source whose link protocol's dump prints one title line, takes
// `consumed` bytes and returns the chosen code.
int g_result = 0;
size_t g_consumed = 0;

int DumpTitle(CPacket* packet, CDumpWriter* writer) {
    writer->PrintTitle("Link");
    EXPECT_TRUE(writer->Skip(packet, g_consumed));
    return g_result;
}

class LinkSource : public CPacketSourceBase {
  public:
    LinkSource() : CPacketSourceBase(nullptr, true) {
        link_.dump = DumpTitle;
        SetLinkProtocol(&link_);
    }

  private:
    omDecodeDataElem link_{"LAN", "test link"};
};

class WorkerDecode : public ::testing::Test {
  protected:
    WorkerDecode() : text_(&textControl_), hex_(&hexControl_), writer_(text_, hex_) {}

    // A request over a 16-byte header and `frame`, taken as a view takes it.
    void Fill(PacketDecodeRequest& request, const std::string& frame, bool withSource) {
        records_.emplace_back(16, 0);
        std::vector<uint8_t>& record = records_.back();
        record.insert(record.end(), frame.begin(), frame.end());
        CLanPacket* packet = CLanPacket::Create(record.data(),
                                                static_cast<uint32_t>(record.size()), nullptr);
        ASSERT_NE(packet, nullptr);
        packet->decodeInfo->source = withSource ? &source_ : nullptr;
        ASSERT_TRUE(request.TryTake());
        request.Set(packet, "row");
    }

    LinkSource source_;
    RtfRunControl textControl_;
    RtfRunControl hexControl_;
    rtfctrlstream text_;
    rtfctrlstream hex_;
    CDumpWriter writer_;
    std::vector<std::vector<uint8_t>> records_;
};

TEST_F(WorkerDecode, DetailDecodeCaptionsUndecodedBytesByResult) {
    struct Case {
        int result;
        size_t consumed;
        const char* text;
    };
    const Case cases[] = {
        {2, 2, "Link\n\nUser Data\nCDEF\n\n\n"},
        {3, 2, "Link\n\nRemaining Data\nCDEF\n\n\n"},
        {4, 2, "Link\nCDEF\n\n\n"},
        {5, 2, "Link\n\n\n"},
        // Decoded to the end: only the two closing lines.
        {2, 6, "Link\n\n\n"},
    };
    CWorkerThread worker;
    ASSERT_TRUE(worker.Start());
    for (const Case& c : cases) {
        g_result = c.result;
        g_consumed = c.consumed;
        PacketDecodeRequest request;
        Fill(request, "ABCDEF", true);
        ASSERT_TRUE(worker.Post(worker::kDetailDecode, reinterpret_cast<uintptr_t>(&writer_),
                                &request));
        // The next (empty) job returns only after the decode: one queue, in order.
        while (request.IsBusy()) platform::YieldThread();
        EXPECT_EQ(textControl_.PlainText(), c.text) << "result " << c.result;
        EXPECT_EQ(request.Packet(), nullptr);
    }
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(worker.ExitCode(), 0);
}

TEST_F(WorkerDecode, RequestWithoutSourceOrWriterIsReleasedWithoutOutput) {
    PacketDecodeRequest noSource;
    Fill(noSource, "ABCDEF", false);
    EXPECT_EQ(DecodeRequestDetail(&noSource, &writer_), -1);
    EXPECT_FALSE(noSource.IsBusy());
    EXPECT_EQ(noSource.Packet(), nullptr);

    PacketDecodeRequest noWriter;
    Fill(noWriter, "ABCDEF", true);
    EXPECT_EQ(DecodeRequestDetail(&noWriter, nullptr), -1);
    EXPECT_FALSE(noWriter.IsBusy());
    EXPECT_EQ(textControl_.PlainText(), "");
}

// A job handler that holds the worker in its first job until let go.
class BlockingJobs {
  public:
    void Run(const platform::ThreadMessage&) {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        ++jobs_;
    }
    void WaitEntered() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int Jobs() {
        std::lock_guard lock(mutex_);
        return jobs_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
    int jobs_ = 0;
};

TEST_F(WorkerDecode, ShutDownReleasesRequestsLeftInTheQueue) {
    BlockingJobs jobs;
    CWorkerThread worker([&jobs](const platform::ThreadMessage& m) { jobs.Run(m); });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.Post(worker::kResetPacketTypes, 0, &jobs));
    jobs.WaitEntered();
    // Behind a quit: these are never run, only released.
    ASSERT_TRUE(worker.Post(worker::kQuit, 0, nullptr));
    PacketDecodeRequest requests[3];
    for (PacketDecodeRequest& r : requests) {
        Fill(r, "ABCDEF", true);
        ASSERT_TRUE(worker.Post(worker::kDetailDecode, reinterpret_cast<uintptr_t>(&writer_), &r));
    }
    ASSERT_TRUE(worker.Post(worker::kClearPacketFlags, 1, &jobs));
    jobs.Release();
    EXPECT_TRUE(worker.Stop());
    for (PacketDecodeRequest& r : requests) {
        EXPECT_FALSE(r.IsBusy());
        EXPECT_EQ(r.Packet(), nullptr);
    }
    EXPECT_EQ(jobs.Jobs(), 1);
    EXPECT_EQ(textControl_.PlainText(), "");
    // Stopped: nothing more can be posted, and the poster keeps its request.
    PacketDecodeRequest late;
    Fill(late, "AB", true);
    EXPECT_FALSE(worker.Post(worker::kDetailDecode, 0, &late));
    EXPECT_TRUE(late.IsBusy());
    late.Release();
}

// Cancelling an owner's jobs drops the queued ones (a request released
// undecoded), keeps the other owners' jobs, and returns only once the
// owner's running job is done.
TEST_F(WorkerDecode, CancelDropsTheOwnersQueuedJobsAndWaitsForItsRunningOne) {
    BlockingJobs jobs;
    std::atomic<bool> cancelled{false};
    bool cancelledWhileRunning = true;
    CWorkerThread worker([&](const platform::ThreadMessage& m) {
        jobs.Run(m);
        cancelledWhileRunning = cancelled.load();
    });
    ASSERT_TRUE(worker.Start());
    int owner = 0;
    int other = 0;
    ASSERT_TRUE(worker.Post(worker::kReapplyColumns, 0, &jobs, &owner));
    jobs.WaitEntered();
    g_result = 2;
    g_consumed = 6;
    PacketDecodeRequest dropped;
    PacketDecodeRequest kept;
    Fill(dropped, "ABCDEF", true);
    Fill(kept, "ABCDEF", true);
    ASSERT_TRUE(worker.Post(worker::kDetailDecode, reinterpret_cast<uintptr_t>(&writer_), &dropped,
                            &owner));
    ASSERT_TRUE(worker.Post(worker::kDetailDecode, reinterpret_cast<uintptr_t>(&writer_), &kept,
                            &other));

    std::thread canceller([&] {
        worker.CancelJobsOf(&owner);
        cancelled = true;
    });
    // The queued request is given back before the cancel waits.
    while (dropped.IsBusy()) platform::YieldThread();
    EXPECT_EQ(dropped.Packet(), nullptr);
    jobs.Release();
    canceller.join();
    EXPECT_FALSE(cancelledWhileRunning) << "the cancel returned before the running job ended";
    while (kept.IsBusy()) platform::YieldThread();
    EXPECT_EQ(textControl_.PlainText(), "Link\n\n\n") << "only the other owner's decode ran";
    EXPECT_TRUE(worker.Stop());
}

// An id that is no job of the worker is refused, not queued to be dropped.
TEST_F(WorkerDecode, AnIdThatIsNoJobIsRefused) {
    CWorkerThread worker([](const platform::ThreadMessage&) { ADD_FAILURE() << "a job ran"; });
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.Post(worker::kReapplyColumns + 1, 0, nullptr));
    EXPECT_TRUE(worker.Stop());
}

}  // namespace
