/*
 * Checks the byte layout that device descriptions serialize to, and what reading it back rebuilds.
 * On read, the source index gives a one-bit source mask. With an address book present, the first
 * 12-digit MAC text is parsed and looked up. The tests also check that every truncated or
 * oversized input is refused, cover the archive's string-length prefixes, and cover defaults,
 * copying, creation by class name, and turning a raw LAN record into a packet.
 */
#include "capture/device_info.h"

#include <gtest/gtest.h>

#include <map>

#include "decode/packet.h"

namespace {

// Hands out one distinct fake address info per address and remembers asks.
class RecordingBook : public IF_DeviceAddressBook {
  public:
    IF_AddressInfo* SetDefaultMacName(const platform::MacAddress& mac,
                                      std::string_view name) override {
        names[mac] = std::string(name);
        return Info(mac);
    }
    IF_AddressInfo* FindOrAddMacAddr(const platform::MacAddress& mac) override {
        found.push_back(mac);
        return Info(mac);
    }
    // std::map never moves its nodes, so each MAC keeps one stable address for as long as the book
    // lives. Asking again for the same MAC returns the same pointer, and different MACs return
    // different pointers.
    IF_AddressInfo* Info(const platform::MacAddress& mac) {
        // Only compared, never used: any distinct address will do.
        return reinterpret_cast<IF_AddressInfo*>(&slots[mac]);
    }

    std::map<platform::MacAddress, std::string> names;
    std::vector<platform::MacAddress> found;
    // One char slot per MAC, created on first request. Its address serves only as that MAC's
    // identity.
    std::map<platform::MacAddress, char> slots;
};

void FillSample(CLanDeviceInfo& info) {
    info.medium = 0;
    info.mediumName = "Ethernet";
    info.linkSpeed = 1000000;
    info.linkSpeedText = "100 Mbps";
    info.adapterName = "eth0";
    info.description = "e1000e";
    info.adapterNumber = 2;
    info.largestFrame = 1514;
    info.bufferSize = 1530;
    info.currentMacText = "0011223344AA";
    info.permanentMacText = "0011223344AB";
    info.textColor = 0x0000FF;
    info.SetSourceIndex(3);
}

std::vector<uint8_t> Serialized(const CDeviceInfo& info) {
    ArchiveWriter archive;
    info.Serialize(archive);
    return archive.Bytes();
}

// The serialized sample description, which many tests use as the known-good input.
std::vector<uint8_t> SampleBytes() {
    CLanDeviceInfo info;
    FillSample(info);
    return Serialized(info);
}

TEST(DeviceInfoTest, SerialisedFormIsExact) {
    // Integers are 32-bit little-endian, and each short string has a one-byte length before it.
    // The source mask is not stored; only the source index is.
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x00, 0x00,                                               // medium
        8,    'E',  't',  'h',  'e', 'r', 'n', 'e', 't',                      // medium name
        0x40, 0x42, 0x0F, 0x00,                                               // link speed 1000000
        8,    '1',  '0',  '0',  ' ', 'M', 'b', 'p', 's',                      // link speed text
        4,    'e',  't',  'h',  '0',                                          // adapter name
        6,    'e',  '1',  '0',  '0', '0', 'e',                                // description
        0x02, 0x00, 0x00, 0x00,                                               // adapter number
        0xEA, 0x05, 0x00, 0x00,                                               // largest frame 1514
        0xFA, 0x05, 0x00, 0x00,                                               // buffer size 1530
        12,   '0',  '0',  '1',  '1', '2', '2', '3', '3', '4', '4', 'A', 'A',  // current MAC
        12,   '0',  '0',  '1',  '1', '2', '2', '3', '3', '4', '4', 'A', 'B',  // permanent MAC
        0xFF, 0x00, 0x00, 0x00,                                               // text colour
        0x03, 0x00, 0x00, 0x00,                                               // source index
    };
    EXPECT_EQ(SampleBytes(), expected);
}

TEST(DeviceInfoTest, ReadsBackWithSourceMaskAndAddressInfo) {
    const std::vector<uint8_t> bytes = SampleBytes();
    RecordingBook book;
    CLanDeviceInfo back;
    ArchiveReader archive(bytes);
    ASSERT_TRUE(back.Serialize(archive, &book));
    // The reader must consume exactly the serialized bytes, with no leftover and no overrun.
    EXPECT_EQ(archive.Position(), bytes.size());
    EXPECT_EQ(Serialized(back), bytes);
    // The stored source index of 3 gives mask 1 << 3 = 0x08.
    EXPECT_EQ(back.sourceMask, 0x08u);
    const platform::MacAddress current = {0x00, 0x11, 0x22, 0x33, 0x44, 0xAA};
    // Only the current MAC text was looked up, parsed into bytes, once.
    ASSERT_EQ(book.found.size(), 1u);
    EXPECT_EQ(book.found[0], current);
    EXPECT_EQ(back.macAddressInfo, book.Info(current));
}

TEST(DeviceInfoTest, AddressInfoComesFromTheFirstWholeMacText) {
    const platform::MacAddress permanent = {0x00, 0x11, 0x22, 0x33, 0x44, 0xAB};
    struct Case {
        const char* current;
        const char* permanent;
        bool expectInfo;
    } cases[] = {
        {"", "0011223344AB", true},         // empty current: the permanent one
        {"unknown", "0011223344ab", true},  // lower-case digits parse too
        {"unknown", "unknown", false},      // neither is 12 digits long
        {"", "0011223344A", false},
    };
    // Each case uses source index 0. The permanent MAC text is used only when the current one is
    // not exactly 12 hex digits.
    for (const Case& c : cases) {
        CLanDeviceInfo info;
        FillSample(info);
        info.currentMacText = c.current;
        info.permanentMacText = c.permanent;
        info.SetSourceIndex(0);
        const std::vector<uint8_t> bytes = Serialized(info);
        RecordingBook book;
        CLanDeviceInfo back;
        ArchiveReader archive(bytes);
        ASSERT_TRUE(back.Serialize(archive, &book));
        EXPECT_EQ(back.macAddressInfo != nullptr, c.expectInfo) << c.current << "/" << c.permanent;
        if (c.expectInfo) {
            EXPECT_EQ(back.macAddressInfo, book.Info(permanent));
        }
    }
}

TEST(DeviceInfoTest, SourceIndexSetsTheMask) {
    CLanDeviceInfo info;
    FillSample(info);
    info.sourceIndex = 5;
    // The 0xDEAD mask is not serialized, so reading must derive the mask from index 5 alone: 1 <<
    // 5 = 0x20.
    info.sourceMask = 0xDEAD;  // not stored
    std::vector<uint8_t> bytes = Serialized(info);
    CLanDeviceInfo back;
    ArchiveReader archive(bytes);
    ASSERT_TRUE(back.Serialize(archive, nullptr));
    EXPECT_EQ(back.sourceMask, 0x20u);
    EXPECT_EQ(back.macAddressInfo, nullptr) << "no address book, no info";

    // A damaged index beyond the 32 sources selects no source bit.
    bytes[bytes.size() - 4] = 40;
    // The byte set to 40 above is the low byte of the source index, the last 32-bit field. Any
    // index of 32 or more gives mask 0 instead of an out-of-range shift.
    CLanDeviceInfo odd;
    ArchiveReader again(bytes);
    ASSERT_TRUE(odd.Serialize(again, nullptr));
    EXPECT_EQ(odd.sourceMask, 0u);
}

TEST(DeviceInfoTest, ShortOrOverlongInputIsRefused) {
    const std::vector<uint8_t> bytes = SampleBytes();
    // Cutting the input at any byte must make the read fail, including a cut inside a length
    // prefix or a string.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CLanDeviceInfo back;
        ArchiveReader archive({bytes.data(), cut});
        EXPECT_FALSE(back.Serialize(archive, nullptr)) << "cut at " << cut;
    }
    // A medium name claiming 4 GiB, and one of 2000 bytes that is there.
    std::vector<uint8_t> huge = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // After the 4-byte medium comes the string prefix 0xFF, then the 16-bit escape 0xFFFF, then
    // the 32-bit length 0xFFFFFFFF. The read must be refused without those bytes being present.
    CLanDeviceInfo back;
    ArchiveReader archive(huge);
    EXPECT_FALSE(back.Serialize(archive, nullptr));
    // Here the 2000 bytes really do follow, yet the medium name is still refused as too long.
    ArchiveWriter writer;
    writer.WriteU32(0);
    writer.WriteString(std::string(2000, 'x'));
    ArchiveReader longText(writer.Bytes());
    EXPECT_FALSE(back.Serialize(longText, nullptr));
}

TEST(DeviceInfoTest, ArchiveStringLengthsUseTheShortestForm) {
    const struct {
        size_t length;
        std::vector<uint8_t> prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    // One byte holds lengths up to 254, because 0xFF is the escape to a 16-bit length. That form
    // holds up to 0xFFFD, per the cases above. 0xFFFE escapes again, to a 32-bit length.
    for (const auto& c : cases) {
        ArchiveWriter writer;
        writer.WriteString(std::string(c.length, 'a'));
        const std::vector<uint8_t>& bytes = writer.Bytes();
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.length;
        ArchiveReader reader(bytes);
        std::string back;
        // 0x10000 is the largest length this read accepts, so every case above fits.
        ASSERT_TRUE(reader.ReadString(back, 0x10000));
        EXPECT_EQ(back.size(), c.length);
    }
}

TEST(DeviceInfoTest, DefaultsCopyAndClasses) {
    CDeviceInfo fresh;
    EXPECT_EQ(fresh.linkSpeedText, "unknown");
    // A fresh base description has source index 0, so its mask is 1 << 0.
    EXPECT_EQ(fresh.sourceMask, 1u);

    CLanDeviceInfo defaults;
    defaults.SetDefaults();
    EXPECT_EQ(defaults.mediumName, "Ethernet");
    EXPECT_EQ(defaults.linkSpeedText, "100 Mbps");
    EXPECT_EQ(defaults.adapterName, "unknown");
    EXPECT_EQ(defaults.currentMacText, "unknown");
    EXPECT_EQ(defaults.bufferSize, 1530u);

    CLanDeviceInfo copy;
    CLanDeviceInfo source;
    FillSample(source);
    source.readSize = 1;
    copy.Copy(source);
    EXPECT_EQ(Serialized(copy), Serialized(source));
    EXPECT_EQ(copy.sourceMask, source.sourceMask);
    // Copy carries every serialized field and the mask, but leaves readSize at zero.
    EXPECT_EQ(copy.readSize, 0u) << "the read size is not copied";

    // Creation by class name gives the matching concrete class, and gives null for any name that
    // is not a description class.
    EXPECT_STREQ(CreateDeviceInfo("CLanDeviceInfo")->GetRuntimeClassName(), "CLanDeviceInfo");
    EXPECT_STREQ(CreateDeviceInfo("CDeviceInfo")->GetRuntimeClassName(), "CDeviceInfo");
    EXPECT_EQ(CreateDeviceInfo("CPacket"), nullptr);
    // A medium number with no known name gives "?".
    EXPECT_STREQ(MediumName(7), "?");
}

TEST(DeviceInfoTest, LanDescriptionsMakePackets) {
    std::vector<uint8_t> record(16 + 60, 0);
    CLanDeviceInfo lan;
    CPacket* packet =
        lan.CreatePacket(record.data(), static_cast<uint32_t>(record.size()), nullptr);
    ASSERT_NE(packet, nullptr);
    // A 76-byte record yields a 60-byte frame, so 16 bytes come before the frame.
    EXPECT_EQ(packet->FrameLength(), 60u);
    delete packet;
    CDeviceInfo base;
    // Only the LAN description builds packets; the base class gives null for the same record.
    EXPECT_EQ(base.CreatePacket(record.data(), 76, nullptr), nullptr);
}

}  // namespace
