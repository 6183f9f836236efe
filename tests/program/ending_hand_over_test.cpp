// A later start handed over while the program ends: once the end has begun
// (File > Exit, a signal) nothing handed over is carried out, since the
// close takes away the documents and their templates; a later start is
// answered that the program ends, and the program ends with status 0.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "shell/gui/single_instance.h"
#include "tests/program/program_test_app.h"
#include "tests/wait_until.h"

using namespace appcmd;

namespace {

// The program ended as Exit ends it: the loop returns 0, the main window
// has gone, the data file was stored.
void ExpectEndedAsExitEnds() {
    EXPECT_EQ(wxTheApp->OnRun(), 0);
    EXPECT_EQ(TestApp().GetMainFrame(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TestHome()) / "data" / "vexa" /
                                        "default.vexa"));
}

// A later start that names a packet list; the outcome, and its holder.
SingleInstance::Outcome StartLater(const std::string& file, InstanceHolder* holder) {
    SingleInstance later(SingleInstance::DefaultFolder());
    std::string error;
    const SingleInstance::Outcome outcome =
        later.Acquire({TestHome(), {file}}, &error, std::chrono::milliseconds(0));
    *holder = later.Holder();
    return outcome;
}

// A start taken just before File > Exit (its command line waits for the UI
// thread, which runs the close first) is not carried out over the closed
// documents; a start during the close is told the program ends.
TEST(EndingHandOver, StartsAroundFileExitRunNothingAfterTheCloseBegan) {
    const size_t before = TestApp().HandledInstanceMessages();
    InstanceHolder holder;
    ASSERT_EQ(StartLater("taken-before-exit.kpz", &holder), SingleInstance::Outcome::kHandedOver);
    SendCommand(TestApp().GetMainFrame(), kCmdAppExit);
    EXPECT_EQ(StartLater("during-the-close.kpz", &holder), SingleInstance::Outcome::kEnding);
    EXPECT_EQ(holder.pid, static_cast<long>(getpid()));
    ExpectEndedAsExitEnds();
    EXPECT_EQ(TestApp().HandledInstanceMessages(), before);
}

// From the moment a signal asks the program to end, later starts are told it
// ends; the program ends as Exit ends it.
TEST(EndingHandOver, AStartAfterASignalIsToldTheProgramEnds) {
    const size_t before = TestApp().HandledInstanceMessages();
    ASSERT_EQ(raise(SIGTERM), 0);
    // The signal's thread marks the end; the UI thread is not run meanwhile.
    ASSERT_TRUE(WaitUntil([] { return TestApp().IsEndingOnSignal(); }));
    InstanceHolder holder;
    EXPECT_EQ(StartLater("after-the-signal.kpz", &holder), SingleInstance::Outcome::kEnding);
    ExpectEndedAsExitEnds();
    EXPECT_EQ(TestApp().HandledInstanceMessages(), before);
}

}  // namespace
