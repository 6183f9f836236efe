/*
 * Tests CDevice's requests and adapter description against a scripted handle, then the same path
 * over a replayed capture file through CDriverNT. The handle logs a copy of each request as it was
 * sent and fills the buffer from a per-code answer. That lets each test check both the bytes
 * CDevice sent and the fields it derived from the replies.
 */
#include "capture/device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "capture/driver_nt.h"
#include "decode/packet.h"
#include "tests/shared_captures.h"

using namespace platform;

namespace {

// One logged request: the code and the buffer as CDevice sent it, copied before the answer writes
// into it.
struct Request {
    uint32_t code;
    std::vector<uint8_t> bytes;
};

// A device handle that logs every request and answers from a script; a code
// without an answer fails.
class ScriptedHandle : public CaptureDeviceHandle {
  public:
    using Answer = std::function<bool(std::span<uint8_t>)>;

    // The log is held by reference, so it must outlive the handle, which CDevice owns.
    ScriptedHandle(std::vector<Request>& log, std::map<uint32_t, Answer> answers)
        : log_(log), answers_(std::move(answers)) {}

    // A code with no answer, or an answer that returns false, fails with 0 bytes; success reports
    // the whole buffer as transferred.
    CaptureResult Control(uint32_t code, std::span<uint8_t> buffer) override {
        log_.push_back({code, {buffer.begin(), buffer.end()}});
        auto it = answers_.find(code);
        if (it == answers_.end() || !it->second(buffer)) return {CaptureStatus::kFailed, 0};
        return {CaptureStatus::kOk, static_cast<uint32_t>(buffer.size())};
    }
    CaptureResult Read(std::span<uint8_t>, int) override { return {CaptureStatus::kFailed, 0}; }
    std::string ErrorText() const override { return {}; }

  private:
    std::vector<Request>& log_;
    std::map<uint32_t, Answer> answers_;
};

// Native-endian 32-bit access at any byte offset, through memcpy so unaligned offsets work.
void Put32(std::span<uint8_t> b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// Layout of the adapter record reply: medium at byte 4, name text from 8, number text from 264,
// largest frame at 272; strings are copied with their terminator.
ScriptedHandle::Answer AdapterRecord(uint32_t medium, const char* name, const char* number,
                                     uint32_t largest) {
    return [=](std::span<uint8_t> b) {
        Put32(b, 4, medium);
        std::strcpy(reinterpret_cast<char*>(&b[8]), name);
        std::strcpy(reinterpret_cast<char*>(&b[264]), number);
        Put32(b, 272, largest);
        return true;
    };
}

// The MACs differ only in the last byte, so the permanent and current addresses can be told apart.
ScriptedHandle::Answer Mac(uint8_t last) {
    return [=](std::span<uint8_t> b) {
        const uint8_t mac[6] = {0x00, 0x1b, 0x21, 0x0a, 0x0b, last};
        std::memcpy(&b[4], mac, 6);
        return true;
    };
}

ScriptedHandle::Answer Small(uint32_t value) {
    return [=](std::span<uint8_t> b) {
        Put32(b, 4, value);
        return true;
    };
}

// Answers the link speed and the vendor description queries.
ScriptedHandle::Answer Objects(uint32_t speed, const char* vendor) {
    // A query carries its OID at byte 4 and gets its data at byte 12; an unknown OID, or a vendor
    // query with a null vendor, fails and leaves that field at its default.
    return [=](std::span<uint8_t> b) {
        if (Get32(b, 4) == kOidGenLinkSpeed) {
            Put32(b, 12, speed);
            return true;
        }
        if (Get32(b, 4) == kOidGenVendorDescription && vendor) {
            std::strcpy(reinterpret_cast<char*>(&b[12]), vendor);
            return true;
        }
        return false;
    };
}

// Returns the book itself, cast, as a marker pointer that the test only compares with
// info.macAddressInfo.
class NamingBook : public IF_DeviceAddressBook {
  public:
    IF_AddressInfo* SetDefaultMacName(const MacAddress& mac, std::string_view name) override {
        lastName = std::string(name);
        return reinterpret_cast<IF_AddressInfo*>(this);
    }
    IF_AddressInfo* FindOrAddMacAddr(const MacAddress&) override { return nullptr; }
    std::string lastName;
};

// Both calls send a set-OID request laid out as 4 zero bytes, the OID at 4, data length 4 at 8 and
// data at 12, zero-padded to 4 + 15 = 19 bytes; only the data word differs, 0x20 against 0.
TEST(DeviceTest, SetObjectRequestsCarryOidLengthAndDataInLengthPlus15Bytes) {
    std::vector<Request> log;
    CDevice device(std::make_unique<ScriptedHandle>(
        log, std::map<uint32_t, ScriptedHandle::Answer>{
                 {kIoctlSetOid, [](std::span<uint8_t>) { return true; }}}));
    ASSERT_TRUE(device.SetPromiscuous());
    ASSERT_TRUE(device.StopReception());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, 0x93002000u);
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0x0E, 0x01, 0x01, 0x00, 4, 0, 0, 0,
                                                  0x20, 0, 0, 0, 0, 0, 0}))
        << "{0, OID, length, data}, length + 15 bytes, zero-filled";
    EXPECT_EQ(log[1].bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0x0E, 0x01, 0x01, 0x00, 4, 0, 0, 0, 0,
                                                  0, 0, 0, 0, 0, 0}));
}

TEST(DeviceTest, QueryAdapterFillsTheDescription) {
    std::vector<Request> log;
    CDevice device(std::make_unique<ScriptedHandle>(
        log, std::map<uint32_t, ScriptedHandle::Answer>{
                 {kIoctlFramesPerRead, Small(1)},
                 {kIoctlAdapterRecord, AdapterRecord(0, "  eth0 \t", "3", 1514)},
                 {kIoctlPermanentMac, Mac(0xAA)},
                 {kIoctlCurrentMac, Mac(0xBB)},
                 {kIoctlQueryOid, Objects(1000000, "  Intel(R) PRO/1000  ")}}));
    NamingBook book;
    // LocalAdapterCount is static and shared by all devices, so the test checks it relative to its
    // value before this query.
    const int before = CDevice::LocalAdapterCount();
    ASSERT_TRUE(device.QueryAdapter(&book));
    const CLanDeviceInfo& info = device.Info();
    EXPECT_EQ(device.readSize, 1);
    EXPECT_EQ(info.readSize, 1u);
    // The name "  eth0 \t" comes back with its spaces and tab trimmed, and the number text "3" is
    // parsed to 3.
    EXPECT_EQ(info.adapterName, "eth0");
    EXPECT_EQ(info.adapterNumber, 3);
    EXPECT_EQ(info.medium, 0u);
    EXPECT_EQ(info.mediumName, "Ethernet");
    EXPECT_EQ(info.largestFrame, 1514u);
    // 16 more than the largest frame: 1514 + 16 = 1530.
    EXPECT_EQ(info.bufferSize, 1530u);
    EXPECT_EQ(info.permanentMacText, "001B210A0BAA");
    EXPECT_EQ(info.currentMacText, "001B210A0BBB");
    EXPECT_EQ(info.macAddressInfo, reinterpret_cast<IF_AddressInfo*>(&book));
    EXPECT_EQ(CDevice::LocalAdapterCount(), before + 1);
    EXPECT_EQ(book.lastName, "Local #" + std::to_string(before + 1));
    EXPECT_EQ(info.linkSpeed, 1000000u);
    // The expectation implies the speed counts in 100 bit/s units: 1000000 × 100 = 100 Mbps.
    EXPECT_EQ(info.linkSpeedText, "100 Mbps");
    EXPECT_EQ(info.description, "Intel(R) PRO/1000");

    // The queries went out with their lengths + 15 bytes.
    size_t speedQuery = 0, vendorQuery = 0;
    // Each query-OID request is sized by its data plus 15: 4 for the speed and 200 for the vendor
    // text.
    for (const Request& r : log) {
        if (r.code != kIoctlQueryOid) continue;
        if (Get32(r.bytes, 4) == kOidGenLinkSpeed) speedQuery = r.bytes.size();
        if (Get32(r.bytes, 4) == kOidGenVendorDescription) vendorQuery = r.bytes.size();
    }
    EXPECT_EQ(speedQuery, 4u + 15);
    EXPECT_EQ(vendorQuery, 200u + 15);
}

// Only the adapter record fully succeeds: frames per read and both MACs have no answer, the speed
// answers 0 and the vendor query fails.
TEST(DeviceTest, FailedQueriesLeaveTheirFieldsAtTheDefaults) {
    std::vector<Request> log;
    CDevice device(std::make_unique<ScriptedHandle>(
        log, std::map<uint32_t, ScriptedHandle::Answer>{
                 {kIoctlAdapterRecord, AdapterRecord(7, "tr0", "1", 4000)},
                 {kIoctlQueryOid, Objects(0, nullptr)}}));
    NamingBook book;
    ASSERT_TRUE(device.QueryAdapter(&book));
    const CLanDeviceInfo& info = device.Info();
    EXPECT_EQ(device.readSize, 0) << "frames per read failed";
    EXPECT_EQ(info.mediumName, "?") << "medium 7 has no link protocol";
    EXPECT_EQ(info.currentMacText, "");
    EXPECT_EQ(info.permanentMacText, "");
    EXPECT_EQ(info.macAddressInfo, nullptr);
    EXPECT_TRUE(book.lastName.empty());
    EXPECT_EQ(info.linkSpeed, 0u) << "a speed of 0 is not stored";
    EXPECT_EQ(info.linkSpeedText, "unknown");
    EXPECT_EQ(info.description, "");
}

TEST(DeviceTest, UnreadableAdapterRecordMakesTheDeviceUnusable) {
    std::vector<Request> log;
    CDevice device(
        std::make_unique<ScriptedHandle>(log, std::map<uint32_t, ScriptedHandle::Answer>{}));
    EXPECT_FALSE(device.QueryAdapter(nullptr));
    CDevice nonsense(std::make_unique<ScriptedHandle>(
        log, std::map<uint32_t, ScriptedHandle::Answer>{
                 {kIoctlAdapterRecord, AdapterRecord(0, "x", "0", 0xFFFFFFF0)}}));
    EXPECT_FALSE(nonsense.QueryAdapter(nullptr)) << "a buffer size that wraps is refused";
}

TEST(DeviceTest, CancelIdleAndClose) {
    std::vector<Request> log;
    CDevice device(std::make_unique<ScriptedHandle>(
        log, std::map<uint32_t, ScriptedHandle::Answer>{
                 {kIoctlSetOid, [](std::span<uint8_t>) { return true; }},
                 {kIoctlCancelReads, [](std::span<uint8_t>) { return true; }}}));
    // The set-OID request with filter data 0 goes first, then the cancel code with an empty
    // buffer.
    ASSERT_TRUE(device.CancelReads());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(Get32(log[0].bytes, 12), 0u) << "the filter goes to 0 first";
    EXPECT_EQ(log[1].code, 0x930020C8u);
    EXPECT_TRUE(log[1].bytes.empty());

    // No answer is scripted for this 8-byte request, so the call falls back to the failure value.
    EXPECT_EQ(device.QueryIdleTime(), 0xFFFFFFFFu) << "a failing request";
    EXPECT_EQ(log.back().bytes, (std::vector<uint8_t>{0, 0, 0, 0, 123, 0, 0, 0}));

    log.clear();
    EXPECT_TRUE(device.Close());
    ASSERT_EQ(log.size(), 1u) << "closing sets the filter to 0";
    EXPECT_FALSE(device.IsOpen());
    // After Close, Close and StopReception still succeed, but SetPromiscuous and QueryIdleTime
    // fail.
    EXPECT_TRUE(device.Close());
    EXPECT_TRUE(device.StopReception());
    EXPECT_FALSE(device.SetPromiscuous());
    EXPECT_EQ(device.QueryIdleTime(), 0xFFFFFFFFu);
}

// The whole road over a replayed file: driver, device, description, a record
// and the packet made over it.
TEST(DeviceTest, ReplayedFileThroughTheDriver) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string path = SharedCapture("dns_udp.pcap");
    CaptureOptions options;
    options.replayFiles = {path};
    CDriverNT driver(options);
    ASSERT_TRUE(driver.Open()) << driver.StatusText();
    EXPECT_TRUE(driver.Enable());
    EXPECT_EQ(driver.GetDeviceName(), "omcap");
    std::string error;
    // One replay file gives a single adapter, so only index 0 opens.
    EXPECT_FALSE(driver.OpenDevice(1, &error));
    CDevice device(driver.OpenDevice(0, &error));
    ASSERT_TRUE(device.IsOpen()) << error;
    ASSERT_TRUE(device.QueryAdapter(nullptr));
    const CLanDeviceInfo& info = device.Info();
    EXPECT_EQ(info.adapterName, "dns_udp.pcap");
    EXPECT_EQ(info.mediumName, "Ethernet");
    EXPECT_EQ(info.description, "Replay of " + path);
    EXPECT_EQ(info.readSize, 1u);
    EXPECT_EQ(info.linkSpeedText, "unknown");

    ASSERT_TRUE(device.SetPromiscuous());
    std::vector<uint8_t> buffer(info.bufferSize);
    const CaptureResult r = device.Read(buffer, -1);
    ASSERT_TRUE(r.Ok());
    CLanDeviceInfo lan;
    // The packet is made from a copy of the description, and its record length must match the
    // bytes read.
    lan.Copy(info);
    std::unique_ptr<CPacket> packet(lan.CreatePacket(buffer.data(), r.bytes, nullptr));
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->RecordLength(), r.bytes);
    EXPECT_EQ(packet->lostCount, 0u);

    EXPECT_TRUE(device.CancelReads());
    EXPECT_GE(device.QueryIdleTime(), 10000u) << "nothing left in flight after cancel";
    EXPECT_TRUE(device.Close());
    EXPECT_TRUE(driver.Close());
    EXPECT_FALSE(driver.Close());
}

TEST(DeviceTest, DriverWithoutAdaptersSaysWhy) {
    CaptureOptions options;
    options.replayFiles = {"/nonexistent/none.pcap"};
    CDriverNT driver(options);
    EXPECT_FALSE(driver.Open());
    EXPECT_FALSE(driver.Enable());
    // The status text names the missing file, and OpenDevice hands back that same text as its
    // error.
    EXPECT_NE(driver.StatusText().find("none.pcap"), std::string::npos);
    std::string error;
    EXPECT_FALSE(driver.OpenDevice(0, &error));
    EXPECT_EQ(error, driver.StatusText());
}

}  // namespace
