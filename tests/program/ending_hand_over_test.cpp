// Later starts handed over around the program's end: a start is told its
// command line was taken only when the program carries it out. Once the end
// has begun (File > Exit, a signal), the close takes away the documents and
// their templates, so every start that waits for its answer then, or comes
// later, is told the program ends; it waits for the end and runs on its
// own. The program ends with status 0.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/gui/single_instance.h"
#include "tests/program/program_test_app.h"

using namespace appcmd;

namespace {

// A later start on a thread of its own, naming a packet list. One that gets
// the lock (the program has ended) would run on its own; here it lets the
// lock go again for the next.
class LaterStart {
  public:
    explicit LaterStart(std::string file) : thread_([this, file] { Run(file); }) {}
    ~LaterStart() {
        if (thread_.joinable()) thread_.join();
    }
    bool Done() const { return done_.load(); }
    SingleInstance::Outcome Outcome() {
        if (thread_.joinable()) thread_.join();
        return outcome_;
    }
    bool ToldEnding() const { return toldEnding_.load(); }

  private:
    void Run(const std::string& file) {
        SingleInstance later;
        std::string error;
        SingleInstance::Waiting waiting;
        waiting.endingWait = kWaitCap;
        waiting.onEnding = [this](const InstanceHolder&) { toldEnding_ = true; };
        InstanceMessage message{TestHome(), {}};
        if (!file.empty()) message.params.push_back(file);
        outcome_ = later.Acquire(message, &error, waiting);
        done_ = true;
    }

    std::atomic<bool> done_{false};
    std::atomic<bool> toldEnding_{false};
    SingleInstance::Outcome outcome_ = SingleInstance::Outcome::kFailed;
    std::thread thread_;
};

using Starts = std::vector<std::unique_ptr<LaterStart>>;

void AddStarts(Starts& starts, const std::string& name, int count) {
    for (int i = 0; i < count; ++i) {
        starts.push_back(std::make_unique<LaterStart>(name + "-" + std::to_string(i) + ".kpz"));
    }
}

// Starts that name no file: the program shows its window for each.
void AddWindowStarts(Starts& starts, int count) {
    for (int i = 0; i < count; ++i) starts.push_back(std::make_unique<LaterStart>(std::string()));
}

// Connections of later starts that the program has accepted and not yet
// answered: the program's end of each is a connected socket that carries
// the name of the socket it listens on.
size_t UnansweredStarts() {
    std::ifstream table("/proc/net/unix");
    size_t count = 0;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, refs, protocol, flags, type, state, inode, path;
        fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> path;
        if (state == "03" && path.ends_with(std::string("/") + SingleInstance::kSocketName)) {
            ++count;
        }
    }
    return count;
}

// The program ended as Exit ends it: the loop returns 0, the main window
// has gone, the data file was stored. Then its locks go, as at the end of
// its process.
void ExpectEndedAsExitEnds() {
    EXPECT_EQ(wxTheApp->OnRun(), 0);
    EXPECT_EQ(TestApp().GetMainFrame(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TestHome()) / "data" / "vexa" /
                                        "default.vexa"));
    wxTheApp->OnExit();
}

// A storm of starts around File > Exit: three while the program runs are
// carried out; four whose command lines wait for the UI thread when the
// close begins, and three during the close, are told the program ends, wait
// and then run on their own. None is told taken and dropped, none gives up.
TEST(EndingHandOver, EveryStartToldTakenIsCarriedOutAndTheOthersRunAfterTheEnd) {
    ProgramTestApp& app = TestApp();
    const size_t before = app.HandledInstanceMessages();
    Starts starts;
    AddWindowStarts(starts, 3);
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& start : starts) {
            if (!start->Done()) return false;
        }
        return true;
    }));
    EXPECT_EQ(app.HandledInstanceMessages(), before + 3);
    // The UI thread takes no events meanwhile: their command lines wait.
    AddStarts(starts, "waiting-at-exit", 4);
    ASSERT_TRUE(WaitUntil([&] { return UnansweredStarts() == 4; }));
    SendCommand(app.GetMainFrame(), kCmdAppExit);
    AddStarts(starts, "during-the-close", 3);
    ASSERT_TRUE(WaitUntil([&] {
        for (size_t i = 3; i < starts.size(); ++i) {
            if (!starts[i]->ToldEnding()) return false;
        }
        return true;
    }));
    ExpectEndedAsExitEnds();

    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts[i]->Outcome(),
                  i < 3 ? SingleInstance::Outcome::kHandedOver : SingleInstance::Outcome::kFirst)
            << i;
        EXPECT_EQ(starts[i]->ToldEnding(), i >= 3) << i;
    }
    EXPECT_EQ(app.HandledInstanceMessages(), before + 3);
}

// From the moment a signal asks the program to end, later starts are told it
// ends; the program ends as Exit ends it, and the start then runs.
TEST(EndingHandOver, AStartAfterASignalIsToldTheProgramEndsAndRunsAfterIt) {
    const size_t before = TestApp().HandledInstanceMessages();
    ASSERT_EQ(raise(SIGTERM), 0);
    // The signal's thread marks the end; the UI thread is not run meanwhile.
    ASSERT_TRUE(WaitUntil([] { return TestApp().IsEndingOnSignal(); }));
    LaterStart start("after-the-signal.kpz");
    ASSERT_TRUE(WaitUntil([&] { return start.ToldEnding(); }));
    ExpectEndedAsExitEnds();
    EXPECT_EQ(start.Outcome(), SingleInstance::Outcome::kFirst);
    EXPECT_EQ(TestApp().HandledInstanceMessages(), before);
}

}  // namespace
