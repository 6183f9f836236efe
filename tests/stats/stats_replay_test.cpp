#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/packet_notification_sink.h"
#include "capture/replay_road.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/capture/replay_file.h"
#include "shell/capture_engines.h"
#include "stat_test_support.h"
#include "stats/stat_column_def.h"
#include "stats/stat_data_src.h"
#include "stats/stat_type_entry.h"
#include "tests/shared_captures.h"

namespace {

using namespace stat_test;

// What a key part of a row is, so that a row can be written as text that does
// not depend on where the run put its objects.
enum class KeyKind { kNone, kAddress, kProtocol, kSource };

struct Watched {
    const char* key;
    KeyKind parts[3];
};

constexpr Watched kWatched[] = {
    {"L2AddrStat", {KeyKind::kAddress, KeyKind::kNone, KeyKind::kNone}},
    {"NICStat", {KeyKind::kSource, KeyKind::kAddress, KeyKind::kNone}},
    {"L2betwL2Stat", {KeyKind::kAddress, KeyKind::kAddress, KeyKind::kNone}},
    {"L2toL2_L3BProtStat", {KeyKind::kAddress, KeyKind::kAddress, KeyKind::kProtocol}},
    {"L2AL3DProtStat", {KeyKind::kAddress, KeyKind::kProtocol, KeyKind::kNone}},
    {"HighDetlProtStat", {KeyKind::kProtocol, KeyKind::kNone, KeyKind::kNone}},
};
constexpr size_t kL2Address = 0;
constexpr size_t kInterface = 1;
constexpr size_t kHighestProtocol = 5;

// Counts every packet the dispatch delivers into the collectors, on the
// capture thread under the hub lock, as a statistics sink does.
class CollectingSink : public CPacketNotificationSink {
  public:
    explicit CollectingSink(const std::vector<CollectorPtr>& collectors)
        : collectors_(collectors) {}

    void OnPacket(CPacket* packet) override {
        ++delivered;
        for (const CollectorPtr& c : collectors_) c->GetCollectFunction()(c.get(), packet);
    }

    uint64_t delivered = 0;  // read after the capture thread has ended

  private:
    const std::vector<CollectorPtr>& collectors_;
};

template <class Entry>
std::string RowText(const Entry& e, const Watched& watched) {
    std::string text;
    for (int part = 1; part <= 3; ++part) {
        const void* key = e.Key(part);
        switch (watched.parts[part - 1]) {
            case KeyKind::kNone:
                if (key) text += "?unexpected";
                break;
            case KeyKind::kAddress:
                text += key ? std::string(e.Address(part)->GetRawText().view()) : "-";
                break;
            case KeyKind::kProtocol: {
                const char* name = key ? e.Protocol(part)->name : nullptr;
                text += name ? name : "-";
                break;
            }
            case KeyKind::kSource:  // the source is gone after the run: only present or not
                text += key ? "source" : "-";
                break;
        }
        text += '|';
    }
    for (size_t i = 0; i < Entry::kCounters; ++i) {
        text += std::to_string(e.total[i].Get()) + ' ';
    }
    return text;
}

struct CollectorResult {
    std::vector<std::string> rows;      // creation order
    std::vector<uint64_t> entrySums;    // per counter, over the rows' totals
    std::vector<uint64_t> totalRecord;  // per counter, after UpdateTotals
};

struct ReplayResult {
    uint64_t frames = 0;
    uint64_t bytes = 0;  // captured bytes of the file's frames
    uint64_t delivered = 0;
    std::vector<CollectorResult> collectors;  // as kWatched
    // The rows of the highest-protocol collector as its window shows them:
    // the protocol's short name, its description and the packets.
    std::vector<std::string> protocolRows;
};

template <class Entry, class Total>
CollectorResult Read(const CStatCollectorBase& collector, const Watched& watched) {
    CollectorResult result;
    result.entrySums.assign(Entry::kCounters, 0);
    for (const Entry* e : EntriesOf<Entry>(collector)) {
        result.rows.push_back(RowText(*e, watched));
        for (size_t i = 0; i < Entry::kCounters; ++i) result.entrySums[i] += e->total[i].Get();
    }
    const auto& total = static_cast<const Total&>(collector.TotalRecord());
    for (size_t i = 0; i < Entry::kCounters; ++i) {
        result.totalRecord.push_back(total.total[i].Get());
    }
    return result;
}

// Reads every row of a collector through a data source showing every text
// column of its table (also those that do not fit its type) and a counter:
// after the run the interface rows name a packet source that is gone, which
// no cell or label may read.
size_t ReadEveryCell(CStatCollectorBase& collector) {
    std::unique_ptr<CStatDataSrc> source(CreateStatDataSource(collector));
    if (!source) return 0;
    const auto columns = StatColumnsOf(collector.GetStatType().columnTable);
    StatColumnSetting setting;
    for (int i = 0; i < 16; ++i) {
        setting.columnId = static_cast<int32_t>(columns[static_cast<size_t>(i)].id);
        source->SetColumn(i, setting);
    }
    source->SetColumnCount(16);
    size_t characters = 0;
    for (long row = 0; row <= source->GetNumRows(); ++row) {
        for (int col = 0; col < 16; ++col) {
            CUGCell cell;
            std::string text;
            if (source->GetCell(col, row, &cell) == kUgSuccess) cell.GetValueText(text);
            characters += text.size();
        }
        characters += source->GetRowLabel(row).size();
    }
    source->Detach();
    return characters;
}

// The cells of the columns that show a protocol's short name, its
// description and the packets, row by row, separated by "|".
std::vector<std::string> ProtocolRows(CStatCollectorBase& collector) {
    std::vector<std::string> rows;
    std::unique_ptr<CStatDataSrc> source(CreateStatDataSource(collector));
    if (!source) return rows;
    const StatTypeEntry& type = collector.GetStatType();
    const auto shows = [&type](const StatColumnDef& def, StatQuantity quantity) {
        return def.quantity == quantity && def.keyPart <= 1 && def.shift == 0 &&
               def.FitsClasses(type.columnClasses);
    };
    int col = 0;
    for (StatQuantity quantity :
         {StatQuantity::kProtocolName, StatQuantity::kDescription, StatQuantity::kPackets}) {
        for (const StatColumnDef& def : StatColumnsOf(type.columnTable)) {
            if (!shows(def, quantity)) continue;
            StatColumnSetting setting;
            setting.columnId = static_cast<int32_t>(def.id);
            source->SetColumn(col++, setting);
            break;
        }
    }
    EXPECT_EQ(col, 3);
    source->SetColumnCount(col);
    source->Refresh();
    for (long row = 0; row < source->GetNumRows(); ++row) {
        std::string line;
        for (int c = 0; c < col; ++c) {
            CUGCell cell;
            std::string text;
            if (source->GetCell(c, row, &cell) == kUgSuccess) cell.GetValueText(text);
            line += (c == 0 ? "" : "|") + text;
        }
        rows.push_back(line);
    }
    source->Detach();
    return rows;
}

// Replays one capture through the capture road into fresh collectors, closes
// the final interval and reads every row while the address infos still live.
ReplayResult Replay(const std::string& path) {
    ReplayResult result;
    std::string error;
    std::shared_ptr<const platform::ReplayFile> file = platform::ReplayFile::Load(path, &error);
    EXPECT_TRUE(file) << error;
    if (!file) return result;
    EXPECT_EQ(file->Damage(), "");
    result.frames = file->FrameCount();
    for (size_t i = 0; i < file->FrameCount(); ++i) result.bytes += file->FrameAt(i).length;

    CaptureEngines engines;
    std::vector<CollectorPtr> collectors;
    for (const Watched& w : kWatched) {
        collectors.push_back(Make(w.key));
        EXPECT_TRUE(collectors.back()) << w.key;
        if (!collectors.back()) return result;
    }
    CollectingSink sink(collectors);
    EXPECT_TRUE(engines.Collect(sink));
    std::unique_ptr<platform::CaptureDeviceHandle> adapter =
        platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
    EXPECT_TRUE(adapter) << error;
    if (!adapter) return result;
    ReplayRoad road = engines.Road();
    double seconds = 0;
    EXPECT_TRUE(road.Run(std::move(adapter), sink, &seconds, &error)) << error;
    result.delivered = sink.delivered;

    for (size_t i = 0; i < collectors.size(); ++i) {
        CStatCollectorBase& c = *collectors[i];
        c.CloseFinalInterval();
        c.UpdateTotals();
        EXPECT_GT(ReadEveryCell(c), 0u) << kWatched[i].key;
        if (i == kHighestProtocol) result.protocolRows = ProtocolRows(c);
        result.collectors.push_back(
            c.IsDuplex() ? Read<StatDuplexEntry, omDirDuplexStatData>(c, kWatched[i])
                         : Read<StatNonDuplexEntry, omDirNonDuplexStatData>(c, kWatched[i]));
    }
    return result;
}

// Mixed Ethernet captures of several hosts: IPv4 with ARP, and IPv4 with IPv6.
class StatsReplay : public testing::TestWithParam<const char*> {};

TEST_P(StatsReplay, AddressAndInterfaceSumsMatchTheCapture) {
    ASSERT_TRUE(SharedCapturesPresent());
    const ReplayResult r = Replay(SharedCapture(GetParam()));
    ASSERT_EQ(r.collectors.size(), std::size(kWatched));
    ASSERT_GT(r.frames, 0u);
    EXPECT_EQ(r.delivered, r.frames);

    const CollectorResult& l2 = r.collectors[kL2Address];
    EXPECT_GE(l2.rows.size(), 2u);
    EXPECT_EQ(l2.entrySums[kPacketsSent], r.frames);
    EXPECT_EQ(l2.entrySums[kPacketsReceived], r.frames);
    EXPECT_EQ(l2.entrySums[kBytesSent], r.bytes);
    EXPECT_EQ(l2.entrySums[kBytesReceived], r.bytes);

    const CollectorResult& nic = r.collectors[kInterface];
    EXPECT_EQ(nic.rows.size(), 1u);
    EXPECT_EQ(nic.entrySums[kPackets], r.frames);
    EXPECT_EQ(nic.entrySums[kBytes], r.bytes);

    for (size_t i = 0; i < r.collectors.size(); ++i) {
        SCOPED_TRACE(kWatched[i].key);
        EXPECT_EQ(r.collectors[i].totalRecord, r.collectors[i].entrySums);
    }
}

TEST_P(StatsReplay, ASecondRunGivesTheSameRowsInTheSameOrder) {
    ASSERT_TRUE(SharedCapturesPresent());
    const ReplayResult first = Replay(SharedCapture(GetParam()));
    const ReplayResult second = Replay(SharedCapture(GetParam()));
    ASSERT_EQ(first.collectors.size(), std::size(kWatched));
    ASSERT_EQ(second.collectors.size(), std::size(kWatched));
    for (size_t i = 0; i < first.collectors.size(); ++i) {
        SCOPED_TRACE(kWatched[i].key);
        EXPECT_FALSE(first.collectors[i].rows.empty());
        EXPECT_EQ(first.collectors[i].rows, second.collectors[i].rows);
    }
}

// Plain DNS to port 53 and multicast DNS on port 5353 are two protocols, each
// counted in its own row with its own description.
TEST(StatsReplayRows, PlainAndMulticastDnsCountInRowsOfTheirOwn) {
    const ReplayResult r = Replay(VEXA_TEST_DATA_DIR "/dns_and_mdns.pcap");
    ASSERT_EQ(r.delivered, 5u);
    std::vector<std::string> rows = r.protocolRows;
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"DNS|DNS - Domain Name System|2",
                                              "mDNS|mDNS - Multicast Domain Name System|3"}));
}

std::string CaptureTestName(const testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Captures, StatsReplay,
                         testing::Values("bgp-4byte-asn.pcap", "pim-packet-assortment.pcap"),
                         CaptureTestName);

// Captures shorter than one batch of a collector: every frame still waits in
// the batch when the road has ended and destroyed its packet source, and the
// final interval counts them.
INSTANTIATE_TEST_SUITE_P(ShorterThanABatch, StatsReplay,
                         testing::Values("someip1.pcap", "dns_tcp.pcap"), CaptureTestName);

}  // namespace
