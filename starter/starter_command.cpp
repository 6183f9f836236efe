/*
 * Turns the starter's arguments into words and dispatches them. main joins argv with blanks,
 * SplitStarterCommandLine cuts that line again with double-quote grouping, and RunStarterCommand
 * checks the word count, asks the actions whether capture exists at all, then runs inst, uninst or
 * temp. Command words compare without regard to case, and folder arguments are bounded by the
 * starter's 260-byte path buffers.
 */
#include "starter/starter_command.h"

#include <strings.h>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool Is(const std::string& word, const char* command) {
    return strcasecmp(word.c_str(), command) == 0;
}

// A folder whose paths would not fit the starter's 260-byte buffers.
bool FolderTooLong(const std::string& folder) {
    // "__omcap.sys" has 11 bytes: a 247-byte folder gives 247+1+11+1 = 260 and passes, while 248
    // bytes is refused.
    return folder.size() + 1 + kLongestFolderEntry.size() + 1 > kStarterPathBytes;
}

}  // namespace

std::vector<std::string> SplitStarterCommandLine(std::string_view line) {
    // The placeholder puts the command at index 1, as in argv.
    std::vector<std::string> words{std::string()};
    size_t at = 0;
    // Once nine words are held, the rest of the line is dropped.
    while (words.size() < kMaxStarterWords) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        // Trailing blanks end the loop without adding an empty word.
        if (at == line.size()) break;
        if (line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) {
                words.emplace_back(line.substr(at + 1));
                break;
            }
            words.emplace_back(line.substr(at + 1, close - at - 1));
            // No blank is needed after a closing quote: "\"a\"b" gives the words a and b.
            at = close + 1;
        } else {
            size_t end = at;
            while (end < line.size() && !IsBlank(line[end])) ++end;
            words.emplace_back(line.substr(at, end - at));
            if (end == line.size()) break;
            // Skips the blank that ended the word.
            at = end + 1;
        }
    }
    return words;
}

std::string JoinStarterArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        // An argument containing a blank, such as "/a b", is split again later unless it carries
        // its own quotes.
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

int RunStarterCommand(const std::vector<std::string>& words, IF_StarterActions& actions) {
    const size_t count = words.size();
    // The count includes the placeholder, so 2 to 4 means a command plus at most two arguments:
    // "temp /f om12" gives 4 words.
    if (count < 2 || count > 4) return kStarterWrongWords;
    // This is checked before the command word, so an unknown command on a system without capture
    // yields kStarterUnsupported.
    if (!actions.SystemSupported()) return kStarterUnsupported;
    const std::string& word = words[1];
    if (Is(word, "inst") || Is(word, "install")) {
        // A count of 2 means the folder word is missing.
        if (count <= 2 || FolderTooLong(words[2])) return kStarterWrongWords;
        return actions.Install(words[2]) ? kStarterDone : kStarterFailed;
    }
    if (Is(word, "uninst") || Is(word, "uninstall")) {
        if (count <= 2 || FolderTooLong(words[2])) return kStarterWrongWords;
        return actions.Uninstall(words[2]) ? kStarterDone : kStarterFailed;
    }
    if (Is(word, "temp")) {
        // temp needs both a folder and a prefix; the prefix is not checked here.
        if (count <= 3 || FolderTooLong(words[2])) return kStarterWrongWords;
        // The action's own exit code is returned unchanged.
        return actions.RunTemporary(words[2], words[3]);
    }
    return kStarterUnknownCommand;
}
