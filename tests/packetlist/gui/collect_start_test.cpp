// Start collect against a source that delivers as soon as reception starts:
// a replayed adapter plays its whole file the moment the first sink joins.

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "capture/buffer_iterator.h"
#include "capture/gui/doc_prompt.h"
#include "capture/ring_buffered_sink.h"
#include "packetlist/gui/vexa_list_docs.h"
#include "resources/command_ids.h"
#include "tests/packetlist/gui/docs_test_app.h"
#include "tests/packetlist/gui/replayed_source.h"
#include "tests/shared_captures.h"

namespace {

class DeletingSinkList : public IF_PacketSinkList {
  public:
    void RemoveSink(CPacketSink* sink) override { delete sink; }
};

// A live sink attached to one replayed source. Its attach returns only once
// the replay has ended: the UI thread is held up right after the
// subscription while the capture thread dispatches every frame, the order a
// loaded machine can produce.
class ReplayAttachingSink : public CRingBufferedSink {
  public:
    explicit ReplayAttachingSink(ReplayedSource& replay) : replay_(replay) {}
    bool AttachToSources(std::span<CPacketSourceBase* const>, bool) override {
        if (!replay_.Source().Subscribe(this)) return false;
        if (replay_.WaitForEnd()) return true;
        replay_.Source().Unsubscribe(this);
        return false;
    }
    bool DetachFromSources(std::span<CPacketSourceBase* const>) override {
        replay_.Source().Unsubscribe(this);
        return true;
    }

  private:
    ReplayedSource& replay_;
};

size_t StoredRecords(CPacketSink& sink) {
    std::unique_ptr<CCookieIterator> records(sink.CreateCookieIterator());
    size_t count = 0;
    while (records && records->Next()) ++count;
    return count;
}

}  // namespace

TEST(CollectStart, FramesDispatchedWhileStartCollectIsStillRunningReachTheList) {
    ASSERT_TRUE(SharedCapturesPresent());
    DocsTestApp& app = TestApp();
    // The source outlives the list: the stored records refer to it.
    ReplayedSource replay("pim-packet-assortment.pcap");
    ASSERT_TRUE(replay.Started());
    ASSERT_GT(replay.File().FrameCount(), 0u);

    DeletingSinkList sinks;
    auto* sink = new ReplayAttachingSink(replay);
    ASSERT_TRUE(sink->CreateBuffer(1u << 20));
    sink->SetFilterBit(app.registry.AllocateSinkBit());
    sink->SetEngines({&app.registry, app.manager.get()});
    sink->SetView(&sinks, 0);
    auto* doc = dynamic_cast<CPacketListDoc*>(app.OpenSinkDocument(sink, ""));
    ASSERT_NE(doc, nullptr);
    if (!doc->IsCollecting()) doc->OnStartCollect();
    EXPECT_TRUE(doc->IsCollecting());
    EXPECT_EQ(StoredRecords(*sink), replay.File().FrameCount())
        << "the sink was subscribed when the frames came";
    doc->OnStopCollect();
    EXPECT_TRUE(doc->IsModified()) << "its packets are not saved";
    DocPromptOverride discard([](const std::string&, long) { return wxNO; });
    app.docManager->CloseDocument(doc, true);
}

// Start pressed without any packet source (no capture privilege, say): the
// list does not collect, and the user is told why instead of nothing.
TEST(CollectStart, StartWithoutSourcesTellsTheUserWhy) {
    DocsTestApp& app = TestApp();
    ASSERT_TRUE(app.GetCaptureManager().Sources().empty());
    DeletingSinkList sinks;
    auto* sink = new CRingBufferedSink();
    ASSERT_TRUE(sink->CreateBuffer(1u << 16));
    sink->SetFilterBit(app.registry.AllocateSinkBit());
    sink->SetEngines({&app.registry, app.manager.get()});
    sink->SetView(&sinks, 0);
    auto* doc = dynamic_cast<CPacketListDoc*>(app.OpenSinkDocument(sink, ""));
    ASSERT_NE(doc, nullptr);
    app.captureProblems.clear();
    wxCommandEvent start(wxEVT_MENU, cmd::WxIdFromCommand(doccmd::kStartCollect));
    doc->ProcessEvent(start);
    EXPECT_FALSE(doc->IsCollecting());
    ASSERT_EQ(app.captureProblems.size(), 1u);
    EXPECT_EQ(
        app.captureProblems[0].rfind("Collection cannot start: there are no packet sources.", 0),
        0u)
        << app.captureProblems[0];
    app.docManager->CloseDocument(doc, true);
}
