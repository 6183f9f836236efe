#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/values/registry_key.h"

namespace platform {
class RegistryStore;
}

// Where the program keeps its switches and fonts in the user's registry:
// "Software\<company>\<application title>", with the settings key "Settings"
// below it.
inline constexpr std::string_view kCompanyName = "Ombrel";
inline constexpr std::string_view kApplicationTitle = "Vexa";
inline constexpr std::string_view kSettingsSubkey = "Settings";
inline constexpr std::string_view kRecentFileListSubkey = "Recent File List";
inline constexpr std::string_view kResVerValue = "ResVer";
// Layout version of the registry base; older content is cleaned away.
inline constexpr uint32_t kRegistryLayoutVersion = 9;

// Values of the settings key.
namespace regval {
inline constexpr std::string_view kUsrPath = "UsrPath";
inline constexpr std::string_view kEasyStats = "EasyStats";
inline constexpr std::string_view kAutoAddrUpdate = "AutoAddrUpdate";
inline constexpr std::string_view kAutoStart = "AutoStart";
inline constexpr std::string_view kShowTip = "ShowTip";
inline constexpr std::string_view kTip = "Tip";
inline constexpr std::string_view kTopmost = "Topmost";
inline constexpr std::string_view kHideMin = "HideMin";
inline constexpr std::string_view kDFont = "DFont";
inline constexpr std::string_view kHFont = "HFont";
inline constexpr std::string_view kDFSize = "DFSize";
inline constexpr std::string_view kLFont = "LFont";
inline constexpr std::string_view kLFSize = "LFSize";
inline constexpr std::string_view kLSysFont = "LSysFont";
inline constexpr std::string_view kSFont = "SFont";
inline constexpr std::string_view kSFSize = "SFSize";
inline constexpr std::string_view kSSysFont = "SSysFont";
}  // namespace regval

// "Software\Ombrel\Vexa".
std::string AppRegistryBasePath();

// Opens (creating it) the registry base and, unless its "ResVer" is already
// current, deletes every subkey but "Settings" and "Recent File List" with all
// below it and writes the current "ResVer". False when the base cannot be
// opened.
bool CleanRegistryOnNewVersion(platform::RegistryStore& store, std::string_view basePath);

// Readies the store's file at start-up and returns what the user is told
// about it, empty when the file was sound. Temporary files that ended runs
// left beside it are removed, as beside the data file. When the file had
// lines that could not be read: keeps the file aside and writes what was
// read in its place (once: the file is clean afterwards). A file that could
// not be read at all is told with the system's reason and left alone, but
// for another user's leftover in the user's own folder, which is replaced by
// the defaults (told once: the file is the user's afterwards). A store that
// keeps its changes in memory leaves the file and its folder as they are.
std::string TidyRegistryFile(platform::RegistryStore& store);

// What the user is told at start-up when the store's file cannot be written
// (a full disk, a file in the folder's way): the file and the system's
// reason. Empty when the file holds every change, when the store keeps its
// changes in memory, and for a file that could not be read (TidyRegistryFile
// told that).
std::string SettingsNotWritableNote(platform::RegistryStore& store);

// What the user is told when the settings of the session could not all be
// stored: one line for the store's file when it lacks changes of the session
// (with the system's reason), `dataFileFailure` (the line of the data file
// that could not be written, empty when it was). Empty when both were stored.
std::string SettingsNotStoredMessage(platform::RegistryStore& store,
                                     const std::string& dataFileFailure);

// Reads a switch (any non-zero DWORD is on), a number or a text of the
// settings key; a value that cannot be read gives the fallback.
bool ReadRegBool(const CRegistryKey& key, std::string_view name, bool fallback);
int ReadRegInt(const CRegistryKey& key, std::string_view name, int fallback);
std::string ReadRegString(const CRegistryKey& key, std::string_view name,
                          std::string_view fallback);

// The fonts of the panes, packet lists and statistics.
struct CFontSettings {
    static constexpr std::string_view kDefaultDumpFace = "Arial";
    static constexpr std::string_view kDefaultHexFace = "Courier New";
    static constexpr std::string_view kDefaultListFace = "Small Fonts";
    static constexpr std::string_view kDefaultStatsFace = "Small Fonts";
    static constexpr int kDefaultDumpSize = 10;
    static constexpr int kDefaultListSize = 7;
    static constexpr int kDefaultStatsSize = 7;

    std::string dumpFace{kDefaultDumpFace};
    std::string hexFace{kDefaultHexFace};
    int dumpSize = kDefaultDumpSize;  // both dump panes
    std::string listFace{kDefaultListFace};
    int listSize = kDefaultListSize;
    bool listSystemFont = false;
    std::string statsFace{kDefaultStatsFace};
    int statsSize = kDefaultStatsSize;
    bool statsSystemFont = false;

    static CFontSettings Load(const CRegistryKey& settings);
    // The same fonts with every face this system lacks replaced by one it
    // has (its sans, or monospace for the hex pane), at a readable size.
    CFontSettings Installed() const;
    bool operator==(const CFontSettings&) const = default;
};

// What start-up reads of the settings key, with the defaults of missing or
// unreadable values.
struct CStartupSettings {
    CFontSettings fonts;
    bool easyStats = true;
    bool autoAddrUpdate = true;
    bool autoStart = true;
};

CStartupSettings LoadStartupSettings(const CRegistryKey& settings);
