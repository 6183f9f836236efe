/*
 * Tests CPacketListView and CFilePacketListView over real packet-list documents. The fixture opens
 * a live document on a sink that attaches to nothing and builds a view in a shown frame. It wires
 * the view, its data source and a view container together and registers the container with the
 * document; TearDown undoes these steps and discards unsaved packets. Feed builds a packet from a
 * made-up record and hands it to the document's sink under the notification hub lock, as a capture
 * thread would. Tests cover column layout and widths, bookmarks, refiltering, decode jobs posted
 * to the app's worker list, and writing and reloading files.
 */
#include "packetlist/gui/packet_list_view.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "capture/device_info.h"
#include "capture/file_buffered_sink.h"
#include "capture/gui/doc_prompt.h"
#include "capture/loaded_packet_maker.h"
#include "capture/notification_hub.h"
#include "capture/packet_decode_request.h"
#include "capture/ring_buffered_sink.h"
#include "decode/packet.h"
#include "decode/protocol_directory.h"
#include "foundation/ui/ug_cell.h"
#include "packetlist/gui/file_packet_list_view.h"
#include "packetlist/gui/vexa_list_docs.h"
#include "packetlist/packet_list_column_entry.h"
#include "packetlist/packet_list_column_settings.h"
#include "packetlist/packet_list_file_reader.h"
#include "platform/packet_record_header.h"
#include "resources/view_hints.h"
#include "tests/packetlist/gui/docs_test_app.h"

namespace {

class RecordCollector : public PacketRecordConsumer {
  public:
    // Each record's bytes are copied out, and true is returned for every one.
    bool OnPacketRecord(const PacketListRecord& record) override {
        records.emplace_back(record.record.begin(), record.record.end());
        return true;
    }
    std::vector<std::vector<uint8_t>> records;
};

// Each sink passed to RemoveSink is deleted.
class KeepingSinkList : public IF_PacketSinkList {
  public:
    void RemoveSink(CPacketSink* sink) override { delete sink; }
};

// Attach and detach succeed without touching any source, so the only packets this sink gets are
// the ones Feed and the capture thread hand it.
class QuietRingSink : public CRingBufferedSink {
  public:
    bool AttachToSources(std::span<CPacketSourceBase* const>, bool) override { return true; }
    bool DetachFromSources(std::span<CPacketSourceBase* const>) override { return true; }
};

// Row -1 is the heading row. A cell without text gives an empty string, so comparisons never read
// a null.
std::string Heading(CBufferDataSrcBase& source, int col) {
    CUGCell cell;
    source.GetCell(col, -1, &cell);
    return cell.GetText() ? cell.GetText() : "";
}

class PacketListViewTest : public testing::Test {
  protected:
    void SetUp() override {
        // The app's records, including the worker list the decode tests count, are reset at the
        // start of every test.
        TestApp().ResetRecords();
        device_.SetDefaults();
        device_.SetSourceIndex(2);
        DocsTestApp& app = TestApp();
        auto* sink = new QuietRingSink();
        ASSERT_TRUE(sink->CreateBuffer(1u << 20));
        sink->SetFilterBit(app.registry.AllocateSinkBit());
        sink->SetEngines({&app.registry, app.manager.get()});
        sink->SetView(&sinks_, 0);
        doc_ = dynamic_cast<CPacketListDoc*>(app.OpenSinkDocument(sink, ""));
        ASSERT_NE(doc_, nullptr);

        frame_ = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(700, 300));
        view_ = new CPacketListView();
        // The container must know both the view and its data source before the view is created on
        // the document. The container is registered with the document only after creation
        // succeeds.
        view_->SetContainer(&container_);
        container_.listView = view_;
        container_.SetDataSource(&view_->DataSource());
        ASSERT_TRUE(view_->CreateInParent(frame_, frame_, doc_));
        doc_->AddViewContainer(&container_);
        frame_->Show();
        PumpEvents();
    }
    void TearDown() override {
        // Unregistering the container comes before the view is deleted, and the view goes before
        // the document is closed.
        if (doc_) doc_->RemoveViewContainer(&container_);
        delete view_;
        // The packets the test fed are not kept.
        DocPromptOverride discard([](const std::string&, long) { return wxNO; });
        if (doc_) TestApp().docManager->CloseDocument(doc_, true);
        frame_->Destroy();
        PumpEvents();
    }

    void Feed(uint32_t lost, uint8_t fill) {
        // Sixty payload bytes all set to `fill` follow the header, so the records that are saved
        // and read back can be told apart. The `lost` argument goes into the header's second
        // field.
        std::vector<uint8_t> record(kPacketRecordHeaderBytes + 60, fill);
        WriteRecordHeader(record.data(), {1000, lost, 0});
        std::unique_ptr<CPacket> packet = maker_.Make(&device_, record);
        ASSERT_TRUE(packet);
        packet->filterMask = 0x80000000;
        // Taking the hub lock around OnPacket matches what the capture thread in the concurrent
        // test does.
        std::lock_guard guard(CNotificationHub::Lock());
        doc_->GetPacketSink()->OnPacket(packet.get());
    }

    KeepingSinkList sinks_;
    CLanDeviceInfo device_;
    // The maker is built from the app's link finder. device_ is declared before maker_, so the
    // device exists before the maker is used.
    LoadedPacketMaker maker_{*TestApp().linkFinder};
    CPacketListDoc* doc_ = nullptr;
    wxFrame* frame_ = nullptr;
    CPacketListView* view_ = nullptr;
    CPacketViewContainer container_;
};

TEST_F(PacketListViewTest, LayoutGivesTheGridAndDataSourceTheViewsColumns) {
    view_->ApplyColumnLayoutNow(true);
    CPacketGrid* grid = view_->Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetNumberCols(), 6);
    // The table's default widths, widened for a list font larger than the
    // small one they are made for; the address columns fit a MAC address with a long vendor name
    // and an IPv6 address. In this narrow list the MAC columns left of Type
    // give up width, down to the table's width for the font.
    EXPECT_GE(grid->DefaultColumnWidth(kColTimeAndLength, 130), 130);
    // Column 0 takes the table's default width for Time and Length, and column 4 the default for
    // its address kind.
    EXPECT_EQ(grid->GetColWidth(0), grid->DefaultColumnWidth(kColTimeAndLength, 130));
    EXPECT_EQ(grid->GetColWidth(4), grid->DefaultColumnWidth(kColL3SrcRaw + 2, 120));
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    // The MAC default must fit a MAC address with a long vendor name in the grid's cell font.
    // Columns 1 and 2 are narrower than that default in this 700-pixel frame, but never below 80.
    const int macDefault = grid->DefaultColumnWidth(kColMacSrcRaw + 2, 80);
    EXPECT_GT(macDefault, dc.GetTextExtent("Samsung Electronics Co.,Ltd-CC1800").x);
    for (const int col : {1, 2}) {
        EXPECT_LT(grid->GetColWidth(col), macDefault);
        EXPECT_GE(grid->GetColWidth(col), 80);
    }
    // Once the user sizes a column, the widths no longer follow the list's.
    const int narrowed = grid->GetColWidth(1);
    // A column-size event marks the widths as user-set. When the frame then widens to 3000, column
    // 1 keeps its narrowed width while the address columns still exceed an IPv6 address.
    wxGridSizeEvent sized(grid->GetId(), wxEVT_GRID_COL_SIZE, grid, 2);
    grid->GetEventHandler()->ProcessEvent(sized);
    frame_->SetSize(wxSize(3000, 300));
    PumpEvents();
    EXPECT_EQ(grid->GetColWidth(1), narrowed);
    for (const int col : {4, 5}) {
        EXPECT_GT(grid->GetColWidth(col),
                  dc.GetTextExtent("2001:db8:1234:5678:9abc:def0:1234:5678").x);
    }
    EXPECT_EQ(Heading(view_->DataSource(), 0), "Time  (Length)");
    EXPECT_EQ(Heading(view_->DataSource(), 3), "Type");
    // The protocol type fits every protocol name the loaded tables hold, so
    // that no two read the same.
    size_t names = 0;
    // Every protocol name in the loaded directory must fit the Type column. More than 100 names
    // are expected, so an empty directory cannot pass this check.
    ForEachProtocolEntry(TestApp().manager->GetProtocolDirectory(),
                         [&](std::string_view name, omDirProtocolTypeData&) {
                             ++names;
                             const wxString text = wxString::FromUTF8(name.data(), name.size());
                             EXPECT_GT(grid->GetColWidth(3), dc.GetTextExtent(text).x) << text;
                         });
    EXPECT_GT(names, 100u);
    for (const char* type : {"ICMPv6 - Multicast Listener Report V2",
                             "ICMPv6 - Home Agent Addr Discovery Request Msg"}) {
        EXPECT_GT(grid->GetColWidth(3), dc.GetTextExtent(type).x) << type;
    }
    EXPECT_EQ(grid->GetColumnKey(1), 10);

    // The document reapplies the view's columns on the worker thread; the
    // grid takes them with the reply's hint.
    omDir cols = container_.viewSettings.GetSubDir("plcols").GetSubDir("cols");
    // The view's saved columns are replaced with two entries. ReapplyViewColumns alone leaves the
    // grid at six columns, and only the kColumnsReapplied hint makes the grid take the new two.
    cols->RemoveAll();
    for (int32_t i = 0; i < 2; ++i) {
        omDirPListColumnEntry* entry = omDirPListColumnEntry::ForColumn(i == 0 ? 37 : 22);
        cols.InsertIndexedValue(i, entry);
        entry->Release();
    }
    doc_->ReapplyViewColumns(view_);
    EXPECT_EQ(grid->GetNumberCols(), 6);  // no window touched yet
    view_->OnUpdateHint(nullptr, viewhint::kColumnsReapplied, nullptr);
    ASSERT_EQ(grid->GetNumberCols(), 2);
    // The first new column takes the mark column's default width, and the second is headed Device.
    EXPECT_EQ(grid->GetColWidth(0), grid->DefaultColumnWidth(kColMark, 30));
    EXPECT_EQ(Heading(view_->DataSource(), 1), "Device");
}

// A bookmark set or removed is a change the save check asks about.
TEST_F(PacketListViewTest, ToggledBookmarkMakesTheDocumentModified) {
    view_->ApplyColumnLayoutNow(true);
    Feed(0, 0x11);
    view_->RefreshRows();
    ASSERT_EQ(view_->DataSource().GetNumRows(), 1);
    view_->Grid()->SetGridCursor(0, 0);
    // The first toggle is expected to set the bookmark flag and the second to clear it. Modified
    // is cleared before each toggle, so each one alone must mark the document changed.
    for (const uint32_t flag : {CPacketDecodeInfo::kBookmarkFlag, 0u}) {
        doc_->Modify(false);
        view_->ToggleBookmark();
        CPacketDecodeInfo* info = view_->DataSource().GetRowDecodeInfo(0);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Flags() & CPacketDecodeInfo::kBookmarkFlag, flag);
        // Each decode record fetched here is released after use.
        info->Release();
        EXPECT_TRUE(doc_->IsModified());
    }
}

TEST_F(PacketListViewTest, RefilterRebuildsRowsAndAClickPostsTheRowsDecode) {
    view_->ApplyColumnLayoutNow(true);
    // The first packet carries 4 lost packets, the other two none.
    Feed(4, 0x11);
    Feed(0, 0x22);
    Feed(0, 0x33);
    view_->RefreshRows();
    ASSERT_EQ(view_->DataSource().GetNumRows(), 3);

    // Filtered again without a view filter: every stored record, with its
    // decode record kept, so a bookmark survives.
    view_->DataSource().ToggleMark(1, CPacketDecodeInfo::kBookmarkFlag);
    // Refiltering without a view filter bit keeps all three rows. The row 1 bookmark set just
    // above is expected to survive the rebuild below.
    view_->Refilter();
    ASSERT_EQ(view_->DataSource().GetNumRows(), 3);
    // A freshly allocated bit with no filter behind it still passes all three records.
    container_.viewFilterBit = TestApp().registry.AllocateBit();
    ASSERT_NE(container_.viewFilterBit, 0u);
    view_->Refilter();
    EXPECT_EQ(view_->DataSource().GetNumRows(), 3);
    CPacketDecodeInfo* info = view_->DataSource().GetRowDecodeInfo(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Flags() & CPacketDecodeInfo::kBookmarkFlag, CPacketDecodeInfo::kBookmarkFlag);
    info->Release();
    // PendingLost(2) is 0 after the rebuild.
    EXPECT_EQ(view_->DataSource().PendingLost(2), 0u);
    // The filter is released and the bit set back to 0, so the click checks below run with no view
    // filter.
    TestApp().registry.ReleaseFilter(container_.viewSettings, container_.viewFilterBit);
    container_.viewFilterBit = 0;

    // The worker list is emptied so the click's decode job is its only entry.
    TestApp().ResetRecords();
    view_->Grid()->OnLeftClicked(2);
    ASSERT_EQ(TestApp().worker.size(), 1u);
    EXPECT_EQ(TestApp().worker[0].owner, &container_) << "the frame's container cancels it";
    const PacketDecodeRequest& request = view_->DataSource().Request();
    // The request stays busy while the worker holds it, which is why the second click posts
    // nothing.
    EXPECT_TRUE(request.IsBusy());
    // A second click while the worker has the request posts nothing.
    view_->Grid()->OnLeftClicked(0);
    EXPECT_EQ(TestApp().worker.size(), 1u);
    // Dropped with its owner, the request is given back undecoded.
    TestApp().CancelWorkerJobs(&container_);
    EXPECT_TRUE(TestApp().worker.empty());
    EXPECT_FALSE(request.IsBusy());
    EXPECT_EQ(request.Packet(), nullptr);
}

// Rows made again while a capture thread goes on storing packets: each
// packet has one row and is counted once.
TEST_F(PacketListViewTest, RefilterWhileACaptureThreadStoresPacketsKeepsEachPacketOnce) {
    view_->ApplyColumnLayoutNow(true);
    constexpr long kPackets = 3000;
    std::atomic<bool> done{false};
    // A second thread stores 3000 packets while the UI thread rebuilds rows.
    std::thread capture([&] {
        std::vector<uint8_t> record(kPacketRecordHeaderBytes + 60, 0x44);
        WriteRecordHeader(record.data(), {1000, 0, 0});
        for (long i = 0; i < kPackets; ++i) {
            // The maker is shared with the walk's packets: both under the hub lock.
            std::lock_guard guard(CNotificationHub::Lock());
            std::unique_ptr<CPacket> packet = maker_.Make(&device_, record);
            // A packet the maker fails to build is skipped, which would leave the final counts
            // short of kPackets.
            if (!packet) continue;
            packet->filterMask = 0x80000000;
            doc_->GetPacketSink()->OnPacket(packet.get());
        }
        done.store(true);
    });
    int refilters = 0;
    // Refiltering runs until the capture thread is done and at least three times, so some rebuilds
    // overlap the storing.
    while (!done.load() || refilters < 3) {
        view_->Refilter();
        ++refilters;
    }
    capture.join();
    view_->RefreshRows();
    EXPECT_EQ(view_->DataSource().GetNumRows(), kPackets) << refilters << " refilters";
    // packetsHeld must match the row count: 3000 packets, counted once each.
    EXPECT_EQ(container_.packetsHeld.load(), kPackets);
}

TEST_F(PacketListViewTest, BookmarksAndTheTimeOriginFollowTheCurrentRow) {
    view_->ApplyColumnLayoutNow(true);
    Feed(0, 0x11);
    Feed(0, 0x22);
    Feed(0, 0x33);
    view_->RefreshRows();
    CPacketGrid* grid = view_->Grid();
    grid->SetGridCursor(0, 0);

    // No bookmark yet: the row stays.
    EXPECT_FALSE(view_->MoveToBookmark(true));
    // MoveToBookmark(true) with no bookmark returns false and leaves the cursor on row 0.
    EXPECT_EQ(grid->GetGridCursorRow(), 0);

    grid->SetGridCursor(2, 0);
    view_->ToggleBookmark();
    grid->SetGridCursor(0, 0);
    EXPECT_TRUE(view_->MoveToBookmark(true));
    EXPECT_EQ(grid->GetGridCursorRow(), 2);
    // Sitting on the only bookmark, a further forward move finds nothing and the cursor stays on
    // row 2.
    EXPECT_FALSE(view_->MoveToBookmark(true));
    EXPECT_EQ(grid->GetGridCursorRow(), 2);
    view_->ToggleBookmark();  // off again
    grid->SetGridCursor(0, 0);
    EXPECT_FALSE(view_->MoveToBookmark(true));

    uint64_t timestamp = 0;
    ASSERT_TRUE(view_->DataSource().GetTimestamp(1, &timestamp));
    grid->SetGridCursor(1, 0);
    // The document's time base becomes row 1's stored timestamp.
    view_->SetRelativeTimeOrigin();
    EXPECT_EQ(doc_->TimeReference().Base(), static_cast<int64_t>(timestamp));

    grid->SetGridCursor(2, 0);
    view_->ToggleBookmark();
    TestApp().ResetRecords();
    // RemoveAllBookmarks posts a job owned by the document rather than clearing the bookmarks at
    // once; they are gone only after RunWorkerJobs.
    view_->RemoveAllBookmarks();
    ASSERT_EQ(TestApp().worker.size(), 1u);
    EXPECT_EQ(TestApp().worker[0].owner, static_cast<CVexaDoc*>(doc_)) << "the document cancels it";
    TestApp().RunWorkerJobs();
    grid->SetGridCursor(0, 0);
    EXPECT_FALSE(view_->MoveToBookmark(true)) << "the job cleared every bookmark";

    // ToggleAutoScroll is checked as a flip from whatever the grid had, not against a fixed start
    // value.
    const bool autoScroll = grid->IsAutoScroll();
    view_->ToggleAutoScroll();
    EXPECT_NE(grid->IsAutoScroll(), autoScroll);
}

TEST_F(PacketListViewTest, FileViewLoadsEveryStoredRecordAndSavesCompressedAsRead) {
    Feed(0, 0x11);
    // The middle packet of the three carries 2 lost packets.
    Feed(2, 0x22);
    Feed(0, 0x33);
    // The directory name carries the process id, so runs at the same time do not share files; the
    // directory is removed at the end.
    const std::filesystem::path dir =
        std::filesystem::path(TestOutputDir()) / ("plview-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    // Each pass writes the live list, plain first and then compressed, and opens the file in a new
    // file document through the file template.
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        const std::filesystem::path path = dir / (compress ? "packed.kpz" : "plain.kpz");
        doc_->saveOptions.compress = compress;
        ASSERT_TRUE(doc_->WritePacketList(path));

        auto* sink = new CFileBufferedSink();
        // The file sink is created with a zero-size buffer and joins the sink list with index 1.
        sink->CreateBuffer(0);
        sink->SetView(&sinks_, 1);
        auto* loaded = dynamic_cast<CFilePacketListDoc*>(TestApp().OpenSinkDocument(sink, path));
        ASSERT_NE(loaded, nullptr);

        auto* view = new CFilePacketListView();
        CPacketViewContainer container;
        view->SetContainer(&container);
        container.listView = view;
        container.SetDataSource(&view->DataSource());
        ASSERT_TRUE(view->CreateInParent(frame_, frame_, loaded));
        loaded->AddViewContainer(&container);
        view->ApplyColumnLayoutNow(true);
        // OnInitialUpdate loads the file's three records into the view's rows.
        view->OnInitialUpdate();
        EXPECT_EQ(view->DataSource().GetNumRows(), 3);

        view->Refilter();
        EXPECT_EQ(view->DataSource().GetNumRows(), 3);
        EXPECT_EQ(Heading(view->DataSource(), 0), "Time  (Length)");
        // A view filter bit that no filter narrows passes every record.
        container.viewFilterBit = TestApp().registry.AllocateBit();
        ASSERT_NE(container.viewFilterBit, 0u);
        view->Refilter();
        EXPECT_EQ(view->DataSource().GetNumRows(), 3);
        TestApp().registry.ReleaseFilter(container.viewSettings, container.viewFilterBit);
        container.viewFilterBit = 0;

        // Saved compressed over its own file, a list read through the
        // mapping still shows its records, and the file holds the same.
        const auto rows = [&] {
            // Only rows that have both bytes and a decode record are kept, each cut to that
            // record's length.
            std::vector<std::vector<uint8_t>> records;
            for (long row = 0; row < view->DataSource().GetNumRows(); ++row) {
                CPacketDecodeInfo* info = nullptr;
                const uint8_t* bytes = view->DataSource().GetRowPacket(row, &info);
                if (bytes && info) records.emplace_back(bytes, bytes + info->recordLength);
            }
            return records;
        };
        const std::vector<std::vector<uint8_t>> before = rows();
        ASSERT_EQ(before.size(), 3u);
        // The loaded list is saved compressed over the file it was read from. Its rows must read
        // the same afterwards, and the file read back must say it is compressed and hold the same
        // records.
        loaded->saveOptions.compress = true;
        ASSERT_TRUE(loaded->WritePacketList(path));
        EXPECT_EQ(rows(), before);
        RecordCollector stored;
        const PacketListReadResult again = CPacketListFileReader().Read(path, stored);
        EXPECT_TRUE(again.Ok()) << again.Message();
        EXPECT_TRUE(again.header.compressed);
        EXPECT_EQ(stored.records, before);

        // Each pass tears down its view in the fixture's order: unregister the container, delete
        // the view, then close the document.
        loaded->RemoveViewContainer(&container);
        delete view;
        TestApp().docManager->CloseDocument(loaded, true);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
