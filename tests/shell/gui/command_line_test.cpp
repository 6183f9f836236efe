/*
 * Checks that ParseCommandLine turns a parameter list into a vexaCommandLineInfo with the right
 * shell command, file name and the automatic, report and scheduled-collector flags. It also checks
 * that every named file is kept by FileNames and can be resolved against a start folder with
 * MakeFileNamesAbsolute. Finally, it checks the text HandOverText gives for what a running program
 * is asked to do.
 */
#include "shell/gui/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, SwitchesAndFiles) {
    // Each case pairs a parameter list with the command, first file name and three flags the
    // parser must produce; switches may start with "/" or "-" and their case does not matter.
    struct Case {
        std::vector<std::string> params;
        ShellCommand command;
        const char* file;
        bool automatic, report, collector;
    };
    const Case cases[] = {
        {{}, ShellCommand::kFileNew, "", false, false, false},
        {{"/O"}, ShellCommand::kFileNew, "", true, false, false},
        {{"-o"}, ShellCommand::kFileNew, "", true, false, false},
        {{"list.kpz"}, ShellCommand::kFileOpen, "list.kpz", false, false, false},
        // An absolute path is a file, not a switch.
        {{"/home/u/list.kpz"}, ShellCommand::kFileOpen, "/home/u/list.kpz", false, false, false},
        {{"-r", "daily.cfg"}, ShellCommand::kFileOpen, "daily.cfg", false, true, false},
        {{"/C", "/o", "coll.cfg"}, ShellCommand::kFileOpen, "coll.cfg", true, false, true},
        {{"/Register"}, ShellCommand::kAppRegister, "", false, false, false},
        {{"-unregserver"}, ShellCommand::kAppUnregister, "", false, false, false},
        {{"/p", "x.kpz"}, ShellCommand::kFilePrint, "x.kpz", false, false, false},
        {{"/dde"}, ShellCommand::kFileDDE, "", false, false, false},
        {{"-unknown", "x.kpz"}, ShellCommand::kFileOpen, "x.kpz", false, false, false},
        // "a" takes the next parameter whole, even one that looks like a
        // switch or a file; "n" is a switch and no file.
        {{"-a", "-o", "/N", "f.kpz"}, ShellCommand::kFileOpen, "f.kpz", false, false, false},
        {{"/a", "f.kpz"}, ShellCommand::kFileNew, "", false, false, false},
        {{"/pt", "f.kpz", "printer", "drv", "port"},
         ShellCommand::kFilePrintTo,
         "f.kpz",
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        const vexaCommandLineInfo info = ParseCommandLine(c.params);
        // Labels each failure with the first parameter, or "(none)" for the empty list, so a
        // failing case can be found in the table.
        const std::string what = c.params.empty() ? "(none)" : c.params.front();
        EXPECT_EQ(info.shellCommand, c.command) << what;
        EXPECT_EQ(info.fileName, c.file) << what;
        EXPECT_EQ(info.automatic, c.automatic) << what;
        EXPECT_EQ(info.report, c.report) << what;
        EXPECT_EQ(info.scheduledCollector, c.collector) << what;
    }
}

TEST(CommandLine, EveryNamedFileIsKeptAndMadeAbsoluteAgainstTheStartFolder) {
    vexaCommandLineInfo info = ParseCommandLine({"-r", "a.cfg", "../b.cfg", "/abs/c.cfg"});
    EXPECT_EQ(info.shellCommand, ShellCommand::kFileOpen);
    EXPECT_TRUE(info.report);
    EXPECT_EQ(info.FileNames(), (std::vector<std::string>{"a.cfg", "../b.cfg", "/abs/c.cfg"}));

    // A relative name is joined to the folder and normalised, so "../b.cfg" against "/home/u/run"
    // becomes "/home/u/b.cfg"; an absolute name stays unchanged.
    info.MakeFileNamesAbsolute("/home/u/run");
    EXPECT_EQ(info.FileNames(),
              (std::vector<std::string>{"/home/u/run/a.cfg", "/home/u/b.cfg", "/abs/c.cfg"}));
    // An empty folder changes nothing, so the names resolved by the previous call survive.
    info.MakeFileNamesAbsolute("");  // no folder known: left as they are
    EXPECT_EQ(info.fileName, "/home/u/run/a.cfg");

    // The printer names of "pt" are no files.
    const vexaCommandLineInfo printTo =
        ParseCommandLine({"/pt", "f.kpz", "printer", "drv", "port"});
    // Only the first parameter after "pt" counts as a file; the three that follow it are printer
    // details.
    EXPECT_EQ(printTo.FileNames(), std::vector<std::string>{"f.kpz"});
}

// What a later start tells its user that the running program was asked to do.
TEST(CommandLine, HandOverTextSaysWhatTheRunningProgramDoes) {
    // Each case pairs parameters with the expected text: names are quoted and joined with ", ",
    // and the report and collector flags add their kind of settings before the name.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "show its window"},
        {{"/a.kpz", "/b c.kpz"}, "open \"/a.kpz\", \"/b c.kpz\""},
        {{"-r", "/w.cfg"}, "open as report generator settings \"/w.cfg\""},
        {{"/C", "/w.cfg"}, "open as scheduled collector settings \"/w.cfg\""},
    };
    for (const auto& [params, text] : cases) {
        EXPECT_EQ(ParseCommandLine(params).HandOverText(), text);
    }
}

}  // namespace
