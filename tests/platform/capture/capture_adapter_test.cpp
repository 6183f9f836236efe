#include "platform/capture/capture_adapter.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/capture/capture_test_util.h"

namespace {

using namespace platform;

// An adapter that records, at each packet-filter change, whether its reader
// would already take records, and can refuse the change.
class FilterProbe : public CaptureAdapter {
  public:
    FilterProbe() : CaptureAdapter(Facts()) {}
    ~FilterProbe() override { StopReaders(); }

    static AdapterFacts Facts() {
        AdapterFacts facts;
        facts.name = "probe";
        facts.number = 1;
        return facts;
    }

    CaptureResult ReadRecord(std::span<uint8_t>, int64_t) override {
        return {CaptureStatus::kEndOfData, 0};
    }
    bool ReaderTakesRecords() const { return Delivering(); }

    bool refuse = false;
    std::vector<bool> deliveringWhenApplied;

  protected:
    bool ApplyPacketFilter(uint32_t) override {
        deliveringWhenApplied.push_back(Delivering());
        return !refuse;
    }
    std::optional<MacAddress> CurrentMac() const override { return std::nullopt; }
    std::optional<MacAddress> PermanentMac() const override { return std::nullopt; }
    std::optional<uint32_t> LinkSpeed() const override { return std::nullopt; }
    std::optional<bool> MediaConnected() const override { return true; }
};

// A device that delivers as soon as it hears of the filter (the capture
// starter) must find its first records wanted; a refused change leaves the
// filter as it was.
TEST(CaptureAdapterFilter, RecordsAreWantedBeforeTheDeviceStartsAndARefusalRestoresTheFilter) {
    FilterProbe probe;
    ASSERT_TRUE(SetPacketFilter(probe, kPacketFilterPromiscuous).Ok());
    ASSERT_EQ(probe.deliveringWhenApplied, std::vector<bool>{true});
    EXPECT_TRUE(probe.ReaderTakesRecords());

    probe.refuse = true;
    EXPECT_FALSE(SetPacketFilter(probe, 0).Ok());
    EXPECT_TRUE(probe.ReaderTakesRecords()) << "the refused stop keeps the old filter";

    probe.refuse = false;
    ASSERT_TRUE(SetPacketFilter(probe, 0).Ok());
    EXPECT_FALSE(probe.ReaderTakesRecords());
}

}  // namespace
