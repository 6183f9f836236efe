/*
 * Turns the program's parameters into a vexaCommandLineInfo. ParseCommandLine walks them in order,
 * asks IsCommandLineSwitch whether each one is a switch and strips its lead character, then hands
 * it to ParseParam. ParseParam sets the program's own flags, passes standard switches to
 * ParseStandardFlag and file names to ParseNotFlag, and on the last parameter lets ParseLast turn
 * a named file into an open command. The pending field carries the state for the argument of "a"
 * from one parameter to the next. The other members list, resolve and describe the collected
 * names, and CommandLineUsage builds the help text from the exit constants.
 */
#include "shell/gui/command_line.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Compares byte by byte through unsigned char, so bytes above 127 never reach tolower as negative
// values; the lengths must match first.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Only these words count as switches after "/"; after "-" any word counts.
constexpr std::array<std::string_view, 14> kSwitchWords = {
    "o",   "r",        "c",         "a",          "n",           "p",         "pt",
    "dde", "register", "regserver", "unregister", "unregserver", "embedding", "automation",
};

}  // namespace

bool IsCommandLineSwitch(std::string_view param, std::string_view* word) {
    // An empty parameter or a lone "-" or "/" is never a switch, so it is taken as a file name.
    if (param.size() < 2) return false;
    const std::string_view rest = param.substr(1);
    // Any word after "-" is a switch, even an unknown one such as "-x", which ParseStandardFlag
    // then ignores; "/x" would be a file name.
    if (param[0] == '-') {
        *word = rest;
        return true;
    }
    if (param[0] != '/') return false;
    // "/" also begins every absolute path: only the switch words count.
    const bool known = std::any_of(kSwitchWords.begin(), kSwitchWords.end(),
                                   [rest](std::string_view w) { return EqualsNoCase(w, rest); });
    if (known) *word = rest;
    return known;
}

void vexaCommandLineInfo::ParseParam(std::string_view param, bool flag, bool last) {
    // The parameter after "a" is used up here whatever it is, and pending goes back to 0;
    // ParseLast still runs for it.
    if (pending == 1) {
        pending = 0;
    } else if (flag && EqualsNoCase(param, "o")) {
        automatic = true;
    } else if (flag && EqualsNoCase(param, "r")) {
        report = true;
    } else if (flag && EqualsNoCase(param, "c")) {
        scheduledCollector = true;
    } else if (flag && EqualsNoCase(param, "a")) {
        pending = 1;
    } else if (flag) {
        ParseStandardFlag(param);  // "n", "embedding" and "automation" do nothing
    } else {
        ParseNotFlag(param);
    }
    // Runs for every parameter, but only the call for the last one can change the command.
    ParseLast(last);
}

void vexaCommandLineInfo::ParseStandardFlag(std::string_view flag) {
    if (EqualsNoCase(flag, "pt")) {
        shellCommand = ShellCommand::kFilePrintTo;
    } else if (EqualsNoCase(flag, "p")) {
        shellCommand = ShellCommand::kFilePrint;
    } else if (EqualsNoCase(flag, "register") || EqualsNoCase(flag, "regserver")) {
        shellCommand = ShellCommand::kAppRegister;
    } else if (EqualsNoCase(flag, "unregister") || EqualsNoCase(flag, "unregserver")) {
        shellCommand = ShellCommand::kAppUnregister;
    } else if (EqualsNoCase(flag, "dde")) {
        shellCommand = ShellCommand::kFileDDE;
    }
}

void vexaCommandLineInfo::ParseNotFlag(std::string_view param) {
    // Extra names are dropped only while the command is print-to, so a name that comes before "pt"
    // is still kept.
    if (fileName.empty()) {
        fileName.assign(param);
    } else if (shellCommand != ShellCommand::kFilePrintTo) {
        moreFileNames.emplace_back(param);
    }
}

std::vector<std::string> vexaCommandLineInfo::FileNames() const {
    std::vector<std::string> names;
    // An empty fileName is left out, so the list can be empty.
    if (!fileName.empty()) names.push_back(fileName);
    names.insert(names.end(), moreFileNames.begin(), moreFileNames.end());
    return names;
}

std::string vexaCommandLineInfo::RelativeFileName() const {
    for (const std::string& name : FileNames()) {
        // Relative means by the platform's path rules; on POSIX, a name without a leading "/".
        if (std::filesystem::path(name).is_relative()) return name;
    }
    return {};
}

void vexaCommandLineInfo::MakeFileNamesAbsolute(const std::filesystem::path& folder) {
    // An empty folder changes nothing, and empty names are skipped. With folder "/home/u", the
    // name "../x/a" becomes "/home/x/a" after lexically_normal.
    if (folder.empty()) return;
    const auto absolute = [&folder](std::string& name) {
        const std::filesystem::path file(name);
        if (!name.empty() && file.is_relative()) name = (folder / file).lexically_normal().string();
    };
    absolute(fileName);
    for (std::string& name : moreFileNames) absolute(name);
}

std::string vexaCommandLineInfo::HandOverText() const {
    const std::vector<std::string> names = FileNames();
    if (names.empty()) return "show its window";
    // report wins when both flags are set. With report set and names a and b, the text is: open as
    // report generator settings "a", "b".
    std::string text = report               ? "open as report generator settings"
                       : scheduledCollector ? "open as scheduled collector settings"
                                            : "open";
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? " \"" : ", \"") + names[i] + '"';
    return text;
}

void vexaCommandLineInfo::ParseLast(bool last) {
    // Only kFileNew becomes kFileOpen, so print, DDE and register switches keep their command even
    // when a file is named; with no file the command stays kFileNew.
    if (last && shellCommand == ShellCommand::kFileNew && !fileName.empty()) {
        shellCommand = ShellCommand::kFileOpen;
    }
}

// The status numbers are spliced in from the constants, so the text follows them.
std::string CommandLineUsage() {
    return "usage: vexa [FILE...]          opens packet lists and settings files\n"
           "       vexa -r SETTINGS         opens a report generator's settings\n"
           "       vexa -c SETTINGS         opens a scheduled collector's settings\n"
           "       vexa -o -r|-c SETTINGS   runs one report or collection unattended, then ends\n"
           "       vexa -register | -unregister\n"
           "                                adds (removes) vexa's desktop entry for .kpz files\n"
           "       vexa --help              prints this\n"
           "Switches also begin with \"/\" (/o, /r, /c) and ignore case.\n"
           "Exit status:\n"
           "  0  done (an unattended run wrote its whole period, or its replayed files ended)\n"
           "  " +
           std::to_string(kExitFailed) +
           "  a file or its settings could not be used, or an unattended run failed\n"
           "  " +
           std::to_string(kExitSourcesLost) +
           "  an unattended run ended early: every packet source it collects from was\n"
           "     removed or failed, or the capture starter ended; what it had collected\n"
           "     is written\n"
           "  " +
           std::to_string(kExitCutShort) +
           "  an unattended run was cut short by a signal (SIGTERM, SIGINT, SIGHUP) or\n"
           "     a lost display; what it had collected is written\n"
           "  A failure (1) wins over an early end (3), and that over a cut (4).\n"
           "  " +
           std::to_string(kExitNoDisplay) +
           "  vexa could not open the display\n"
           "  any other: vexa could not start (a switch it does not support)\n";
}

vexaCommandLineInfo ParseCommandLine(const std::vector<std::string>& params) {
    vexaCommandLineInfo info;
    for (size_t i = 0; i < params.size(); ++i) {
        std::string_view word;
        // The argument of "a" is taken whole, even when it looks like a switch.
        const bool flag = info.pending == 0 && IsCommandLineSwitch(params[i], &word);
        // Switches are passed without their lead character and other parameters whole; last is
        // true only for the final one.
        info.ParseParam(flag ? word : std::string_view(params[i]), flag, i + 1 == params.size());
    }
    return info;
}
