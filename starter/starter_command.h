#pragma once

#include <string>
#include <string_view>
#include <vector>

// Wirekeep's command line: the words, the commands and the exit codes that the
// program relies on.

// Exit codes of the starter.
enum StarterExitCode : int {
    kStarterDone = 0,            // for "temp": the captures ran and were released
    kStarterFailed = 1,          // the operation failed
    kStarterWrongWords = 2,      // wrong number of words, or an over-long folder
    kStarterUnsupported = 3,     // this system offers no packet capture
    kStarterUnknownCommand = 4,  // the command word is none of the commands
    kStarterNoObjects = 5,       // "temp": its socket cannot be made or served
    kStarterNoSignal = 6,        // "temp": the status could not be sent
};

// Most words a command line is cut into, the program-name placeholder included.
inline constexpr size_t kMaxStarterWords = 9;
// The folder buffer of 260 bytes (terminator included) holds the folder, a
// separator and the longest file name the starter would build in it.
inline constexpr size_t kStarterPathBytes = 260;
inline constexpr std::string_view kLongestFolderEntry = "__omcap.sys";

// Cuts a command line into words: word 0 is an empty placeholder for the
// program name. Blanks before a word are skipped; a word that begins with a
// double quote runs to the next double quote (quotes not included), any other
// word to the next blank; a word without its closing delimiter ends the line.
// At most kMaxStarterWords words.
std::vector<std::string> SplitStarterCommandLine(std::string_view line);

// The command line of a started program: its arguments joined by blanks.
std::string JoinStarterArguments(int argc, const char* const* argv);

// What the commands do; the program's own actions capture and set file
// capabilities, tests put in their own.
class IF_StarterActions {
  public:
    // False when this system offers no packet capture at all.
    virtual bool SystemSupported() = 0;
    virtual bool Install(const std::string& folder) = 0;
    virtual bool Uninstall(const std::string& folder) = 0;
    // Serves the captures to the program named by the prefix until it lets
    // go; returns the exit code (done, failed, no objects, no signal).
    virtual int RunTemporary(const std::string& folder, const std::string& prefix) = 0;

  protected:
    ~IF_StarterActions() = default;
};

// Runs the command of the split words; returns the exit code.
int RunStarterCommand(const std::vector<std::string>& words, IF_StarterActions& actions);
