/*
 * Builds the registry base path, readies the settings store's file at start-up and words what the
 * user is told about it, clears subkeys an older layout left, and reads typed values with
 * fallbacks into the font and start-up settings. TidyRegistryFile and SettingsNotWritableNote give
 * start-up notes, and SettingsNotStoredMessage reports when the session's settings could not be
 * stored. Each note is empty when there is nothing to tell. CleanRegistryOnNewVersion and the
 * loaders work through CRegistryKey. The store decides how names compare, whether changes stay in
 * memory and whether its file could be read.
 */
#include "shell/app_registry.h"

#include <algorithm>
#include <cctype>

#include "platform/file_error_text.h"
#include "platform/fonts/installed_fonts.h"
#include "platform/registry_store.h"
#include "platform/temporary_file.h"

namespace {

// Key names compare as the store compares them: without regard to ASCII case.
bool SameKeyName(std::string_view a, std::string_view b) {
    // Lengths must match as well as characters, so "settings" equals "Settings" but not
    // "Settings2".
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::string AppRegistryBasePath() {
    // Doubled backslashes are single separators in the text, giving one key path below "Software".
    std::string path = "Software\\";
    path += kCompanyName;
    path += '\\';
    path += kApplicationTitle;
    return path;
}

std::string TidyRegistryFile(platform::RegistryStore& store) {
    // Stale temporary files are removed only when the store writes to disk, and before the load
    // error is looked at, so this happens even for a sound file.
    if (!store.KeepsChangesInMemory()) platform::RemoveStaleTemporaryFilesOf(store.File());
    // An empty load error means the file read whole; the caller gets an empty note and shows
    // nothing.
    if (store.LoadError().empty()) return {};
    // Another user's leftover is the one unreadable case that gets replaced; every other
    // unreadable file falls to the next branch and is left alone.
    if (store.ReplacesUnreadable()) {
        std::string text = "The settings file " + platform::FileErrorText(store.File(), 0) +
                           " cannot be read: " + store.LoadError() +
                           ". It is another user's file (left by a run as that user) in your "
                           "settings folder.";
        // A store that keeps its changes in memory never touches the file, so the replacement is
        // not tried.
        if (store.KeepsChangesInMemory()) return text + "\nThe file was left as it is.";
        if (store.ReplaceUnreadable() == platform::RegResult::Ok) {
            return text + "\nIt was replaced by a file of the default settings.";
        }
        // When replacing fails, the store's own unsaved reason is appended.
        return text + "\nIt could not be replaced: " + store.UnsavedReason() +
               ".\nThe settings of this session are stored once it can be.";
    }
    // Unreadable but not replaceable: nothing is written, and the note says this session's
    // settings are not saved.
    if (store.Unreadable()) {
        return "The settings file " + platform::FileErrorText(store.File(), 0) +
               " cannot be read: " + store.LoadError() +
               ".\nThe program starts with default settings and leaves the file as it is, so "
               "the settings of this session will not be saved.";
    }
    // The remaining case is a file read only in part: the readable values are in use and the load
    // error names what was lost.
    std::string text = "The settings file \"" + store.File().string() + "\" is damaged (" +
                       store.LoadError() + "); what could not be read was left out.";
    if (store.KeepsChangesInMemory()) {
        text += "\nThe file was left as it is.";
    } else if (store.SetDamageAside() == platform::RegResult::Ok) {
        text += "\nThe damaged file was kept as \"" + store.DamagedCopyPath().string() + "\".";
    } else {
        text += "\nIt could not be kept aside, so the settings will not be saved this time.";
    }
    return text;
}

std::string SettingsNotWritableNote(platform::RegistryStore& store) {
    // Both cases were already told by TidyRegistryFile or need no note, so they return empty
    // before the unsaved reason is read.
    if (store.Unreadable() || store.KeepsChangesInMemory()) return {};
    const std::string reason = store.UnsavedReason();
    // An empty unsaved reason means every change reached the file.
    if (reason.empty()) return {};
    return "The settings cannot be stored:\n" + platform::FileErrorText(store.File(), reason) +
           "\nWhat this session changes in them is kept while vexa runs and stored once the "
           "file can be written again; until then it would be lost at exit.";
}

std::string SettingsNotStoredMessage(platform::RegistryStore& store,
                                     const std::string& dataFileFailure) {
    std::string files;
    const std::string reason = store.UnsavedReason();
    // Each failed file adds its own line. With no store reason and a data file line "X", the
    // result is the heading, then "\nX", then the closing sentence.
    if (!reason.empty()) files += "\n" + platform::FileErrorText(store.File(), reason);
    if (!dataFileFailure.empty()) files += "\n" + dataFileFailure;
    // Both sources empty means everything was stored, so the caller gets an empty text.
    if (files.empty()) return {};
    return "The settings of this session could not be stored:" + files +
           "\nWhat this session changed in them is lost.";
}

bool CleanRegistryOnNewVersion(platform::RegistryStore& store, std::string_view basePath) {
    CRegistryKey base;
    // Create opens the base, making it when missing; a base that cannot be opened leaves the
    // registry untouched.
    if (!base.Create(store.Root(), basePath)) return false;
    uint32_t version = 0;
    // A missing or unreadable ResVer leaves version at 0, below every layout version, so such a
    // base is always cleaned.
    base.ReadDword(kResVerValue, version);
    // For example, a stored ResVer of 8 against layout 9 goes on to cleaning; 9 or more returns at
    // once.
    if (version >= kRegistryLayoutVersion) return true;
    // Deleting a subkey moves the next one to the same index.
    std::string name;
    uint32_t index = 0;
    while (base.EnumSubKey(index, name)) {
        const bool keep =
            SameKeyName(name, kSettingsSubkey) || SameKeyName(name, kRecentFileListSubkey);
        // A kept subkey, or one that fails to delete, moves index past itself so the loop still
        // ends. With subkeys A, Settings, B: A is deleted, Settings moves to 0 and is kept, B is
        // deleted at 1, then enumeration at 1 fails.
        if (keep || store.DeleteTree(base.Key(), name) != platform::RegResult::Ok) ++index;
    }
    // The new version is written even when some deletes failed, and the function still returns
    // true.
    base.WriteDword(kResVerValue, kRegistryLayoutVersion);
    return true;
}

bool ReadRegBool(const CRegistryKey& key, std::string_view name, bool fallback) {
    uint32_t value = 0;
    // Any non-zero DWORD counts as on, so 2 reads as true; a failed read returns the fallback, not
    // the zeroed local.
    return key.ReadDword(name, value) ? value != 0 : fallback;
}

int ReadRegInt(const CRegistryKey& key, std::string_view name, int fallback) {
    int value = 0;
    return key.ReadInt(name, value) ? value : fallback;
}

std::string ReadRegString(const CRegistryKey& key, std::string_view name,
                          std::string_view fallback) {
    std::string value;
    return key.ReadString(name, value) ? value : std::string(fallback);
}

CFontSettings CFontSettings::Load(const CRegistryKey& settings) {
    CFontSettings f;
    // The hex face has no size value of its own: both dump panes use the size read from DFSize.
    f.dumpFace = ReadRegString(settings, regval::kDFont, kDefaultDumpFace);
    f.hexFace = ReadRegString(settings, regval::kHFont, kDefaultHexFace);
    f.dumpSize = ReadRegInt(settings, regval::kDFSize, kDefaultDumpSize);
    f.listFace = ReadRegString(settings, regval::kLFont, kDefaultListFace);
    f.listSize = ReadRegInt(settings, regval::kLFSize, kDefaultListSize);
    // The system-font switches default to off, unlike the start-up switches below, which default
    // to on.
    f.listSystemFont = ReadRegBool(settings, regval::kLSysFont, false);
    f.statsFace = ReadRegString(settings, regval::kSFont, kDefaultStatsFace);
    f.statsSize = ReadRegInt(settings, regval::kSFSize, kDefaultStatsSize);
    f.statsSystemFont = ReadRegBool(settings, regval::kSSysFont, false);
    return f;
}

CFontSettings CFontSettings::Installed() const {
    using platform::FontKind;
    CFontSettings f = *this;
    // Both dump panes share one size: the decoded text's face decides it.
    platform::FontChoice dump = platform::InstalledFont(dumpFace, dumpSize, FontKind::kSans);
    f.dumpFace = dump.face;
    f.dumpSize = dump.points;
    // Only the face of the hex lookup is kept; its returned size is dropped, so f.dumpSize stays
    // the one chosen for the dump face.
    f.hexFace = platform::InstalledFont(hexFace, dumpSize, FontKind::kMonospace).face;
    platform::FontChoice list = platform::InstalledFont(listFace, listSize, FontKind::kSans);
    f.listFace = list.face;
    f.listSize = list.points;
    platform::FontChoice stats = platform::InstalledFont(statsFace, statsSize, FontKind::kSans);
    f.statsFace = stats.face;
    f.statsSize = stats.points;
    return f;
}

CStartupSettings LoadStartupSettings(const CRegistryKey& settings) {
    CStartupSettings s;
    s.fonts = CFontSettings::Load(settings);
    // Each start-up switch is on unless the settings key holds a readable zero.
    s.easyStats = ReadRegBool(settings, regval::kEasyStats, true);
    s.autoAddrUpdate = ReadRegBool(settings, regval::kAutoAddrUpdate, true);
    s.autoStart = ReadRegBool(settings, regval::kAutoStart, true);
    return s;
}
