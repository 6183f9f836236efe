#include "starter/starter_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "starter/starter_security.h"

namespace {

using Words = std::vector<std::string>;

TEST(StarterCommandLine, SplitsLikeTheStarter) {
    struct Case {
        const char* line;
        Words words;
    };
    const Case cases[] = {
        {"", {""}},
        {"   ", {""}},
        {"temp", {"", "temp"}},
        {"  inst   \"C:\\TEMP\"", {"", "inst", "C:\\TEMP"}},
        {"temp \"/run/user/1000/vexa a\" om1234", {"", "temp", "/run/user/1000/vexa a", "om1234"}},
        {"temp \"\" om1", {"", "temp", "", "om1"}},
        // A word without its closing delimiter ends the line.
        {"inst \"/tmp/no end", {"", "inst", "/tmp/no end"}},
        {"a\"b c", {"", "a\"b", "c"}},
        {"x\ty", {"", "x", "y"}},
        // At most nine words, the placeholder included.
        {"1 2 3 4 5 6 7 8 9 10 11", {"", "1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitStarterCommandLine(c.line), c.words) << c.line;
    }
}

TEST(StarterCommandLine, ArgumentsAreJoinedByBlanks) {
    const char* argv[] = {"Wirekeep", "temp", "\"/run/a b\"", "om7"};
    EXPECT_EQ(JoinStarterArguments(4, argv), "temp \"/run/a b\" om7");
    EXPECT_EQ(SplitStarterCommandLine(JoinStarterArguments(4, argv)),
              (Words{"", "temp", "/run/a b", "om7"}));
    EXPECT_EQ(JoinStarterArguments(1, argv), "");
}

class RecordingActions : public IF_StarterActions {
  public:
    bool SystemSupported() override { return supported; }
    bool Install(const std::string& folder) override {
        calls.push_back("install " + folder);
        return succeed;
    }
    bool Uninstall(const std::string& folder) override {
        calls.push_back("uninstall " + folder);
        return succeed;
    }
    int RunTemporary(const std::string& folder, const std::string& prefix) override {
        calls.push_back("temp " + folder + " " + prefix);
        return temporaryCode;
    }

    bool supported = true;
    bool succeed = true;
    int temporaryCode = kStarterDone;
    std::vector<std::string> calls;
};

TEST(StarterCommand, ExitCodesOfTheCommands) {
    const std::string longest(260 - 1 - 11 - 1, 'f');  // fits with "/__omcap.sys" and NUL
    struct Case {
        const char* line;
        bool supported;
        bool succeed;
        int code;
        const char* call;  // the action run, or "" for none
    };
    const Case cases[] = {
        {"", true, true, kStarterWrongWords, ""},
        {"inst /a /b /c", true, true, kStarterWrongWords, ""},  // more than three words
        {"1 2 3 4 5 6 7 8 9", true, true, kStarterWrongWords, ""},
        {"inst", true, true, kStarterWrongWords, ""},
        {"uninstall", true, true, kStarterWrongWords, ""},
        {"temp /run/x", true, true, kStarterWrongWords, ""},  // no prefix
        {"INSTALL \"/opt/vexa\"", true, true, kStarterDone, "install /opt/vexa"},
        {"inst /opt/vexa", true, false, kStarterFailed, "install /opt/vexa"},
        {"Uninst /opt/vexa", true, true, kStarterDone, "uninstall /opt/vexa"},
        {"uninstall /opt/vexa extra", true, false, kStarterFailed, "uninstall /opt/vexa"},
        {"TeMp \"/run/user/1/vexa-1\" om42", true, true, kStarterDone,
         "temp /run/user/1/vexa-1 om42"},
        {"pair 3 1000", true, true, kStarterUnknownCommand, ""},
        {"start /x", true, true, kStarterUnknownCommand, ""},
        {"tmp", true, true, kStarterUnknownCommand, ""},
        // The system is looked at before the word.
        {"start /x", false, true, kStarterUnsupported, ""},
        {"inst /x", false, true, kStarterUnsupported, ""},
    };
    for (const Case& c : cases) {
        RecordingActions actions;
        actions.supported = c.supported;
        actions.succeed = c.succeed;
        EXPECT_EQ(RunStarterCommand(SplitStarterCommandLine(c.line), actions), c.code) << c.line;
        EXPECT_EQ(actions.calls, std::string(c.call).empty() ? Words{} : Words{c.call}) << c.line;
    }

    for (const char* word : {"inst", "uninst", "temp"}) {
        RecordingActions actions;
        const std::string fits = std::string(word) + " \"" + longest + "\" om1";
        const std::string over = std::string(word) + " \"" + longest + "f\" om1";
        EXPECT_EQ(RunStarterCommand(SplitStarterCommandLine(fits), actions), kStarterDone) << word;
        EXPECT_EQ(RunStarterCommand(SplitStarterCommandLine(over), actions), kStarterWrongWords)
            << word << ": an over-long folder is refused";
        EXPECT_EQ(actions.calls.size(), 1u);
    }
}

TEST(StarterCommand, TemporaryRunReturnsTheServersCode) {
    for (int code : {kStarterDone, kStarterFailed, kStarterNoObjects, kStarterNoSignal}) {
        RecordingActions actions;
        actions.temporaryCode = code;
        EXPECT_EQ(RunStarterCommand(SplitStarterCommandLine("temp /f om9"), actions), code);
    }
}

TEST(StarterSecurity, PrefixNamesAProcessAndNothingElse) {
    EXPECT_EQ(PrefixProcess("om1234"), 1234);
    EXPECT_EQ(PrefixProcess("om2147483647"), 2147483647);
    for (const char* bad : {"", "om", "om0", "om-1", "om12a", "OM12", "xx12", "om../1",
                            "om2147483648", "om12345678901", "om1/2"}) {
        EXPECT_FALSE(PrefixProcess(bad)) << bad;
    }
}

void WriteFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size())) << path;
    close(fd);
}

// A root starter that cannot leave root's groups does not serve: in a user
// namespace whose setgroups is denied, root can take the caller's identity
// but keeps its groups, and that is refused.
TEST(StarterSecurity, GroupsThatCannotBeLeftAreAFailure) {
    if (geteuid() != 0) GTEST_SKIP() << "mapping another user into a namespace needs root";
    int go[2];
    int ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte = 0;
        const bool made = unshare(CLONE_NEWUSER) == 0;
        if (write(ready[1], &byte, 1) != 1 || !made) _exit(2);
        if (read(go[0], &byte, 1) != 1) _exit(3);
        std::string error;
        const bool dropped = DropPrivileges(StarterCaller{1000, 1000, true}, &error);
        _exit(!dropped && error.find("identity") != std::string::npos ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const std::string proc = "/proc/" + std::to_string(child) + "/";
    WriteFile(proc + "setgroups", "deny");
    WriteFile(proc + "uid_map", "0 0 1\n1000 1000 1\n");
    WriteFile(proc + "gid_map", "0 0 1\n1000 1000 1\n");
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "no user namespaces here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    for (int fd : {go[0], go[1], ready[0], ready[1]}) close(fd);
}

// A capability set of this process from /proc/self/status ("CapEff"...).
uint64_t OwnCapabilities(const std::string& set) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(set + ":", 0) == 0) {
            return std::strtoull(line.c_str() + set.size() + 1, nullptr, 16);
        }
    }
    return ~uint64_t{0};
}

// A root starter serving another user keeps only the packet-socket
// capability, permitted and not effective; it is effective only while raised.
TEST(StarterSecurity, OnlyTheCaptureCapabilityIsKeptAndRaisedOnlyWhenAsked) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody || nobody->pw_uid == 0) GTEST_SKIP() << "needs root and nobody";
    const StarterCaller caller{nobody->pw_uid, nobody->pw_gid, true};
    const uint64_t capture = uint64_t{1} << CAP_NET_RAW;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        if (!DropPrivileges(caller, &error)) _exit(1);
        if (getuid() != caller.uid || OwnCapabilities("CapPrm") != capture ||
            OwnCapabilities("CapEff") != 0 || OwnCapabilities("CapInh") != 0 ||
            OwnCapabilities("CapAmb") != 0) {
            _exit(2);
        }
        {
            const RaisedCaptureCapability raised;
            if (!raised.Error().empty() || OwnCapabilities("CapEff") != capture) _exit(3);
        }
        _exit(OwnCapabilities("CapEff") == 0 && OwnCapabilities("CapPrm") == capture ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
