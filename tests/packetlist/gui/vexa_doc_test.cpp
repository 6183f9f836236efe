#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/msgdlg.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "capture/buffer_iterator.h"
#include "capture/device_info.h"
#include "capture/file_buffered_sink.h"
#include "capture/gui/doc_prompt.h"
#include "capture/loaded_packet_maker.h"
#include "capture/ring_buffered_sink.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "packetlist/file_buffer_data_src.h"
#include "packetlist/gui/vexa_list_docs.h"
#include "packetlist/kept_old_bytes_text.h"
#include "packetlist/ring_buffer_data_src.h"
#include "platform/in_place_write.h"
#include "platform/packet_record_header.h"
#include "platform/temporary_file.h"
#include "resources/command_ids.h"
#include "resources/view_hints.h"
#include "tests/cut_in_place_save.h"
#include "tests/file_bytes.h"
#include "tests/packetlist/gui/docs_test_app.h"
#include "tests/packetlist/gui/replayed_source.h"
#include "tests/plain_user.h"
#include "tests/shared_captures.h"

namespace {

// The Packet Sources list: Close hands it the sink, and it deletes it.
class DeletingSinkList : public IF_PacketSinkList {
  public:
    void RemoveSink(CPacketSink* sink) override {
        ++removed;
        delete sink;
    }
    int removed = 0;
};

// A live sink whose attach to the (absent) adapters succeeds or fails as told.
class TestRingSink : public CRingBufferedSink {
  public:
    explicit TestRingSink(bool attaches) : attaches_(attaches) {}
    bool AttachToSources(std::span<CPacketSourceBase* const>, bool) override { return attaches_; }
    bool DetachFromSources(std::span<CPacketSourceBase* const>) override { return true; }

  private:
    bool attaches_;
};

std::vector<uint8_t> EthernetRecord(uint64_t timestamp, uint32_t lost, uint8_t fill) {
    std::vector<uint8_t> record(kPacketRecordHeaderBytes + 60, fill);
    WriteRecordHeader(record.data(), {timestamp, lost, 0});
    return record;
}

class VexaDocTest : public testing::Test {
  protected:
    void SetUp() override {
        TestApp().ResetRecords();
        TestApp().automaticMode = false;
        device_.SetDefaults();
        device_.SetSourceIndex(5);
    }
    void TearDown() override {
        // The packets a test fed are not kept.
        DocPromptOverride discard([](const std::string&, long) { return wxNO; });
        for (wxDocument* doc : open_) {
            if (TestApp().docManager->GetDocuments().Member(doc)) {
                TestApp().docManager->CloseDocument(doc, true);
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // A new live packet list over a ring of 1 MB.
    CPacketListDoc* NewLiveList(bool attaches = true) {
        DocsTestApp& app = TestApp();
        auto* sink = new TestRingSink(attaches);
        EXPECT_TRUE(sink->CreateBuffer(1u << 20));
        sink->SetFilterBit(app.registry.AllocateSinkBit());
        sink->SetEngines({&app.registry, app.manager.get()});
        sink->SetView(&sinks_, 0);
        auto* doc = dynamic_cast<CPacketListDoc*>(app.OpenSinkDocument(sink, ""));
        EXPECT_NE(doc, nullptr);
        if (doc) open_.push_back(doc);
        return doc;
    }

    CFilePacketListDoc* OpenFileList(const std::filesystem::path& path) {
        auto* sink = new CFileBufferedSink();
        sink->CreateBuffer(0);
        sink->SetView(&sinks_, 1);
        auto* doc = dynamic_cast<CFilePacketListDoc*>(TestApp().OpenSinkDocument(sink, path));
        if (doc) {
            open_.push_back(doc);
        } else {
            delete sink;  // the list deletes a sink whose document failed
        }
        return doc;
    }

    // Closes as File > Close does, the packets fed not kept.
    void Close(wxDocument* doc) {
        DocPromptOverride discard([](const std::string&, long) { return wxNO; });
        TestApp().docManager->CloseDocument(doc, true);
    }

    // Hands a packet to the sink as the dispatch does.
    void Feed(CPacketSink& sink, uint32_t lost, uint32_t mask, uint64_t timestamp = 1000) {
        std::vector<uint8_t> record = EthernetRecord(timestamp, lost, 0x11);
        std::unique_ptr<CPacket> packet = maker_.Make(&device_, record);
        ASSERT_TRUE(packet);
        packet->filterMask = mask;
        std::lock_guard guard(CNotificationHub::Lock());
        sink.OnPacket(packet.get());
    }

    std::filesystem::path Dir() {
        if (dir_.empty()) {
            dir_ = std::filesystem::path(TestOutputDir()) /
                   ("docs-" +
                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
        }
        return dir_;
    }

    static bool Enabled(wxDocument& doc, int command) {
        wxUpdateUIEvent event(cmd::WxIdFromCommand(command));
        doc.ProcessEvent(event);
        return event.GetSetEnabled() ? event.GetEnabled() : true;
    }

    static bool HasPosted(uint32_t hint) {
        for (const auto& [posted, object] : TestApp().posted) {
            if (posted == hint) return true;
        }
        return false;
    }

    DeletingSinkList sinks_;
    CLanDeviceInfo device_;
    LoadedPacketMaker maker_{*TestApp().linkFinder};
    std::vector<wxDocument*> open_;
    std::filesystem::path dir_;
};

TEST_F(VexaDocTest, StartAndStopFollowTheSinkAndTheReadOnlyFlag) {
    DocsTestApp& app = TestApp();
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    const uint32_t bit = doc->SinkBit();
    ASSERT_NE(bit, 0u);
    // A new list: the application's time reference, this computer and today.
    EXPECT_EQ(doc->TimeReference().Scale(), app.time.Scale());
    EXPECT_LE(doc->computerName.size(), 15u);
    EXPECT_TRUE(
        wxString(doc->date).Matches("????"
                                    "-??"
                                    "-??"))
        << doc->date;
    EXPECT_EQ(doc->comment, "");

    // Read-only content: nothing starts, and the command shows disabled.
    doc->SetReadOnlyContent(true);
    doc->OnStartCollect();
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_FALSE(Enabled(*doc, doccmd::kStartCollect));
    EXPECT_FALSE(Enabled(*doc, doccmd::kCaptureSettings));
    doc->SetReadOnlyContent(false);

    doc->OnStartCollect();
    EXPECT_TRUE(doc->IsCollecting());
    EXPECT_TRUE(HasPosted(viewhint::kCollectStarted));
    EXPECT_EQ(app.registry.ActiveBits() & bit, bit);
    EXPECT_TRUE(app.tick1->HasActiveSink(&doc->TickSink()));
    EXPECT_FALSE(Enabled(*doc, doccmd::kStartCollect));
    EXPECT_TRUE(Enabled(*doc, doccmd::kStopCollect));
    EXPECT_FALSE(Enabled(*doc, cmd::kFileSave));
    EXPECT_FALSE(Enabled(*doc, doccmd::kEmptyBuffer));

    doc->OnStopCollect();
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_TRUE(HasPosted(viewhint::kCollectStopped));
    EXPECT_EQ(app.registry.ActiveBits() & bit, 0u);
    EXPECT_FALSE(app.tick1->HasActiveSink(&doc->TickSink()));
    EXPECT_TRUE(Enabled(*doc, cmd::kFileSave));
}

TEST_F(VexaDocTest, FailedAttachLeavesTheDocumentIdleWithoutBroadcast) {
    CPacketListDoc* doc = NewLiveList(/*attaches=*/false);
    ASSERT_TRUE(doc);
    doc->OnStartCollect();
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_FALSE(Enabled(*doc, doccmd::kStopCollect));
    EXPECT_TRUE(TestApp().posted.empty());
    EXPECT_EQ(TestApp().registry.ActiveBits() & doc->SinkBit(), 0u);
    EXPECT_FALSE(TestApp().tick1->HasActiveSink(&doc->TickSink()));
}

// A statistics-like document that names its tick source and auto-start rule.
class TickChoiceDoc : public vexaBaseDoc<wxDocument> {
  public:
    int GetTickSource() override { return tickSource; }
    bool AllowsAutoStart() override { return autoStart; }
    int tickSource = 0;
    bool autoStart = true;
};

TEST_F(VexaDocTest, TickSourceChoiceAndAutoStartRules) {
    DocsTestApp& app = TestApp();
    TestRingSink sink(true);
    struct Case {
        int tickSource;
        bool onFixed;
        bool onClock;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}}) {
        TickChoiceDoc doc;
        doc.tickSource = c.tickSource;
        doc.SetPacketSink(&sink);
        doc.OnStartCollect();
        ASSERT_TRUE(doc.IsCollecting()) << c.tickSource;
        EXPECT_EQ(app.tick1->HasActiveSink(&doc.TickSink()), c.onFixed) << c.tickSource;
        EXPECT_EQ(app.tick2->HasActiveSink(&doc.TickSink()), c.onClock) << c.tickSource;
        doc.OnStopCollect();
        EXPECT_FALSE(app.tick1->HasActiveSink(&doc.TickSink()));
        EXPECT_FALSE(app.tick2->HasActiveSink(&doc.TickSink()));
    }

    // Auto start needs a view to route through; without AllowsAutoStart it
    // does nothing even then.
    TickChoiceDoc idle;
    idle.SetPacketSink(&sink);
    idle.OnAutoStart();
    EXPECT_FALSE(idle.IsCollecting());
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    doc->OnAutoStart();
    EXPECT_TRUE(doc->IsCollecting());
    app.ResetRecords();
    doc->OnAutoStart();  // already collecting: nothing
    EXPECT_TRUE(app.posted.empty());
    doc->OnStopCollect();
}

TEST_F(VexaDocTest, ClosingACollectingListStopsWithoutBroadcastAndFreesItsBits) {
    DocsTestApp& app = TestApp();
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    const uint32_t sinkBit = doc->SinkBit();
    CPacketViewContainer first;
    CPacketViewContainer second;
    first.viewFilterBit = app.registry.AllocateBit();
    second.viewFilterBit = app.registry.AllocateBit();
    ASSERT_NE(first.viewFilterBit, 0u);
    ASSERT_NE(second.viewFilterBit, 0u);
    doc->AddViewContainer(&first);
    doc->AddViewContainer(&second);
    doc->OnStartCollect();
    ASSERT_TRUE(doc->IsCollecting());
    app.ResetRecords();

    Close(doc);
    EXPECT_FALSE(HasPosted(viewhint::kCollectStopped));
    EXPECT_EQ(sinks_.removed, 1);
    EXPECT_EQ(app.registry.AllocatedBits() & (sinkBit | first.viewFilterBit | second.viewFilterBit),
              0u);
    EXPECT_EQ(app.registry.ActiveBits() & sinkBit, 0u);
    EXPECT_EQ(first.document, nullptr);
    EXPECT_EQ(second.document, nullptr);
}

TEST_F(VexaDocTest, AutomaticModeClosesAModifiedListWithoutAsking) {
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    doc->Modify(true);
    TestApp().automaticMode = true;
    EXPECT_TRUE(doc->OnSaveModified());
    Close(doc);
    EXPECT_FALSE(TestApp().docManager->GetDocuments().Member(doc));
}

TEST_F(VexaDocTest, PacketsReachViewsByFilterBitAndLossesReachEveryView) {
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    CRingBufferDataSrc unfiltered, passing, rejecting;
    CPacketViewContainer all, pass, reject;
    all.SetDataSource(&unfiltered);
    pass.SetDataSource(&passing);
    reject.SetDataSource(&rejecting);
    pass.viewFilterBit = 0x10;
    reject.viewFilterBit = 0x20;
    for (CPacketViewContainer* c : {&all, &pass, &reject}) doc->AddViewContainer(c);

    // Three lost before a packet that only the unfiltered view shows: its row
    // takes them, the filtered views keep them for their next row.
    Feed(*doc->GetPacketSink(), 3, 0x80000000);
    EXPECT_EQ(unfiltered.PendingLost(5), 0u);
    EXPECT_EQ(passing.PendingLost(5), 3u);
    EXPECT_EQ(rejecting.PendingLost(5), 3u);
    EXPECT_EQ(unfiltered.ChangedSourceBits(), 0u);
    EXPECT_EQ(rejecting.ChangedSourceBits(), 1u << 5);
    Feed(*doc->GetPacketSink(), 0, 0x80000010);
    EXPECT_EQ(passing.PendingLost(5), 0u);
    EXPECT_EQ(rejecting.PendingLost(5), 3u);
    for (CRingBufferDataSrc* rows : {&unfiltered, &passing, &rejecting}) rows->Refresh();
    EXPECT_EQ(unfiltered.GetNumRows(), 2);
    EXPECT_EQ(passing.GetNumRows(), 1);
    EXPECT_EQ(rejecting.GetNumRows(), 0);

    // Stopping forgets the losses not yet shown.
    doc->OnStartCollect();
    doc->OnStopCollect();
    EXPECT_EQ(rejecting.PendingLost(5), 0u);
    EXPECT_EQ(rejecting.ChangedSourceBits(), 0u);
    for (CPacketViewContainer* c : {&all, &pass, &reject}) doc->RemoveViewContainer(c);
}

TEST_F(VexaDocTest, TimeOriginIsKeptAcrossRestarts) {
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    CRingBufferDataSrc rows;
    CPacketViewContainer container;
    container.SetDataSource(&rows);
    doc->AddViewContainer(&container);

    doc->OnStartCollect();
    const int64_t firstOrigin = doc->TimeReference().Base();
    EXPECT_NE(firstOrigin, 0);
    EXPECT_EQ(rows.TimeReference().Base(), firstOrigin);
    doc->OnStopCollect();

    doc->SetTimeOrigin(123456);
    EXPECT_EQ(rows.TimeReference().Base(), 123456);
    for (int run = 0; run < 2; ++run) {
        doc->OnStartCollect();
        doc->OnStopCollect();
        EXPECT_EQ(doc->TimeReference().Base(), 123456);
    }
    doc->RemoveViewContainer(&container);
}

TEST_F(VexaDocTest, EmptyBufferAnsweredNoKeepsEverythingYesEmptiesEveryView) {
    DocsTestApp& app = TestApp();
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    CRingBufferDataSrc first, second;
    CPacketViewContainer a, b;
    a.SetDataSource(&first);
    b.SetDataSource(&second);
    doc->AddViewContainer(&a);
    doc->AddViewContainer(&b);
    for (int i = 0; i < 4; ++i) Feed(*doc->GetPacketSink(), 0, 0x80000000, 1000 + i);
    first.Refresh();
    ASSERT_EQ(first.GetNumRows(), 4);

    std::vector<std::string> asked;
    int answer = wxNO;
    DocPromptOverride prompt([&](const std::string& text, long) {
        asked.push_back(text);
        return answer;
    });
    doc->OnEmptyBuffer();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Are you sure, you want to delete all packets?");
    first.Refresh();
    EXPECT_EQ(first.GetNumRows(), 4);
    EXPECT_TRUE(app.broadcasts.empty());

    answer = wxYES;
    doc->OnEmptyBuffer();
    for (CRingBufferDataSrc* rows : {&first, &second}) {
        rows->Refresh();
        EXPECT_EQ(rows->GetNumRows(), 0);
    }
    std::unique_ptr<CBufferIterator> packets(doc->CreatePacketIterator());
    void* cookie = nullptr;
    EXPECT_EQ(packets->Next(&cookie), nullptr);
    EXPECT_EQ(app.broadcasts, std::vector<uint32_t>{viewhint::kBufferEmptied});
    doc->RemoveViewContainer(&a);
    doc->RemoveViewContainer(&b);
}

TEST_F(VexaDocTest, SaveAsProposesTheTitleUpToTheFirstSpecialCharacter) {
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    const struct {
        const char* title;
        const char* proposed;
    } cases[] = {
        {"Capture#2", "Capture.kpz"}, {"Lab 3", "Lab.kpz"}, {"a%b;c", "a.kpz"},
        {"plain", "plain.kpz"},       {"#1", ".kpz"},
    };
    for (const auto& c : cases) {
        doc->SetTitle(c.title);
        EXPECT_EQ(doc->ProposedSaveName(true), c.proposed) << c.title;
    }
    EXPECT_EQ(doc->ProposedSaveName(false), "");
}

TEST_F(VexaDocTest, WorkerJobsArePostedWithTheDocumentAndRunOverTheStoredRecords) {
    DocsTestApp& app = TestApp();
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    for (int i = 0; i < 3; ++i) Feed(*doc->GetPacketSink(), 0, 0x80000000, 2000 + i);
    doc->PostResetPacketTypes();
    doc->PostClearPacketFlags(1);
    doc->PostReapplyViewColumns(nullptr);
    ASSERT_EQ(app.worker.size(), 3u);
    for (const auto& post : app.worker) EXPECT_EQ(post.owner, static_cast<CVexaDoc*>(doc));

    std::unique_ptr<CCookieIterator> records(doc->GetPacketSink()->CreateCookieIterator());
    while (CPacketDecodeInfo* info = records->Next()) info->SetFlags(info->Flags() | 0x5);
    app.RunWorkerJobs();
    records->Reset();
    int seen = 0;
    while (CPacketDecodeInfo* info = records->Next()) {
        EXPECT_EQ(info->Flags() & 0x5, 0x4u);
        ++seen;
    }
    EXPECT_EQ(seen, 3);
}

// Every stored record of two documents, with its flags and adapter medium.
struct StoredRecord {
    std::vector<uint8_t> bytes;
    uint32_t flags;
    std::string medium;
    bool operator==(const StoredRecord&) const = default;
};

std::vector<StoredRecord> Records(CVexaDoc& doc) {
    std::vector<StoredRecord> records;
    std::unique_ptr<CBufferIterator> packets(doc.CreatePacketIterator());
    if (!packets) return records;
    void* cookie = nullptr;
    while (const uint8_t* record = packets->Next(&cookie)) {
        const auto* info = static_cast<const CPacketDecodeInfo*>(cookie);
        const CDeviceInfo* device = info->GetDeviceInfo();
        records.push_back({{record, record + info->recordLength},
                           info->Flags() & kStoredPacketFlags,
                           device ? device->mediumName : ""});
    }
    return records;
}

TEST_F(VexaDocTest, ReplayedListSavedPlainAndCompressedOpensWithTheSameRecords) {
    ASSERT_TRUE(SharedCapturesPresent());
    CPacketListDoc* live = NewLiveList();
    ASSERT_TRUE(live);
    live->comment = "round trip";
    live->OnStartCollect();
    ASSERT_TRUE(live->IsCollecting());
    // Built here so that its packet source outlives the list: the stored
    // records keep referring to it.
    ReplayedSource replay("pim-packet-assortment.pcap");
    ASSERT_TRUE(replay.Started());
    ASSERT_TRUE(replay.Source().Subscribe(live->GetPacketSink()));
    const bool ended = replay.WaitForEnd();
    replay.Source().Unsubscribe(live->GetPacketSink());
    live->OnStopCollect();
    ASSERT_TRUE(ended);

    // A bookmark on the second record travels with it.
    {
        std::unique_ptr<CCookieIterator> records(live->GetPacketSink()->CreateCookieIterator());
        records->Next();
        CPacketDecodeInfo* second = records->Next();
        ASSERT_TRUE(second);
        second->SetFlags(second->Flags() | 1);
    }
    const std::vector<StoredRecord> saved = Records(*live);
    ASSERT_EQ(saved.size(), replay.File().FrameCount());
    ASSERT_GT(saved.size(), 2u);
    EXPECT_EQ(saved[1].flags & 1, 1u);

    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        const std::filesystem::path path = Dir() / (compress ? "packed.kpz" : "plain.kpz");
        live->saveOptions.compress = compress;
        ASSERT_TRUE(live->WritePacketList(path));
        CFilePacketListDoc* loaded = OpenFileList(path);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->HasReadOnlyContent());
        EXPECT_EQ(loaded->MappedFile().HasMapping(), !compress);
        EXPECT_EQ(loaded->saveOptions.compress, compress);
        EXPECT_EQ(loaded->comment, "round trip");
        EXPECT_EQ(loaded->TimeReference().Base(), live->TimeReference().Base());
        EXPECT_EQ(Records(*loaded), saved);

        // A loaded list saves again, record for record.
        const std::filesystem::path again = Dir() / "again.kpz";
        loaded->saveOptions.compress = false;
        ASSERT_TRUE(loaded->WritePacketList(again));
        CFilePacketListDoc* reloaded = OpenFileList(again);
        ASSERT_TRUE(reloaded);
        EXPECT_EQ(Records(*reloaded), saved);
        Close(reloaded);
        Close(loaded);
    }
    Close(live);  // its records refer to the source, which goes next
}

TEST_F(VexaDocTest, FailedSaveLeavesTheOldFileAndFailedOpenLeavesTheSink) {
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    Feed(*doc->GetPacketSink(), 0, 0x80000000);
    // A record whose adapter is unknown cannot be stored.
    {
        std::vector<uint8_t> record = EthernetRecord(5000, 0, 0x22);
        CLanPacket* orphan = CLanPacket::Create(record.data(), record.size(), nullptr);
        ASSERT_TRUE(orphan);
        std::lock_guard guard(CNotificationHub::Lock());
        doc->GetPacketSink()->OnPacket(orphan);
        delete orphan;
    }
    const std::filesystem::path path = Dir() / "old.kpz";
    { std::ofstream(path, std::ios::binary) << "old bytes"; }
    std::vector<std::string> messages;
    DocPromptOverride prompt([&](const std::string& text, long) {
        messages.push_back(text);
        return wxOK;
    });
    EXPECT_FALSE(doc->WritePacketList(path));
    EXPECT_EQ(messages.size(), 1u);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old bytes");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir()), {}), 1);

    // Opening that file fails with the reader's message; the sink stays with
    // its list and no document is left.
    const size_t documents = TestApp().docManager->GetDocuments().size();
    EXPECT_EQ(OpenFileList(path), nullptr);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], PacketListReadErrorText(PacketListError::NotPacketListFile, path, 0));
    EXPECT_EQ(TestApp().docManager->GetDocuments().size(), documents);

    // An empty file is told as what it is, with its name.
    const std::filesystem::path empty = Dir() / "empty.kpz";
    { std::ofstream(empty, std::ios::binary); }
    EXPECT_EQ(OpenFileList(empty), nullptr);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2],
              "Failed to read the file.\n\"" + empty.string() + "\": The file is empty.");
}

}  // namespace

namespace {

// The list view of a frame, as far as the document reaches into it.
class LinkedListView : public wxView, public IF_PacketListViewLink {
  public:
    void OnDraw(wxDC*) override {}
    void CopyColumnsFromSink(const omDir&) override { calls.push_back("from sink"); }
    void CopyColumnsToSink(omDir&) override { calls.push_back("to sink"); }
    void ApplyColumnLayout() override { calls.push_back("apply"); }
    void Refilter() override { calls.push_back("refilter"); }
    void Repaint() override { calls.push_back("repaint"); }
    std::vector<std::string> calls;
};

TEST_F(VexaDocTest, ViewFilterGivenBackWhileCollectingRefiltersAtOnce) {
    DocsTestApp& app = TestApp();
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    LinkedListView filteredView, plainView;
    CRingBufferDataSrc filteredRows, plainRows;
    CPacketViewContainer filtered, plain;
    filtered.listView = &filteredView;
    plain.listView = &plainView;
    filtered.SetDataSource(&filteredRows);
    plain.SetDataSource(&plainRows);
    filtered.viewFilterBit = app.registry.AllocateBit();
    ASSERT_NE(filtered.viewFilterBit, 0u);
    doc->AddViewContainer(&filtered);
    doc->AddViewContainer(&plain);

    doc->OnStartCollect();
    const uint32_t bit = filtered.viewFilterBit;
    doc->ReleaseViewFilter(filtered, true);
    EXPECT_EQ(filtered.viewFilterBit, 0u);
    EXPECT_EQ(app.registry.AllocatedBits() & bit, 0u);
    EXPECT_EQ(filteredView.calls, std::vector<std::string>{"refilter"});
    EXPECT_TRUE(plainView.calls.empty());
    doc->OnStopCollect();
    EXPECT_EQ(filteredView.calls, (std::vector<std::string>{"refilter", "repaint"}));
    EXPECT_EQ(plainView.calls, std::vector<std::string>{"repaint"});

    // Column layouts: all views from the sink, or one view into the sink.
    filteredView.calls.clear();
    plainView.calls.clear();
    doc->ReapplyViewColumns(nullptr);
    EXPECT_EQ(filteredView.calls, (std::vector<std::string>{"from sink", "apply"}));
    EXPECT_EQ(plainView.calls, (std::vector<std::string>{"from sink", "apply"}));
    plainView.calls.clear();
    doc->ReapplyViewColumns(&filteredView);
    EXPECT_EQ(plainView.calls, std::vector<std::string>{});
    EXPECT_EQ(filteredView.calls.back(), "apply");
    doc->RemoveViewContainer(&filtered);
    doc->RemoveViewContainer(&plain);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

TEST_F(VexaDocTest, OlderPacketFileIsImportedButNotReadOnly) {
    std::vector<uint8_t> file(kLegacyHeaderBytes, 0);
    std::memcpy(file.data(), kLegacyPacketFileMagic, sizeof kLegacyPacketFileMagic);
    file[kLegacyVersionOffset] = 1;
    const uint64_t fileTime = 132'000'000'000'000'000ull + 1'234'567;
    for (int i = 0; i < 2; ++i) {
        PutU32(file, 12 + 60);
        PutU32(file, 0);
        PutU32(file, 0);
        for (int b = 0; b < 8; ++b)
            file.push_back(static_cast<uint8_t>((fileTime + i * 10) >> (8 * b)));
        file.insert(file.end(), 60, 0x33);
    }
    const std::filesystem::path path = Dir() / "older.pkt";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }
    CFilePacketListDoc* doc = OpenFileList(path);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->HasReadOnlyContent());
    EXPECT_FALSE(doc->MappedFile().HasMapping());
    const std::vector<StoredRecord> records = Records(*doc);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].bytes.size(), kPacketRecordHeaderBytes + 60);
    EXPECT_EQ(ReadRecordHeader(records[1].bytes.data()).timestamp -
                  ReadRecordHeader(records[0].bytes.data()).timestamp,
              1u);
}

}  // namespace

namespace {

TEST_F(VexaDocTest, EmptySubsetsSaveAsTheEndMarkAloneAndOpenAsEmptyReadOnlyLists) {
    CPacketListDoc* empty = NewLiveList();
    CPacketListDoc* full = NewLiveList();
    ASSERT_TRUE(empty && full);
    Feed(*full->GetPacketSink(), 0, 0x80000000);
    // Filtered and selected packets come from the active packet-list frame;
    // without one nothing is chosen.
    const struct {
        CPacketListDoc* doc;
        uint32_t mode;
    } cases[] = {
        {empty, PacketListSaveOptions::kAll},
        {full, PacketListSaveOptions::kFiltered},
        {full, PacketListSaveOptions::kSelected},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        c.doc->saveOptions.mode = c.mode;
        const std::filesystem::path path = Dir() / ("empty" + std::to_string(n++) + ".kpz");
        ASSERT_TRUE(c.doc->WritePacketList(path));
        CFilePacketListDoc* loaded = OpenFileList(path);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->HasReadOnlyContent());
        EXPECT_TRUE(Records(*loaded).empty());
        Close(loaded);
    }
    full->saveOptions.mode = PacketListSaveOptions::kAll;
}

// A save cut short by a crash left its temporary file beside the target; the
// next save there removes it, but not one another save still writes.
TEST_F(VexaDocTest, SavingRemovesTemporaryFilesACrashedSaveLeft) {
    CPacketListDoc* doc = NewLiveList();
    ASSERT_TRUE(doc);
    Feed(*doc->GetPacketSink(), 0, 0x80000000);
    const std::filesystem::path target = Dir() / "list.kpz";
    const std::filesystem::path stale = Dir() / "list.kpz.~vexaAbC123";
    std::ofstream(stale, std::ios::binary) << "half a list";
    platform::TemporaryFile writing;
    ASSERT_TRUE(writing.Create(Dir() / "other.kpz"));
    ASSERT_TRUE(doc->WritePacketList(target));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(writing.Path()));
    EXPECT_TRUE(std::filesystem::exists(target));
}

// Bookmarks are saved with a list: removing them from a list opened from a
// file makes it modified, and its close asks whether to save; removing none
// changes nothing.
TEST_F(VexaDocTest, RemovedBookmarksMakeAListOpenedFromAFileModified) {
    CPacketListDoc* live = NewLiveList();
    ASSERT_TRUE(live);
    for (uint64_t i = 0; i < 3; ++i) Feed(*live->GetPacketSink(), 0, 0x80000000, 1000 + i);
    const std::filesystem::path plain = Dir() / "plain.kpz";
    ASSERT_TRUE(live->WritePacketList(plain));
    {
        std::unique_ptr<CCookieIterator> records(live->GetPacketSink()->CreateCookieIterator());
        CPacketDecodeInfo* first = records->Next();
        ASSERT_TRUE(first);
        first->SetFlags(first->Flags() | 1);
    }
    const std::filesystem::path marked = Dir() / "marked.kpz";
    ASSERT_TRUE(live->WritePacketList(marked));

    for (const auto& [path, bookmarked] : {std::pair{plain, false}, std::pair{marked, true}}) {
        SCOPED_TRACE(path.filename().string());
        CFilePacketListDoc* doc = OpenFileList(path);
        ASSERT_TRUE(doc);
        EXPECT_FALSE(doc->IsModified());
        doc->ClearPacketFlags(1);
        EXPECT_EQ(doc->IsModified(), bookmarked);
        std::vector<std::string> asked;
        DocPromptOverride prompt([&](const std::string& text, long) {
            asked.push_back(text);
            return wxNO;
        });
        ASSERT_TRUE(TestApp().docManager->CloseDocument(doc, false));
        EXPECT_EQ(asked.size(), bookmarked ? 1u : 0u);
    }
}

}  // namespace

namespace {

// A plain list of five records saved to a file: the file and its records.
// Every record after the first refers to its adapter by a 2-byte index, so
// from the end the file is: records of 2 + 4 + 4 + 76 bytes, then the
// 12-byte end mark.
constexpr uint64_t kLaterRecordBytes = 2 + 4 + 4 + kPacketRecordHeaderBytes + 60;
constexpr uint64_t kEndMarkBytes = 12;

class DamagedListFileTest : public VexaDocTest {
  protected:
    std::filesystem::path SavedList(const std::string& name) {
        CPacketListDoc* live = NewLiveList();
        EXPECT_TRUE(live);
        if (!live) return {};
        for (uint64_t i = 0; i < 5; ++i) Feed(*live->GetPacketSink(), 0, 0x80000000, 1000 + i);
        const std::filesystem::path path = Dir() / name;
        EXPECT_TRUE(live->WritePacketList(path));
        saved_ = Records(*live);
        EXPECT_EQ(saved_.size(), 5u);
        return path;
    }
    // The start of record `index` (1 to 4) from the file's end.
    static uint64_t RecordStart(uint64_t fileSize, uint64_t index) {
        return fileSize - kEndMarkBytes - (5 - index) * kLaterRecordBytes;
    }
    // Cuts the file 20 bytes into record `index` (1 to 4).
    static void CutInsideRecord(const std::filesystem::path& path, uint64_t index) {
        std::filesystem::resize_file(path,
                                     RecordStart(std::filesystem::file_size(path), index) + 20);
    }
    // Opens the file with the messages it gives collected in messages_ (the
    // earlier ones forgotten).
    CFilePacketListDoc* OpenDamaged(const std::filesystem::path& path) {
        messages_.clear();
        return OpenFileList(path);
    }
    std::vector<StoredRecord> First(size_t n) const {
        return {saved_.begin(), saved_.begin() + static_cast<long>(n)};
    }

    std::vector<StoredRecord> saved_;
    // Every message box of the test, answered OK.
    std::vector<std::string> messages_;
    DocPromptOverride prompt_{[this](const std::string& text, long) {
        messages_.push_back(text);
        return wxOK;
    }};
};

// A file damaged after whole records opens them, read-only, and the one
// message says what broke and after which packet; a file damaged before any
// record is refused with the reader's message.
TEST_F(DamagedListFileTest, OpensThePacketsBeforeTheDamageAndSaysWhereTheFileBreaks) {
    // A record of the list is 76 bytes long.
    const struct {
        const char* name;
        int cutInto;   // cut the file inside this record (-1: keep the size)
        int lengthOf;  // give this record another length (-1: none)
        uint32_t length;
        size_t opened;  // records opened; 0: the open fails
        PacketListError error;
    } cases[] = {
        {"cut in the last record", 4, -1, 0, 4, PacketListError::Truncated},
        {"cut in the second record", 1, -1, 0, 1, PacketListError::Truncated},
        // The second record is followed by damage: its length is not trusted.
        {"impossible length of the third", -1, 2, 0xFFFFFFFF, 1, PacketListError::BadRecordLength},
        // The length runs into the next head, or into the end mark.
        {"length of the third 1 too large", -1, 2, 77, 2, PacketListError::BytesAfterEnd},
        {"length of the third 7 too large", -1, 2, 83, 2, PacketListError::BytesAfterEnd},
        {"length of the last 1 too large", -1, 4, 77, 4, PacketListError::Truncated},
        {"length of the last 7 too large", -1, 4, 83, 4, PacketListError::Truncated},
        {"cut in the first record", 0, -1, 0, 0, PacketListError::Truncated},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = SavedList("damaged" + std::to_string(n++) + ".kpz");
        const uint64_t size = std::filesystem::file_size(path);
        if (c.cutInto > 0) {
            CutInsideRecord(path, c.cutInto);
        } else if (c.cutInto == 0) {
            std::filesystem::resize_file(path, RecordStart(size, 1) - 20);
        }
        if (c.lengthOf > 0) {
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(static_cast<std::streamoff>(RecordStart(size, c.lengthOf) + 2 + 4));
            file.write(reinterpret_cast<const char*>(&c.length), sizeof c.length);
        }
        CFilePacketListDoc* doc = OpenDamaged(path);
        ASSERT_EQ(messages_.size(), 1u);
        if (c.opened == 0) {
            EXPECT_EQ(doc, nullptr);
            EXPECT_EQ(messages_[0], PacketListReadErrorText(c.error, path, 0));
            continue;
        }
        ASSERT_TRUE(doc);
        EXPECT_EQ(messages_[0], PacketListDamageText(c.error, path, c.opened));
        EXPECT_TRUE(doc->HasReadOnlyContent());
        EXPECT_EQ(Records(*doc), First(c.opened));
        Close(doc);
    }
    EXPECT_EQ(PacketListDamageText(PacketListError::Truncated, "/lists/day.kpz", 4),
              "\"/lists/day.kpz\": The file is cut short.\nThe file breaks after packet 4; the 4 "
              "packets before the break were opened.");
}

// A list opened from a damaged file never replaces that file, under its own
// name or through a link to it, so the packets after the damage stay for
// tools that can recover them; another name takes the list.
TEST_F(DamagedListFileTest, AListOpenedFromADamagedFileIsNotSavedOverIt) {
    const std::filesystem::path path = SavedList("damaged.kpz");
    CutInsideRecord(path, 3);
    const std::filesystem::path link = Dir() / "link.kpz";
    std::filesystem::create_hard_link(path, link);
    const auto bytesOf = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string damagedBytes = bytesOf(path);
    CFilePacketListDoc* doc = OpenDamaged(path);
    ASSERT_TRUE(doc);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(Enabled(*doc, cmd::kFileSave));
    EXPECT_TRUE(Enabled(*doc, cmd::kFileSaveAs));

    for (const std::filesystem::path& target : {path, link}) {
        SCOPED_TRACE(target.filename().string());
        EXPECT_FALSE(doc->WritePacketList(target));
        ASSERT_EQ(messages_.size(), 2u);
        EXPECT_NE(messages_[1].find("damaged.kpz, which is damaged"), std::string::npos)
            << messages_[1];
        messages_.pop_back();
        EXPECT_EQ(bytesOf(path), damagedBytes);
    }
    const std::filesystem::path copy = Dir() / "copy.kpz";
    ASSERT_TRUE(doc->WritePacketList(copy));
    EXPECT_EQ(messages_.size(), 1u);
    CFilePacketListDoc* saved = OpenFileList(copy);
    ASSERT_TRUE(saved);
    EXPECT_EQ(Records(*saved), First(3));
    EXPECT_TRUE(Enabled(*saved, cmd::kFileSave)) << "a whole file saves over itself";
    Close(saved);
    Close(doc);
}

// Another program cuts the file of an open plain list short: the rows whose
// bytes are left stay readable, the others are refused, nothing faults, and
// the user is told once; a save of the whole list fails with that reason.
TEST_F(DamagedListFileTest, AFileCutShortWhileOpenKeepsTheRowsItStillHolds) {
    const std::filesystem::path path = SavedList("shrinking.kpz");
    std::vector<std::string> messages;
    DocPromptOverride prompt([&](const std::string& text, long) {
        messages.push_back(text);
        return wxOK;
    });
    CFilePacketListDoc* doc = OpenFileList(path);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->MappedFile().HasMapping());
    CFileBufferDataSrc rows;
    ASSERT_TRUE(rows.ShareMapping(doc->MappedFile()));
    std::unique_ptr<CBufferInternalIterator> blocks(doc->GetPacketSink()->CreateInternalIterator());
    ASSERT_TRUE(blocks && rows.LoadFromIterator(*blocks));
    ASSERT_EQ(rows.GetNumRows(), 5);

    std::filesystem::resize_file(path, RecordStart(std::filesystem::file_size(path), 3) + 30);
    EXPECT_EQ(Records(*doc), First(3)) << "the walk ends at the first record gone";
    CPacketDecodeInfo* info = nullptr;
    for (long row = 0; row < 3; ++row) {
        const uint8_t* bytes = rows.GetRowPacket(row, &info);
        ASSERT_TRUE(bytes) << row;
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + info->recordLength), saved_[row].bytes);
    }
    EXPECT_EQ(rows.GetRowPacket(3, &info), nullptr);
    EXPECT_EQ(rows.PrepareDecodeRequest(4), nullptr);
    EXPECT_TRUE(rows.RecordBytesLost());
    PacketDecodeRequest* request = rows.PrepareDecodeRequest(1);
    ASSERT_TRUE(request) << "a row before the cut still decodes";
    request->Release();
    EXPECT_TRUE(messages.empty());

    doc->ReportRecordBytesLost();
    doc->ReportRecordBytesLost();
    ASSERT_EQ(messages.size(), 1u) << "told once";
    EXPECT_NE(messages[0].find("shrinking.kpz was changed by another program"), std::string::npos)
        << messages[0];

    const std::filesystem::path copy = Dir() / "copy.kpz";
    EXPECT_FALSE(doc->WritePacketList(copy));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind("Failed to save the file.\nThe file shrinking.kpz was changed", 0),
              0u)
        << messages[1];
    EXPECT_FALSE(std::filesystem::exists(copy));
    rows.Clear();
    Close(doc);
}

// Another program rewrites the file of an open plain list in place: a record
// cut out of its middle and the rest moved up. Rows whose stored header no
// longer matches are unreadable, never shown with another record's bytes,
// and the user is told as for a cut file.
TEST_F(DamagedListFileTest, ARecordRewrittenInPlaceIsNotShownAsAnother) {
    const std::filesystem::path path = SavedList("rewritten.kpz");
    std::vector<std::string> messages;
    DocPromptOverride prompt([&](const std::string& text, long) {
        messages.push_back(text);
        return wxOK;
    });
    CFilePacketListDoc* doc = OpenFileList(path);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->MappedFile().HasMapping());
    CFileBufferDataSrc rows;
    ASSERT_TRUE(rows.ShareMapping(doc->MappedFile()));
    std::unique_ptr<CBufferInternalIterator> blocks(doc->GetPacketSink()->CreateInternalIterator());
    ASSERT_TRUE(blocks && rows.LoadFromIterator(*blocks));
    ASSERT_EQ(rows.GetNumRows(), 5);

    {
        const uint64_t size = std::filesystem::file_size(path);
        const uint64_t cut = RecordStart(size, 2);
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        std::string rest(size - cut - kLaterRecordBytes, '\0');
        file.seekg(static_cast<std::streamoff>(cut + kLaterRecordBytes));
        file.read(rest.data(), static_cast<std::streamsize>(rest.size()));
        file.seekp(static_cast<std::streamoff>(cut));
        file.write(rest.data(), static_cast<std::streamsize>(rest.size()));
        file.close();
        std::filesystem::resize_file(path, size - kLaterRecordBytes);
    }
    CPacketDecodeInfo* info = nullptr;
    for (long row = 0; row < 2; ++row) {
        const uint8_t* bytes = rows.GetRowPacket(row, &info);
        ASSERT_TRUE(bytes) << row;
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + info->recordLength), saved_[row].bytes);
    }
    // Rows 2 and 3 lie where the file now holds records 3 and 4.
    for (long row = 2; row < 4; ++row) {
        EXPECT_EQ(rows.GetRowPacket(row, &info), nullptr) << row;
        EXPECT_EQ(rows.PrepareDecodeRequest(row), nullptr) << row;
    }
    EXPECT_TRUE(rows.RecordBytesLost());
    EXPECT_EQ(Records(*doc), First(2)) << "a save's walk ends at the first changed record";

    const std::filesystem::path copy = Dir() / "copy.kpz";
    EXPECT_FALSE(doc->WritePacketList(copy));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Failed to save the file.\nThe file rewritten.kpz was changed by "
                                "another program while it was open.",
                                0),
              0u)
        << messages[0];
    EXPECT_FALSE(std::filesystem::exists(copy));
    rows.Clear();
    Close(doc);
}

// A save into a list of another user's that has a second link is written
// into it; killed half way, the next opening puts the old bytes back before
// it reads the list, and says so as vexa-dump says it.
TEST_F(DamagedListFileTest, OpeningAListWhoseSaveWasCutPutsItsOldBytesBackAndSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root writes another user's list in place";
    const std::filesystem::path path = SavedList("cut.kpz");
    ASSERT_EQ(::link(path.c_str(), (Dir() / "cut link.kpz").c_str()), 0);
    ASSERT_EQ(::chown(path.c_str(), 54322, 54322), 0);
    const std::string old = FileBytes(path);
    const std::string made(old.size() / 2, 'n');
    ASSERT_TRUE(CutInPlaceSave(path, made));
    ASSERT_NE(FileBytes(path), old);

    CFilePacketListDoc* doc = OpenDamaged(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(messages_, std::vector<std::string>{OldBytesPutBackText(path)});
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(Records(*doc), saved_);
    Close(doc);
}

// Acts as `user` on the calling thread only: the raw system calls change one
// thread's credentials (the C library's wrappers change every thread's).
// Root again at the end of the scope.
class ThreadActingAs {
  public:
    explicit ThreadActingAs(const PlainUser& user) {
        const gid_t groups[] = {user.Gid()};
        acting_ = ::syscall(SYS_setgroups, 1, groups) == 0 &&
                  ::syscall(SYS_setresgid, -1, user.Gid(), -1) == 0 &&
                  ::syscall(SYS_setresuid, -1, user.Uid(), -1) == 0;
    }
    ~ThreadActingAs() {
        const gid_t groups[] = {0};
        ::syscall(SYS_setresuid, -1, 0, -1);
        ::syscall(SYS_setresgid, -1, 0, -1);
        ::syscall(SYS_setgroups, 1, groups);
    }
    bool Acting() const { return acting_; }

  private:
    bool acting_ = false;
};

// Two lists open from one file of root's in a folder of root's that a user
// may write; one of them, saved there by the user, writes the file in place
// (the user cannot give a new file root's ownership). Both read on from the
// bytes they showed: the same records, no row read from the new bytes, no
// word of another program; the file holds the new list.
TEST_F(DamagedListFileTest, ListsOfAFileSavedInPlaceByOneOfThemReadOnFromTheBytesTheyShowed) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    std::string shared = (std::filesystem::temp_directory_path() / "vexa-two-docs-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(shared.data()));
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::filesystem::path path = std::filesystem::path(shared) / "list.kpz";
    std::filesystem::copy_file(SavedList("original.kpz"), path);
    ASSERT_EQ(::chown(path.c_str(), 0, user.Gid()), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);

    CFilePacketListDoc* saving = OpenFileList(path);
    CFilePacketListDoc* other = OpenFileList(path);
    ASSERT_TRUE(saving && other);
    ASSERT_TRUE(other->MappedFile().HasMapping());
    CFileBufferDataSrc rows;
    ASSERT_TRUE(rows.ShareMapping(other->MappedFile()));
    std::unique_ptr<CBufferInternalIterator> blocks(
        other->GetPacketSink()->CreateInternalIterator());
    ASSERT_TRUE(blocks && rows.LoadFromIterator(*blocks));
    ASSERT_EQ(rows.GetNumRows(), 5);

    // A longer note moves every record of the file.
    saving->comment = "a note long enough to move every record of the file";
    // The user's data folder, where the save keeps the record of its write.
    const std::filesystem::path data = std::filesystem::path(shared) / "data";
    std::filesystem::create_directories(data);
    ASSERT_EQ(::chown(data.c_str(), user.Uid(), user.Gid()), 0);
    const std::string rootsData = ::getenv("XDG_DATA_HOME") ? ::getenv("XDG_DATA_HOME") : "";
    ASSERT_EQ(::setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    {
        const ThreadActingAs acting(user);
        ASSERT_TRUE(acting.Acting());
        EXPECT_TRUE(saving->WritePacketList(path));
    }
    ::setenv("XDG_DATA_HOME", rootsData.c_str(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "written in place";

    EXPECT_EQ(Records(*saving), saved_);
    EXPECT_EQ(Records(*other), saved_);
    CPacketDecodeInfo* record = nullptr;
    for (long row = 0; row < 5; ++row) {
        const uint8_t* bytes = rows.GetRowPacket(row, &record);
        ASSERT_TRUE(bytes) << row;
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + record->recordLength), saved_[row].bytes);
    }
    EXPECT_FALSE(rows.RecordBytesLost());
    EXPECT_TRUE(messages_.empty()) << messages_.front();

    CFilePacketListDoc* reopened = OpenFileList(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->comment, saving->comment);
    EXPECT_EQ(Records(*reopened), saved_);
    rows.Clear();
    Close(reopened);
    Close(other);
    Close(saving);
    std::filesystem::remove_all(shared);
}

}  // namespace
