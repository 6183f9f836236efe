#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What the command line asks the program to do at start-up.
enum class ShellCommand {
    kFileNew,   // nothing named: no document
    kFileOpen,  // open the named file
    // Printing and DDE are not supported on this platform: start-up says so
    // and ends.
    kFilePrint,      // "p"
    kFilePrintTo,    // "pt" printer driver port
    kFileDDE,        // "dde"
    kAppRegister,    // "register" / "regserver"
    kAppUnregister,  // "unregister" / "unregserver"
    kFileNothing,
};

// The parsed command line: the standard switches (file name, print, DDE,
// register and unregister) and the program's own: "o" automatic mode, "r"
// the file is a report generator's settings, "c" a scheduled collector's.
// "a" takes the next parameter as its argument and "n" is accepted; nothing
// uses either. The parameters after the file of "pt" (printer, driver and
// port) are no files.
//
// Switches begin with "-" or "/" and compare without regard to case. A
// parameter that begins with "/" but is no switch word is a file name, so
// absolute paths are read as files.
struct vexaCommandLineInfo {
    bool automatic = false;
    bool report = false;
    bool scheduledCollector = false;
    int pending = 0;  // 1: the next parameter is the argument of "a"

    ShellCommand shellCommand = ShellCommand::kFileNew;
    std::string fileName;
    // Files named after the first (a desktop entry passes every selected
    // file); the same switches apply to them.
    std::vector<std::string> moreFileNames;

    // One parameter; flag: it is a switch (its leading "-" or "/" removed).
    void ParseParam(std::string_view param, bool flag, bool last);
    // Every named file in order: fileName, then moreFileNames.
    std::vector<std::string> FileNames() const;
    // The first relative file name, or empty when every name is absolute.
    std::string RelativeFileName() const;
    // Resolves relative file names against `folder` (the folder the command
    // line was given in), so that they still name the file from elsewhere.
    void MakeFileNamesAbsolute(const std::filesystem::path& folder);
    // What a running program that takes this command line over does, in
    // words: it shows its window and opens every named file (as a report
    // generator's or a scheduled collector's settings with "r" or "c").
    std::string HandOverText() const;

  private:
    void ParseStandardFlag(std::string_view flag);
    void ParseNotFlag(std::string_view param);
    void ParseLast(bool last);
};

// The program's exit status.
inline constexpr int kExitFailed = 1;  // a file or its settings could not be used, or a run failed
// An unattended run ended early, with what it had collected: every packet
// source it collects from was removed or failed, or its capture starter ended.
inline constexpr int kExitSourcesLost = 3;
// An unattended run was cut short by a signal or a lost display, with what it
// had collected. A failure's status wins over both early ends, and lost
// sources win over a cut.
inline constexpr int kExitCutShort = 4;
// The toolkit could not open the display: nothing was started.
inline constexpr int kExitNoDisplay = 5;

// What "vexa --help" prints: the command line and the exit statuses.
std::string CommandLineUsage();

// Parses the parameters (without the program name).
vexaCommandLineInfo ParseCommandLine(const std::vector<std::string>& params);

// Whether a parameter is a switch; *word receives it without its lead
// character.
bool IsCommandLineSwitch(std::string_view param, std::string_view* word);
