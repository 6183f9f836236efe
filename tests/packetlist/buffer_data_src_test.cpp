/*
 * Checks the data sources that turn ring-buffer records and file-buffer blocks into packet-list
 * rows for a grid. RecordingGrid stores every call a source makes to its grid, so tests can
 * compare row counts, counts of rows dropped from the front, jumps and beeps. StoredPackets builds
 * packets over records it keeps in a deque, so a record outlives the packet made over it. The ring
 * tests add rows, drop the oldest ones, search, and hold at most one decode request at a time. A
 * replay test feeds a small ring from a capture thread while another thread reads cells, and the
 * file tests load rows from a sink's blocks or from file offsets read through a shared mapping.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/device.h"
#include "capture/driver_nt.h"
#include "capture/file_buffer_allocator.h"
#include "capture/file_buffer_iterators.h"
#include "capture/file_buffered_sink.h"
#include "capture/notification_hub.h"
#include "capture/packet_source.h"
#include "capture/ring_buffer_iterator.h"
#include "capture/ring_buffered_sink.h"
#include "capture/virtual_packet_source.h"
#include "decode/packet.h"
#include "packetlist/file_buffer_data_src.h"
#include "packetlist/ring_buffer_data_src.h"
#include "tests/capture/packet_source_test_support.h"
#include "tests/capture/replayed_device_road.h"
#include "tests/shared_captures.h"

using namespace sourcetest;
using namespace std::chrono_literals;

namespace {

class RecordingGrid : public IF_BufferGrid {
  public:
    // Each call appends to two parallel vectors, so a test can compare the whole sequence of row
    // counts and front drops the source reported.
    void SetNumberRows(long rows, long droppedFront) override {
        rowCounts.push_back(rows);
        droppedRows.push_back(droppedFront);
    }
    void GotoRow(long row) override { gotoRows.push_back(row); }
    // Every beep must use 440 and 100; the counter lets a test check how many failed searches
    // beeped.
    void Beep(int frequency, int milliseconds) override {
        EXPECT_EQ(frequency, 440);
        EXPECT_EQ(milliseconds, 100);
        ++beeps;
    }
    std::vector<long> rowCounts;
    std::vector<long> droppedRows;
    std::vector<long> gotoRows;
    int beeps = 0;
};

// Tests address cells by this order: column 0 is time and length, 1 layer 2, 2 MAC source, 3 L3
// source, 4 relative time. Column 9 lies outside it.
const std::vector<PacketListColumn> kColumns = {{kColTimeAndLength, "Time"},
                                                {kColLayer2, "L2"},
                                                {kColMacSrcRaw, "MAC Src."},
                                                {kColL3SrcRaw, "L3 Src."},
                                                {kColRelativeTime, "Rel."}};

// A cell with no text becomes an empty string, so a test can compare it with "" instead of testing
// for null.
std::string CellText(CUGDataSource& source, int col, long row) {
    CUGCell cell;
    source.GetCell(col, row, &cell);
    return cell.GetText() ? cell.GetText() : "";
}

// Records with their decode records from one virtual adapter of index 4.
class StoredPackets {
  public:
    // Cells of these packets carry text colour 0x123456, and 4 is the source index that
    // AddPendingLost and PendingLost are keyed by.
    StoredPackets() {
        CLanDeviceInfo description;
        description.SetDefaults();
        description.textColor = 0x123456;
        source_ = std::make_unique<CVirtualLanPacketSource>(&description, finder_);
        source_->SetSourceIndex(4);
    }

    // A packet over a new stored record; the caller deletes the packet.
    CPacket* Make(uint64_t timestamp, uint32_t frameBytes = 60, uint32_t lost = 0) {
        // A deque's push_back never moves earlier elements, so records made by earlier calls stay
        // at the same addresses.
        records_.push_back(MakeRecord(static_cast<int64_t>(timestamp), lost, frameBytes));
        CPacketDecodeInfo* info = CPacketDecodeInfo::Create();
        info->source = source_.get();
        info->link = &CountingLink::Descriptor();
        std::vector<uint8_t>& record = records_.back();
        CPacket* packet =
            CLanPacket::Create(record.data(), static_cast<uint32_t>(record.size()), info);
        info->Release();
        return packet;
    }

  private:
    TestFinder finder_;
    std::unique_ptr<CVirtualLanPacketSource> source_;
    std::deque<std::vector<uint8_t>> records_;
};

// Grid and columns are set before any row is added. Clear runs in the destructor body, before the
// packets and grid members are destroyed.
class RingDataSrcTest : public ::testing::Test {
  protected:
    RingDataSrcTest() {
        source.SetGrid(&grid);
        source.SetColumns(kColumns);
    }
    ~RingDataSrcTest() override { source.Clear(); }

    // The packet is deleted right after its row is added; its record lives on in packets.
    void Add(uint64_t timestamp, uint32_t frameBytes = 60) {
        CPacket* packet = packets.Make(timestamp, frameBytes);
        source.AddPacketRow(packet);
        delete packet;
    }

    StoredPackets packets;
    RecordingGrid grid;
    CRingBufferDataSrc source;
};

// Timestamps are in microseconds here: 3,600,000,001 shows as 01:00:00.000001. The 17 pending
// losses of source 4 appear on the next row from that source and are then reset to 0. A frame
// length of 1,000,000 has seven digits and is left out of the brackets. Row 2 is past the end and
// shows "?", and row -1 shows the column title.
TEST_F(RingDataSrcTest, RowTextCarriesTimeLengthAndPendingLosses) {
    source.AddPendingLost(4, 17);
    Add(3'600'000'000 + 1, 60);  // 01:00:00.000001
    Add(3'600'000'002, 1'000'000);
    EXPECT_EQ(source.GetNumRows(), 2);
    EXPECT_EQ(CellText(source, 0, 0), "01:00:00.000001  (60)  Lost: 17");
    EXPECT_EQ(CellText(source, 0, 1), "01:00:00.000002  ()") << "7 digits do not fit";
    EXPECT_EQ(source.PendingLost(4), 0u);
    EXPECT_EQ(CellText(source, 1, 0), "Ethernet");
    EXPECT_EQ(CellText(source, 2, 0), "?") << "no MAC address info";
    EXPECT_EQ(CellText(source, 3, 0), "") << "no layer 3 address";
    EXPECT_EQ(CellText(source, 0, 2), "?") << "beyond the rows";
    EXPECT_EQ(CellText(source, 0, -1), "Time");
    CUGCell cell;
    source.GetCell(0, 0, &cell);
    EXPECT_EQ(cell.GetTextColor(), 0x123456u) << "the adapter's colour";
    EXPECT_EQ(cell.GetBackColor(), 0xFFFFFFu);
    EXPECT_EQ(source.GetCell(9, 0, &cell), kUgNa);

    // Column -1 is the mark column: after SetMarkCellType(7) and ToggleMark(1, 0x1), row 1's mark
    // cell has type 7 and value 1.
    CUGCell mark;
    source.SetMarkCellType(7);
    source.ToggleMark(1, 0x1);
    source.GetCell(-1, 1, &mark);
    EXPECT_EQ(mark.GetCellType(), 7);
    EXPECT_EQ(mark.GetUInt32(), 1u);
}

TEST_F(RingDataSrcTest, DroppedRowsShiftTheGridNumbersUntilTheNextQuery) {
    std::vector<const uint8_t*> records;
    for (int i = 0; i < 8; ++i) {
        Add(1000 + i);
        // The record address is taken right after each Add, while row i still means the i-th
        // record added.
        records.push_back(source.RecordAt(static_cast<uint32_t>(i)));
    }
    EXPECT_EQ(source.GetNumRows(), 8);
    // A record other than the oldest row's is ignored, so after this call and the next three drops
    // only records 0 to 2 are gone.
    source.DropOldestRow(records[3]);  // not the oldest row's: nothing happens
    for (int i = 0; i < 3; ++i) source.DropOldestRow(records[i]);
    uint64_t timestamp = 0;
    ASSERT_TRUE(source.GetTimestamp(5, &timestamp));
    // Until the grid asks for the row count again, it keeps the old numbering. Grid row 5 minus
    // the 3 dropped rows is current row 2, timestamp 1000 + 5.
    EXPECT_EQ(timestamp, 1005u) << "grid row 5 is current row 2";
    EXPECT_FALSE(source.GetTimestamp(2, &timestamp)) << "a row that left";
    // A row that was dropped reads like the title row.
    EXPECT_EQ(CellText(source, 0, 2), "Time");
    // Asking for the count brings the grid numbering up to date, so row 2 now means the same row
    // that was grid row 5.
    EXPECT_EQ(source.GetNumRows(), 5);
    ASSERT_TRUE(source.GetTimestamp(2, &timestamp));
    EXPECT_EQ(timestamp, 1005u);

    // This Refresh reports 0 dropped rows, because GetNumRows already absorbed the first three
    // drops. A second Refresh with nothing changed reports nothing.
    source.Refresh();
    EXPECT_EQ(grid.rowCounts, std::vector<long>{5});
    source.Refresh();
    EXPECT_EQ(grid.rowCounts.size(), 1u) << "nothing changed";

    // The grid learns how many of its first rows went since it was told.
    for (int i = 3; i < 5; ++i) source.DropOldestRow(records[i]);
    source.Refresh();
    EXPECT_EQ(grid.rowCounts, (std::vector<long>{5, 3}));
    EXPECT_EQ(grid.droppedRows, (std::vector<long>{0, 2}));
}

// Column 0 is never searched and causes no jump. On column 1, a search from row 1 jumps to row 2
// and sets key to 0. FindMarked with no marked row returns 0 and beeps. After row 3 is marked, a
// search from row 0 with true and one from row 4 with false both reach row 3. A search from row 3
// with true finds nothing, so the start row itself never matches.
TEST_F(RingDataSrcTest, SearchesGoToTheRowOrBeep) {
    for (int i = 0; i < 5; ++i) Add(1000 + i);
    int key = 40;
    EXPECT_EQ(source.FindSameValue(0, 1, &key), 1) << "time columns are not searched";
    EXPECT_TRUE(grid.gotoRows.empty());
    EXPECT_EQ(source.FindSameValue(1, 1, &key), 1);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(grid.gotoRows, std::vector<long>{2});

    EXPECT_EQ(source.FindMarked(0, 0x1, true), 0);
    EXPECT_EQ(grid.beeps, 1);
    source.ToggleMark(3, 0x1);
    EXPECT_EQ(source.FindMarked(0, 0x1, true), 1);
    EXPECT_EQ(source.FindMarked(4, 0x1, false), 1);
    EXPECT_EQ(grid.gotoRows, (std::vector<long>{2, 3, 3}));
    EXPECT_EQ(source.FindMarked(3, 0x1, true), 0);
    EXPECT_EQ(grid.beeps, 2);
}

// A row that does not exist gives no request. A prepared request copies the row's record and text
// and stays busy until Release. While it is busy, a second prepare returns null and copies
// nothing.
TEST_F(RingDataSrcTest, OnlyOneDecodeRequestIsInFlight) {
    Add(1000, 100);
    EXPECT_EQ(source.PrepareDecodeRequest(5), nullptr) << "no such row";
    EXPECT_FALSE(source.Request().IsBusy());
    PacketDecodeRequest* request = source.PrepareDecodeRequest(0);
    ASSERT_NE(request, nullptr);
    ASSERT_NE(request->Packet(), nullptr);
    // A record over 100 frame bytes is 116 bytes long here, and the request buffer holds 8192.
    EXPECT_EQ(request->Packet()->RecordLength(), 116u);
    EXPECT_EQ(request->Capacity(), 8192u);
    EXPECT_EQ(std::memcmp(request->Buffer(), source.RecordAt(0), 116), 0);
    EXPECT_EQ(request->RowText(), CellText(source, 0, 0));

    // Zeroing the first 16 bytes makes any copy during the busy call visible in the next check.
    std::memset(request->Buffer(), 0, 16);
    EXPECT_EQ(source.PrepareDecodeRequest(0), nullptr) << "busy";
    EXPECT_EQ(request->Buffer()[0], 0) << "nothing copied while busy";
    request->Release();
    EXPECT_NE(source.PrepareDecodeRequest(0), nullptr);
    source.Request().Release();
}

// The road into a ring far smaller than the capture, with a view's data
// source fed by the document's two callbacks: after every packet the rows are
// exactly the ring's records.
struct LiveDocument {
    // Set by the test before the sink is subscribed; OnPacket walks it after every packet.
    CRingBuffer* ring = nullptr;
    CRingBufferDataSrc source;
    int mismatches = 0;
    int packets = 0;

    // After adding the row, OnPacket walks the ring in order and compares row i's record address
    // with the ring's i-th record. An extra row past the ring's last record also counts as a
    // mismatch, so rows and records must match in address, order and count.
    static void OnPacket(void* owner, CPacket* packet) {
        auto* doc = static_cast<LiveDocument*>(owner);
        doc->source.AddPacketRow(packet);
        ++doc->packets;
        CRingBufferIterator records(*doc->ring);
        uint32_t i = 0;
        while (uint8_t* record = records.Next(nullptr)) {
            if (doc->source.RecordAt(i++) != record) ++doc->mismatches;
        }
        if (doc->source.RecordAt(i) != nullptr) ++doc->mismatches;
    }
    // The ring's evicted item is handed over as the record whose row should go, which keeps the
    // oldest row in step with the ring.
    static void OnDrop(void* owner, void* item, CPacketDecodeInfo*) {
        static_cast<LiveDocument*>(owner)->source.DropOldestRow(static_cast<uint8_t*>(item));
    }
};

// A 16384-byte ring is far smaller than the capture, so evictions happen while the reader thread
// reads counts, cells, refreshes and decode requests at the same time.
TEST(RingDataSrcReplay, RowsAlwaysMatchTheRingsRecords) {
    ASSERT_TRUE(SharedCapturesPresent());
    CountingLink::Reset();
    ReplayedDevice replayed(SharedCapture("pim-packet-assortment.pcap"));
    ASSERT_TRUE(replayed.Open());
    CFilterBitRegistry registry;
    LiveDocument document;
    CRingBufferedSink sink;
    ASSERT_TRUE(CollectInRing(sink, registry, 16384));
    document.ring = const_cast<CSinkRingBuffer*>(&sink.Ring());
    sink.SetOwner(&document);
    sink.SetPacketCallback(&LiveDocument::OnPacket);
    sink.SetDropCallback(&LiveDocument::OnDrop);
    TestFinder finder;
    CPacketSource source(replayed.Device(), registry, 1.0);
    ASSERT_TRUE(source.StartCaptureThread(finder));
    // The UI thread's side meanwhile: row counts, cells, refreshes and
    // detail requests of whatever rows exist at the moment.
    RecordingGrid grid;
    document.source.SetGrid(&grid);
    document.source.SetColumns(kColumns);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        CUGCell cell;
        while (!done.load()) {
            const long rows = document.source.GetNumRows();
            // Every seventh row keeps each pass short, so passes run often while rows change.
            for (long row = 0; row < rows; row += 7) {
                cell.ClearAll();
                document.source.GetCell(0, row, &cell);
                document.source.GetCell(2, row, &cell);
            }
            document.source.Refresh();
            // The middle row may be gone or the request busy, so null is skipped. Releasing at
            // once lets the next pass prepare again.
            if (PacketDecodeRequest* request = document.source.PrepareDecodeRequest(rows / 2)) {
                request->Release();
            }
        }
    });
    ASSERT_TRUE(source.Subscribe(&sink));
    ASSERT_TRUE(source.WaitForCaptureEnd(20s));
    EXPECT_TRUE(source.Unsubscribe(&sink));
    done = true;
    reader.join();

    std::lock_guard guard(CNotificationHub::Lock());
    EXPECT_GT(document.packets, 100);
    EXPECT_EQ(document.mismatches, 0);
    // Fewer rows than packets shows that the ring evicted records and the rows followed.
    EXPECT_LT(document.source.GetNumRows(), document.packets) << "the ring evicted";
    sink.ClearBuffer();
    EXPECT_EQ(document.source.GetNumRows(), 0);
    // The document is detached from the sink before the test's locals go out of scope.
    sink.SetOwner(nullptr);
}

// The allocator member is initialised from sink, so sink must stay declared before it.
class FileDataSrcTest : public ::testing::Test {
  protected:
    FileDataSrcTest() {
        source.SetGrid(&grid);
        source.SetColumns(kColumns);
    }

    // Appends a block owning a copy of a packet's record.
    void AddCopy(uint64_t timestamp, uint32_t lost) {
        // The block gets a copy of the record plus one extra reference on the decode info, because
        // the packet itself is deleted when this function returns.
        std::unique_ptr<CPacket> packet(packets.Make(timestamp, 60, lost));
        uint8_t* copy = allocator->Allocate(packet->RecordLength());
        std::memcpy(copy, packet->Record(), packet->RecordLength());
        packet->decodeInfo->AddRef();
        allocator->SetDecodeInfo(packet->decodeInfo);
        allocator->SetTimestampAndLost(timestamp, lost);
    }

    StoredPackets packets;
    RecordingGrid grid;
    CFileBufferedSink sink;
    std::unique_ptr<CBufferAllocator> allocator{sink.CreateAllocator(0)};
    CFileBufferDataSrc source;
};

// An iterator with no blocks whose Kind() is 2. LoadFromIterator returns false for it and leaves
// the rows as they were.
class CookieKindIterator : public CBufferInternalIterator {
  public:
    void Reset() override {}
    FBMemBlock* Next() override { return nullptr; }
    uint32_t Count() const override { return 0; }
    int Kind() const override { return 2; }
    uint32_t SizeHint() const override { return 0; }
    bool BlocksOwnData() const override { return true; }
};

// 3,600,000,010 µs shows as 01:00:00.000010, and the stored loss count of 2 is shown on row 1.
TEST_F(FileDataSrcTest, LoadsBlockRowsAndShowsPendingLossesOnce) {
    AddCopy(3'600'000'000, 0);
    AddCopy(3'600'000'010, 2);
    std::unique_ptr<CBufferInternalIterator> blocks(sink.CreateInternalIterator());
    CookieKindIterator other;
    EXPECT_FALSE(source.LoadFromIterator(other));
    ASSERT_TRUE(source.LoadFromIterator(*blocks));
    EXPECT_EQ(source.GetNumRows(), 2);
    EXPECT_EQ(CellText(source, 0, 1), "01:00:00.000010  (60)  Lost: 2");
    EXPECT_EQ(CellText(source, 0, 2), "?");
    EXPECT_EQ(CellText(source, 4, -1), "Rel.");
    source.Refresh();
    EXPECT_EQ(grid.rowCounts, std::vector<long>{2});
    EXPECT_FALSE(source.LoadFromIterator(other)) << "rows unchanged";
    EXPECT_EQ(source.GetNumRows(), 2);

    // A row whose source had pending losses shows them; the next row of that
    // source its own stored count.
    AddCopy(3'600'000'020, 0);
    AddCopy(3'600'000'030, 5);
    // These element addresses stay valid because no block is added after this point.
    auto& stored = sink.Buffer().Blocks();
    source.AddPendingLost(4, 9);
    // The 9 pending losses of source 4 are shown on the first of these rows instead of its stored
    // 0, and the next row shows its own stored 5.
    source.AddPacketRow(&stored[2], 4);
    source.AddPacketRow(&stored[3], 4);
    EXPECT_EQ(CellText(source, 0, 2), "01:00:00.000020  (60)  Lost: 9");
    EXPECT_EQ(CellText(source, 0, 3), "01:00:00.000030  (60)  Lost: 5");

    PacketDecodeRequest* request = source.PrepareDecodeRequest(3);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->RowText(), CellText(source, 0, 3));
    EXPECT_EQ(source.PrepareDecodeRequest(3), nullptr) << "busy";
    request->Release();
    source.Clear();
    EXPECT_EQ(source.GetNumRows(), 0);
    // Clear drops only the rows; all 4 blocks remain in the sink's buffer.
    EXPECT_EQ(sink.Buffer().Blocks().size(), 4u) << "the blocks stay in the sink";
}

// Blocks that refer to records in an uncompressed file read their bytes
// through the shared mapping.
TEST(FileDataSrcMapped, BlocksOfFileOffsetsReadThroughTheMapping) {
    StoredPackets packets;
    // mkstemp fills in the X's. The name is unlinked at once, so the file goes away when its last
    // user closes it.
    char name[] = "/tmp/vexa_filesrc_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    unlink(name);
    CFileBufferedSink sink;
    std::unique_ptr<CBufferAllocator> allocator(
        sink.CreateAllocator(CFileBufferAllocator::kFileOffsets));
    std::vector<std::vector<uint8_t>> written;
    // Offsets start at 40 and grow by each record's length, so each block holds only where its
    // bytes start in the file.
    uint64_t offset = 40;  // a file header in front
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<CPacket> packet(packets.Make(1000 + i, 100 + i));
        written.emplace_back(packet->Record(), packet->Record() + packet->RecordLength());
        ASSERT_EQ(
            pwrite(fd, written.back().data(), written.back().size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(written.back().size()));
        ASSERT_TRUE(allocator->AddFileBlock(offset));
        packet->decodeInfo->AddRef();
        allocator->SetDecodeInfo(packet->decodeInfo);
        allocator->SetTimestampAndLost(1000 + i, 0);
        offset += written.back().size();
    }
    // This size hint is the capacity the decode request reports later on.
    allocator->SetSizeHint(1530);
    CLargeMappedFile document(kPacketListMappingWindow);
    ASSERT_TRUE(document.OpenMapping(fd, CLargeMappedFile::kAccessRead));
    // The descriptor is closed once the mapping is open; from here on the bytes are read only
    // through the mapping.
    close(fd);

    CFileBufferDataSrc source;
    std::unique_ptr<CBufferInternalIterator> blocks(sink.CreateInternalIterator());
    ASSERT_TRUE(source.LoadFromIterator(*blocks));
    CPacketDecodeInfo* info = nullptr;
    // Blocks that hold only file offsets have no bytes until a mapping is shared.
    EXPECT_EQ(source.GetRowPacket(1, &info), nullptr) << "not mapped: no bytes";
    ASSERT_TRUE(source.ShareMapping(document));
    for (int i = 0; i < 3; ++i) {
        const uint8_t* bytes = source.GetRowPacket(i, &info);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + written[i].size()), written[i]);
    }
    // After Reset the iterator starts again at block 0, so NextPacketBytes returns that block's
    // bytes and decode info.
    blocks->Reset();
    EXPECT_NE(source.NextPacketBytes(*blocks, &info), nullptr);
    EXPECT_EQ(info, sink.Buffer().Blocks()[0].decodeInfo);

    PacketDecodeRequest* request = source.PrepareDecodeRequest(2);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->Capacity(), 1530u);
    EXPECT_EQ(std::vector<uint8_t>(request->Buffer(), request->Buffer() + written[2].size()),
              written[2]);
    request->Release();
}

}  // namespace
