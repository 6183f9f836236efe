// The Packet Sources window holds at most 32 packet sinks: a file opened
// beyond them opens nothing, and whoever asked is told why.

#include <gtest/gtest.h>
#include <wx/docview.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "capture/gui/packet_sink_view.h"
#include "capture/packet_sink_array.h"
#include "shell/gui/single_instance.h"
#include "tests/run_tool.h"
#include "tests/shared_captures.h"
#include "tests/shell/gui/vexa_test_app.h"

namespace {

// Whether a message told since the first `told` mentions `text`.
bool Mentions(const std::vector<std::string>& messages, size_t told, const std::string& text) {
    for (size_t i = told; i < messages.size(); ++i) {
        if (messages[i].find(text) != std::string::npos) return true;
    }
    return false;
}

// With every sink taken, File > Open's way of opening says why nothing
// opened, and a later start naming the file hears it, with status 1's
// outcome; the running program tells its user once the start has its answer.
TEST(SinkLimit, AFileBeyondTheLastSinkOpensNothingAndSaysWhy) {
    VexaTestApp& app = TestApp();
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string kpz = (std::filesystem::path(TestHome()) / "k033.kpz").string();
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + kpz + "' '" + SharedCapture(kReplayFileA) +
            "'");
    CPacketSinkView* view = app.GetSinkView();
    ASSERT_NE(view, nullptr);
    std::vector<wxDocument*> opened;
    while (view->SinkArray().FindFreeIndex() >= 0) {
        wxDocument* doc = app.OpenDocumentFile(kpz);
        ASSERT_NE(doc, nullptr);
        opened.push_back(doc);
    }
    const std::string why =
        std::to_string(CPacketSinkArray::kMaxSinks) + " packet lists and other packet sinks";

    size_t told = app.messages.size();
    EXPECT_EQ(app.OpenDocumentFile(kpz), nullptr);
    EXPECT_TRUE(Mentions(app.messages, told, why)) << ::testing::PrintToString(app.messages);

    told = app.messages.size();
    std::atomic<bool> done{false};
    SingleInstance::Outcome outcome = SingleInstance::Outcome::kFailed;
    std::string error;
    std::thread start([&] {
        SingleInstance later;
        outcome = later.Acquire({TestHome(), {"k033.kpz"}}, &error);
        done = true;
    });
    const bool answered = WaitFor([&] { return done.load(); });
    start.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(outcome, SingleInstance::Outcome::kNotOpened);
    EXPECT_NE(error.find("\"" + kpz + "\" cannot be opened: " + why), std::string::npos) << error;
    EXPECT_TRUE(WaitFor([&] { return Mentions(app.messages, told, why); }));

    for (wxDocument* doc : opened) {
        static_cast<wxView*>(doc->GetViews().GetFirst()->GetData())->GetFrame()->Close(true);
    }
    PumpEvents();
    // Tests after this one see only what they are told.
    std::erase_if(app.messages, [&](const std::string& m) { return m.find(why) != m.npos; });
}

}  // namespace
