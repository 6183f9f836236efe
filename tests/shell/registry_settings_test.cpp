#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/values/registry_key.h"
#include "platform/fonts/installed_fonts.h"
#include "platform/registry_store.h"
#include "resources/view_hints.h"
#include "shell/app_registry.h"
#include "shell/customize_profiles.h"
#include "shell/font_settings.h"
#include "shell/recent_file_list.h"
#include "shell/user_data_folder.h"
#include "tests/plain_user.h"

namespace {

namespace fs = std::filesystem;

class RegistrySettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string dir = (fs::temp_directory_path() / "vexa-appreg-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        folder_ = dir;
        store_ = std::make_unique<platform::RegistryStore>(folder_ / "registry");
        ASSERT_TRUE(settings_.Create(store_->Root(), AppRegistryBasePath() + "\\Settings"));
    }
    void TearDown() override {
        settings_.Close();
        store_.reset();
        fs::remove_all(folder_);
    }

    std::vector<std::string> BaseSubkeys() {
        CRegistryKey base;
        EXPECT_TRUE(base.Create(store_->Root(), AppRegistryBasePath()));
        std::vector<std::string> names;
        std::string name;
        for (uint32_t i = 0; base.EnumSubKey(i, name); ++i) names.push_back(name);
        return names;
    }

    fs::path folder_;
    std::unique_ptr<platform::RegistryStore> store_;
    CRegistryKey settings_;
};

// At start-up a temporary file a crashed run left beside the registry file
// goes, as beside the data file; a registry file that cannot be read is told
// with its reason at once. A store that keeps its changes in memory touches
// neither.
TEST_F(RegistrySettingsTest, StartUpRemovesStaleTemporariesAndTellsAFileThatCannotBeRead) {
    const fs::path stale = folder_ / "registry.~vexaAb12Cd";
    std::ofstream(stale) << "cut short";
    EXPECT_EQ(TidyRegistryFile(*store_), "");
    EXPECT_FALSE(fs::exists(stale));

    const fs::path file = folder_ / "looped" / "registry";
    fs::create_directories(file.parent_path());
    fs::create_symlink("registry", file);
    const fs::path staleBeside = file.string() + ".~vexaAb12Cd";
    for (const bool inMemory : {true, false}) {
        std::ofstream(staleBeside) << "cut short";
        platform::RegistryStore store(file);
        if (inMemory) store.KeepChangesInMemory();
        const std::string note = TidyRegistryFile(store);
        EXPECT_NE(note.find("\"" + file.string() +
                            "\" cannot be read: Too many levels of "
                            "symbolic links"),
                  std::string::npos)
            << note;
        EXPECT_EQ(fs::exists(staleBeside), inMemory);
        EXPECT_TRUE(fs::is_symlink(file));
    }
}

// A settings file a run as root left, 0600, cannot be read by the user. In
// the user's own folder a rename replaces it: the first start says so and
// writes the defaults in its place, a later start says nothing. In a folder
// of root's that the user may write, it stays root's and is told each time.
TEST_F(RegistrySettingsTest, AnUnreadableRootLeftoverInTheUsersOwnFolderIsReplacedOnce) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    const struct {
        const char* what;
        bool usersFolder;
    } kCases[] = {{"the user's own folder", true}, {"root's folder open to all", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = folder_ / (c.usersFolder ? "own" : "roots");
        fs::create_directories(folder);
        ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
        ASSERT_EQ(c.usersFolder ? ::chown(folder.c_str(), user.Uid(), user.Gid())
                                : ::chmod(folder.c_str(), 0777),
                  0);
        const fs::path file = folder / "registry";
        std::ofstream(file) << "root's settings";
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        const std::string told = "\"" + file.string() + "\" cannot be read: Permission denied";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const gid_t groups[] = {user.Gid()};
            if (::setgroups(1, groups) != 0 || ::setgid(user.Gid()) != 0 ||
                ::setuid(user.Uid()) != 0) {
                ::_exit(100);
            }
            const auto start = [&] {
                platform::RegistryStore store(file);
                return TidyRegistryFile(store);
            };
            const std::string first = start();
            if (first.find(told) == std::string::npos) ::_exit(1);
            if (c.usersFolder) {
                if (first.find(". It is another user's file (left by a run as that user) in "
                               "your settings folder.\nIt was replaced by a file of the default "
                               "settings.") == std::string::npos) {
                    ::_exit(2);
                }
                ::_exit(start().empty() ? 0 : 3);
            }
            if (first.find("leaves the file as it is") == std::string::npos) ::_exit(4);
            ::_exit(start() == first ? 0 : 5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.usersFolder ? user.Uid() : 0u);
        if (!c.usersFolder) {
            std::ifstream in(file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "root's settings");
        }
    }
}

TEST_F(RegistrySettingsTest, CleanUpOfAnOlderLayoutKeepsOnlySettingsAndRecentFiles) {
    CRegistryKey base;
    ASSERT_TRUE(base.Create(store_->Root(), AppRegistryBasePath()));
    ASSERT_TRUE(base.WriteDword("ResVer", 8));
    CRegistryKey sub;
    for (const char* name :
         {"Recent File List", "SizeBarState-Bar0", "Toolbars\\Deep\\Deeper", "zzz Other"}) {
        ASSERT_TRUE(sub.Create(base, name));
    }
    ASSERT_TRUE(settings_.WriteDword("EasyStats", 0));

    ASSERT_TRUE(CleanRegistryOnNewVersion(*store_, AppRegistryBasePath()));
    EXPECT_EQ(BaseSubkeys(), (std::vector<std::string>{"Recent File List", "Settings"}));
    uint32_t version = 0;
    EXPECT_TRUE(base.ReadDword("ResVer", version));
    EXPECT_EQ(version, 9u);
    EXPECT_FALSE(LoadStartupSettings(settings_).easyStats);  // the settings stayed

    // A current layout is left alone.
    ASSERT_TRUE(sub.Create(base, "CustomizeToolbars"));
    ASSERT_TRUE(CleanRegistryOnNewVersion(*store_, AppRegistryBasePath()));
    EXPECT_EQ(BaseSubkeys().size(), 3u);
}

TEST_F(RegistrySettingsTest, StartupSettingsTakeDefaultsForMissingOrUnreadableValues) {
    const CStartupSettings defaults = LoadStartupSettings(settings_);
    EXPECT_EQ(defaults.fonts, CFontSettings());
    EXPECT_EQ(defaults.fonts.dumpSize, 10);  // "DFSize" absent: 10-point dump panes
    EXPECT_EQ(defaults.fonts.dumpFace, "Arial");
    EXPECT_EQ(defaults.fonts.hexFace, "Courier New");
    EXPECT_EQ(defaults.fonts.listFace, "Small Fonts");
    EXPECT_EQ(defaults.fonts.listSize, 7);
    EXPECT_TRUE(defaults.easyStats && defaults.autoAddrUpdate && defaults.autoStart);

    ASSERT_TRUE(settings_.WriteDword("AutoStart", 0));
    ASSERT_TRUE(settings_.WriteDword("LSysFont", 42));   // any non-zero value is on
    ASSERT_TRUE(settings_.WriteString("DFSize", "12"));  // a text is not a DWORD
    ASSERT_TRUE(settings_.WriteDword("HFont", 3));       // nor a DWORD a text
    ASSERT_TRUE(settings_.WriteString("SFont", "Mono"));
    const CStartupSettings read = LoadStartupSettings(settings_);
    EXPECT_FALSE(read.autoStart);
    EXPECT_TRUE(read.fonts.listSystemFont);
    EXPECT_EQ(read.fonts.dumpSize, 10);
    EXPECT_EQ(read.fonts.hexFace, "Courier New");
    EXPECT_EQ(read.fonts.statsFace, "Mono");
}

// The Windows faces of the stored defaults are not on this system: the fonts used are its
// own sans and monospace families, the small list and statistics fonts at a
// readable size; faces that exist are kept as stored.
TEST_F(RegistrySettingsTest, FacesThisSystemLacksAreReplacedByItsOwn) {
    const CFontSettings defaults = LoadStartupSettings(settings_).fonts.Installed();
    const std::string sans = platform::GenericFontFamily(platform::FontKind::kSans);
    const std::string mono = platform::GenericFontFamily(platform::FontKind::kMonospace);
    ASSERT_FALSE(sans.empty());
    ASSERT_FALSE(mono.empty());
    EXPECT_EQ(defaults.dumpFace, sans);
    EXPECT_EQ(defaults.dumpSize, 10);
    EXPECT_EQ(defaults.hexFace, mono);
    EXPECT_EQ(defaults.listFace, sans);
    EXPECT_EQ(defaults.listSize, platform::kMinSubstitutePoints);
    EXPECT_EQ(defaults.statsFace, sans);
    EXPECT_EQ(defaults.statsSize, platform::kMinSubstitutePoints);

    ASSERT_TRUE(settings_.WriteString("LFont", "Liberation Sans"));
    ASSERT_TRUE(settings_.WriteDword("LFSize", 7));
    ASSERT_TRUE(settings_.WriteString("HFont", "Liberation Mono"));
    const CFontSettings stored = LoadStartupSettings(settings_).fonts.Installed();
    EXPECT_EQ(stored.listFace, "Liberation Sans");
    EXPECT_EQ(stored.listSize, 7) << "the user's own choice of an installed face";
    EXPECT_EQ(stored.hexFace, "Liberation Mono");
}

// A settings file that cannot be written is told at start-up with its reason,
// and no more once a write went through; a store that keeps its changes in
// memory has nothing to tell.
TEST_F(RegistrySettingsTest, ASettingsFileThatCannotBeWrittenIsToldWithItsReason) {
    EXPECT_EQ(SettingsNotWritableNote(*store_), "");
    const fs::path file = folder_ / "config" / "registry";
    for (const bool inMemory : {false, true}) {
        platform::RegistryStore store(file);
        if (inMemory) store.KeepChangesInMemory();
        // A file in the folder's place (root may write to any read-only
        // folder), met by the first write, as a first start makes it.
        std::ofstream(file.parent_path()) << "in the way";
        CRegistryKey key;
        key.Create(store.Root(), AppRegistryBasePath());
        const std::string note = SettingsNotWritableNote(store);
        fs::remove(file.parent_path());
        if (inMemory) {
            EXPECT_EQ(note, "");
            continue;
        }
        EXPECT_EQ(
            note.rfind(
                "The settings cannot be stored:\n\"" + file.string() + "\": Not a directory\n", 0),
            0u)
            << note;
    }
}

// Answers the folder dialog from a script and records what it was shown.
class ScriptedFolderUi : public IF_UserDataFolderUi {
  public:
    std::optional<std::string> ChooseFolder(const std::string& proposed,
                                            const std::string& problem) override {
        shown.push_back(proposed);
        problems.push_back(problem);
        if (ending) return std::nullopt;
        if (answers.empty()) return proposed;
        std::string answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    bool AskRetry(const std::string& problem) override {
        problems.push_back(problem);
        ++questions;
        return retry;
    }

    std::vector<std::string> answers;
    std::vector<std::string> shown;
    // Why the chooser was shown, and why a retry was asked, in turn.
    std::vector<std::string> problems;
    int questions = 0;
    bool retry = true;
    bool ending = false;  // the program was asked to end while the chooser was open
};

TEST_F(RegistrySettingsTest, FirstStartProposesTheXdgDataFolderAndStoresTheChoice) {
    setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ScriptedFolderUi ui;
    std::string chosen;
    ASSERT_TRUE(InitUserDataFolder(settings_, ui, chosen));
    EXPECT_EQ(ui.shown, std::vector<std::string>{(folder_ / "data" / "vexa").string()});
    EXPECT_EQ(ui.problems, std::vector<std::string>{""}) << "a first start has nothing to tell";
    EXPECT_EQ(chosen, (folder_ / "data" / "vexa").string());
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_EQ(ReadRegString(settings_, "UsrPath", ""), chosen);

    // The next start uses the stored folder without asking, and makes it again
    // when it has gone.
    fs::remove_all(chosen);
    ScriptedFolderUi silent;
    std::string again;
    ASSERT_TRUE(InitUserDataFolder(settings_, silent, again));
    EXPECT_EQ(again, chosen);
    EXPECT_TRUE(silent.shown.empty());
    EXPECT_TRUE(fs::is_directory(chosen));
    unsetenv("XDG_DATA_HOME");
}

TEST_F(RegistrySettingsTest, AFolderThatCannotBeMadeAsksRetryOrCancel) {
    std::ofstream(folder_ / "plain-file") << "x";
    const std::string blocked = (folder_ / "plain-file" / "sub").string();
    ASSERT_TRUE(settings_.WriteString("UsrPath", blocked));

    ScriptedFolderUi ui;
    ui.answers = {blocked, "relative-choice"};
    const fs::path oldCurrent = fs::current_path();
    fs::current_path(folder_);
    std::string chosen;
    const bool ok = InitUserDataFolder(settings_, ui, chosen);
    fs::current_path(oldCurrent);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ui.questions, 1);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1], blocked);  // Retry shows the failed choice again
    // The chooser says why the stored folder was not taken, Retry why the
    // chosen one could not be made, and the chooser again why it is back.
    const std::string notADirectory = "\"" + blocked + "\": Not a directory";
    EXPECT_EQ(ui.problems, (std::vector<std::string>{notADirectory, notADirectory, notADirectory}));
    // Stored absolute, so a later start in another folder finds it.
    EXPECT_EQ(chosen, (folder_ / "relative-choice").string());
    EXPECT_EQ(ReadRegString(settings_, "UsrPath", ""), chosen);

    ScriptedFolderUi giveUp;
    giveUp.answers = {blocked};
    giveUp.retry = false;
    ASSERT_TRUE(settings_.WriteString("UsrPath", blocked));
    EXPECT_FALSE(InitUserDataFolder(settings_, giveUp, chosen));
    EXPECT_EQ(ReadRegString(settings_, "UsrPath", ""), blocked);
}

// A chooser that gives no folder (the program is ending) ends the search:
// nothing is made, stored or asked again.
TEST_F(RegistrySettingsTest, AChooserThatGivesNoFolderStoresNothing) {
    setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ScriptedFolderUi ui;
    ui.ending = true;
    std::string chosen;
    EXPECT_FALSE(InitUserDataFolder(settings_, ui, chosen));
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.questions, 0);
    EXPECT_EQ(ReadRegString(settings_, "UsrPath", "none"), "none");
    EXPECT_FALSE(fs::exists(folder_ / "data" / "vexa"));
    unsetenv("XDG_DATA_HOME");
}

// A run that only reads takes the stored folder, else the proposed one,
// whether or not it exists, and makes or stores nothing.
TEST_F(RegistrySettingsTest, TheFolderToReadIsTheStoredOneElseTheProposedOne) {
    setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    EXPECT_EQ(UserDataFolderToRead(settings_), (folder_ / "data" / "vexa").string());
    const std::string stored = (folder_ / "gone").string();
    ASSERT_TRUE(settings_.WriteString("UsrPath", stored));
    EXPECT_EQ(UserDataFolderToRead(settings_), stored);
    EXPECT_FALSE(fs::exists(folder_ / "gone"));
    EXPECT_FALSE(fs::exists(folder_ / "data"));
    unsetenv("XDG_DATA_HOME");
}

// Records what the fonts page hands on.
class RecordingFontTarget : public IF_FontSettingsTarget {
  public:
    bool SetDumpFonts(const std::string& dump, const std::string& hex, int points) override {
        dumpFonts.push_back(dump + "/" + hex + "/" + std::to_string(points));
        return dumpFonts.size() < 2 || dumpFonts.back() != dumpFonts[dumpFonts.size() - 2];
    }
    bool SetPacketListFont(const std::string& face, int points, bool system) override {
        const std::string next = face + std::to_string(points) + (system ? "s" : "");
        const bool changed = next != listFont;
        listFont = next;
        return changed;
    }
    bool SetStatisticsFont(const std::string& face, int points, bool system) override {
        const std::string next = face + std::to_string(points) + (system ? "s" : "");
        const bool changed = next != statsFont;
        statsFont = next;
        return changed;
    }
    void BroadcastHint(int hint) override { hints.push_back(hint); }

    std::vector<std::string> dumpFonts;
    std::string listFont = "Small Fonts7";
    std::string statsFont = "Small Fonts7";
    std::vector<int> hints;
};

TEST_F(RegistrySettingsTest, FontSizesOutsideFiveToFiftyAreRefusedAndNothingIsWritten) {
    struct Case {
        int list, dump, stats;
        FontSizeField bad;
    };
    const Case cases[] = {
        {5, 50, 7, FontSizeField::None}, {4, 10, 7, FontSizeField::List},
        {7, 51, 7, FontSizeField::Dump}, {7, 10, 4, FontSizeField::Statistics},
        {51, 4, 0, FontSizeField::List},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << " " << c.dump << " " << c.stats);
        CFontSettings fonts;
        fonts.listSize = c.list;
        fonts.dumpSize = c.dump;
        fonts.statsSize = c.stats;
        EXPECT_EQ(FindBadFontSize(fonts), c.bad);
        if (c.bad == FontSizeField::None) continue;
        RecordingFontTarget target;
        EXPECT_FALSE(ApplyFontSettings(settings_, fonts, target));
        EXPECT_TRUE(target.dumpFonts.empty());
        uint32_t unused = 0;
        EXPECT_FALSE(settings_.ReadDword("DFSize", unused));
    }
}

TEST_F(RegistrySettingsTest, AppliedFontsAreStoredAndOnlyChangedGridFontsSendHints) {
    RecordingFontTarget target;
    CFontSettings fonts;
    fonts.hexFace = "DejaVu Sans Mono";
    ASSERT_TRUE(ApplyFontSettings(settings_, fonts, target));
    // Only the hex font changed.
    EXPECT_EQ(target.hints, std::vector<int>{viewhint::kDecodeFontChanged});
    EXPECT_EQ(target.dumpFonts, std::vector<std::string>{"Arial/DejaVu Sans Mono/10"});

    fonts.listSystemFont = true;
    fonts.statsFace = "Liberation Sans";
    fonts.statsSize = 9;
    ASSERT_TRUE(ApplyFontSettings(settings_, fonts, target));
    EXPECT_EQ(target.hints,
              (std::vector<int>{viewhint::kDecodeFontChanged, viewhint::kPacketListFontChanged,
                                viewhint::kStatisticsFontChanged}));
    EXPECT_EQ(CFontSettings::Load(settings_), fonts);

    // An empty face is neither stored nor applied as a name.
    fonts.listFace.clear();
    fonts.hexFace.clear();
    ASSERT_TRUE(ApplyFontSettings(settings_, fonts, target));
    EXPECT_EQ(ReadRegString(settings_, "LFont", ""), "Small Fonts");
    EXPECT_EQ(ReadRegString(settings_, "HFont", ""), "DejaVu Sans Mono");
}

TEST_F(RegistrySettingsTest, CustomizeProfilesRoundTripAndMissingOnesKeepDefaults) {
    CCustomizeProfiles profiles(*store_, AppRegistryBasePath());
    EXPECT_FALSE(profiles.LoadShortcutKeys());
    EXPECT_FALSE(profiles.LoadTabbedMdi());
    std::vector<CToolbarLayout> bars = {{1, "Standard", true, false, {57600, 0, 57601}},
                                        {2, "Capture", true, false, {32812}}};
    const std::vector<CToolbarLayout> defaults = bars;
    EXPECT_FALSE(profiles.LoadToolbars(bars));
    EXPECT_EQ(bars, defaults);

    const std::vector<CShortcutKey> keys = {{32769, "Ctrl+Shift+K"}, {57600, "Ctrl+N"}};
    ASSERT_TRUE(profiles.SaveShortcutKeys(keys));
    EXPECT_EQ(profiles.LoadShortcutKeys(), keys);
    ASSERT_TRUE(profiles.SaveShortcutKeys({{57600, ""}}));  // a save replaces the profile
    EXPECT_EQ(profiles.LoadShortcutKeys(), (std::vector<CShortcutKey>{{57600, ""}}));

    const CTabbedMdiState tabs{false, kTabStyleHotTrack, 3};
    ASSERT_TRUE(profiles.SaveTabbedMdi(tabs));
    EXPECT_EQ(profiles.LoadTabbedMdi(), tabs);

    std::vector<CToolbarLayout> edited = bars;
    edited[0].buttons = {57601};
    edited[1].visible = false;
    edited[1].showText = true;
    ASSERT_TRUE(profiles.SaveToolbars(edited));
    // A toolbar the profile does not know keeps its defaults.
    bars.push_back({3, "New", true, false, {1, 2}});
    ASSERT_TRUE(profiles.LoadToolbars(bars));
    EXPECT_EQ(bars[0], edited[0]);
    EXPECT_EQ(bars[1], edited[1]);
    EXPECT_EQ(bars[2].buttons, (std::vector<int>{1, 2}));

    EXPECT_EQ(ParseCommandList("1,x,,0,-3"), (std::vector<int>{1, 0, -3}));
}

TEST_F(RegistrySettingsTest, RecentFilesKeepTheirOrderSkipUnusableValuesAndShrink) {
    const std::string base = AppRegistryBasePath();
    EXPECT_TRUE(LoadRecentFiles(*store_, base).empty());

    ASSERT_TRUE(SaveRecentFiles(*store_, base, {"/a/new.kpz", "/b/old.kpz", "/c", "/d", "/e"}));
    EXPECT_EQ(LoadRecentFiles(*store_, base),
              (std::vector<std::string>{"/a/new.kpz", "/b/old.kpz", "/c", "/d"}));

    // A shorter list removes the values past its end; a value that is no
    // text, or an empty one, is left out and the rest keep their order.
    ASSERT_TRUE(SaveRecentFiles(*store_, base, {"/x", "/y", "/z"}));
    CRegistryKey list;
    ASSERT_TRUE(list.Create(store_->Root(), base + "\\Recent File List"));
    std::string value;
    EXPECT_FALSE(list.ReadString("File4", value));
    ASSERT_TRUE(list.WriteDword("File1", 7));
    ASSERT_TRUE(list.WriteString("File2", ""));
    EXPECT_EQ(LoadRecentFiles(*store_, base), (std::vector<std::string>{"/z"}));
}

}  // namespace
