/*
 * Drives omSettingsManager through whole dialog runs with three FakePage pages and a FakeView,
 * checking the bar, page switching, Apply, closing and settings files. Each page keeps its value
 * in the dir the manager gives it and appends every call it gets to one shared log. The view
 * records file choices, titles and messages, and the tests compare those records. Pages are
 * registered once in SetUp. Each run then needs AddVisiblePage for its pages, optionally
 * SetInputTree and SetCallback, and then InitRun; ClosePages ends the run, and the visible pages
 * must be added again before the next InitRun.
 */
#include "foundation/ui/settings_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/ui/settings_file.h"
#include "foundation/ui/settings_page.h"
#include "foundation/values/data_connection.h"
#include "foundation/values/library_types.h"
#include "foundation/values/type_registry.h"
#include "tests/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// A page that keeps one number under "value" in its settings and logs the
// manager's calls.
class FakePage : public omSettingsPage {
  public:
    FakePage(std::string key, std::string group, uint32_t idArc, std::vector<std::string>& log)
        : key_(std::move(key)), group_(std::move(group)), log_(log) {
        // Only the last arc differs between the pages, so each page's file carries its own
        // identifier and another page refuses it as the wrong type.
        const uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 9, idArc};
        Identifier().SetArcs(arcs);
    }

    std::string GetKey() const override { return key_; }
    std::string GetGroupName() const override { return group_; }
    std::string GetTitle() const override { return "Title " + key_; }
    std::string GetDescription() const override { return "About " + key_; }
    bool SupportsApply() const override { return true; }
    bool SupportsSaveLoad() const override { return true; }
    int GetHelpId() const override { return helpId; }
    bool Validate(bool ok) override {
        Log(ok ? "validate ok" : "validate cancel");
        return accept;
    }
    bool ApplyChanges() override {
        Log("apply " + std::to_string(Value()));
        return changed;
    }
    void OnCloseManager() override { Log("close"); }
    void OnResetAll(int flags) override { Log("reset " + std::to_string(flags)); }
    // Copies "value" from the given dir into the page's own settings, or -1 if the dir has none,
    // so a load can be seen through Value().
    void LoadFromDir(const omDir& dir, int flags) override {
        SettingsDir().SetInt("value", dir.GetInt("value", -1));
        Log("load " + std::to_string(flags));
    }
    // With writes cleared the page leaves dir untouched, which shows how the manager treats a page
    // that saves nothing.
    void SaveToDir(omDir& dir, int flags) override {
        if (writes) dir.SetInt("value", Value());
        Log("save " + std::to_string(flags));
    }

    int Value() const { return SettingsDir().GetInt("value", 0); }
    void SetValue(int value) { SettingsDir().SetInt("value", value); }

    bool accept = true;
    bool changed = true;
    bool writes = true;
    int helpId = 0;

  private:
    void Log(const std::string& what) { log_.push_back(key_ + ": " + what); }

    std::string key_;
    std::string group_;
    std::vector<std::string>& log_;
};

class FakeView : public omSettingsView {
  public:
    void OnBarChanged() override {}
    void OnPageActivated(omSettingsPage& page) override { activated.push_back(page.GetKey()); }
    // Records "open " or "save " followed by the extra filter, records the title, and returns
    // chosen as the picked file.
    std::optional<fs::path> ChooseSettingsFile(bool open, std::string_view extra,
                                               std::string_view title) override {
        choices.push_back((open ? "open " : "save ") + std::string(extra));
        titles.emplace_back(title);
        return chosen;
    }
    void ShowMessageWithReason(uint32_t id, const std::string& reason) override {
        messages.push_back(id);
        reasons.push_back(reason);
    }

    std::optional<fs::path> chosen;
    std::vector<std::string> activated;
    std::vector<std::string> choices;
    std::vector<std::string> titles;
    std::vector<uint32_t> messages;
    std::vector<std::string> reasons;
};

// Callback given to SetCallback. A null key, as from a close with OK, is recorded as "(all)"; a
// page key is recorded as itself.
void Record(void* user, const char* key) {
    static_cast<std::vector<std::string>*>(user)->push_back(key ? key : "(all)");
}

class SettingsManager : public ::testing::Test {
  protected:
    void SetUp() override {
        // The shared type registry is filled and built before any test reads or writes a settings
        // file.
        omRegisterLibraryTypes(omTypeRegistry::Shared());
        ASSERT_TRUE(omTypeRegistry::Shared().Build());
        // The process id in the folder name keeps test runs started at the same time from sharing
        // one folder.
        dir_ = fs::temp_directory_path() / ("settings_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        for (FakePage* page : {&a_, &b_, &c_}) ASSERT_TRUE(manager_.RegisterPage(*page));
        manager_.AttachView(&view_);
    }
    void TearDown() override {
        // The view is detached first; remove_all then deletes every file a test wrote.
        manager_.AttachView(nullptr);
        fs::remove_all(dir_);
    }

    // Opens a run of the three pages (a and c share a group).
    void Open(const omDir& input = omDir()) {
        for (const char* key : {"a", "b", "c"}) ASSERT_TRUE(manager_.AddVisiblePage(key));
        manager_.SetInputTree(input);
        manager_.SetCallback(&Record, &applied_);
        ASSERT_TRUE(manager_.InitRun());
    }

    fs::path dir_;
    // log_ is declared before the pages because each page keeps a reference to it and members are
    // built in declaration order. manager_ is declared last, so it is destroyed before the pages
    // and the view it was given.
    std::vector<std::string> log_;
    std::vector<std::string> applied_;
    FakePage a_{"a", "Common", 1, log_};
    FakePage b_{"b", "Filters", 2, log_};
    FakePage c_{"c", "Common", 3, log_};
    FakeView view_;
    omSettingsManager manager_;
};

TEST_F(SettingsManager, BarGroupsPagesByGroupNameInOrder) {
    EXPECT_FALSE(manager_.AddVisiblePage("unknown"));
    Open();
    const auto& bar = manager_.GetBar();
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(bar[0].name, "Common");
    // Groups are ordered by the first registration of their name, and a page joins its group in
    // registration order, so c comes after a in "Common".
    EXPECT_EQ(bar[0].pages, (std::vector<omSettingsPage*>{&a_, &c_}));
    EXPECT_EQ(bar[1].name, "Filters");
    EXPECT_EQ(manager_.GetBarPosition(c_), 1);
    // The positions fit group * 65536 + item: c is item 1 of group 0, and b is item 0 of group 1.
    EXPECT_EQ(manager_.GetBarPosition(b_), 65536);
    EXPECT_EQ(manager_.GetDescription(b_), "About b");
    // The first item of the first group comes first; the others have no window yet.
    EXPECT_EQ(manager_.GetCurrentPage(), &a_);
    EXPECT_EQ(manager_.GetCaption(), "Title a");
    EXPECT_FALSE(b_.HasWindow());
}

TEST_F(SettingsManager, WithoutInputTreeEveryPageStartsEmpty) {
    a_.SetValue(5);  // left over from an earlier run
    Open();
    const omDir& tree = manager_.GetWorkingTree();
    for (const char* key : {"a", "b", "c"}) {
        omDir sub;
        // Every shown page gets an empty sub-dir under its key. a_'s old 5 is gone because Value
        // reads from that new sub-dir.
        ASSERT_TRUE(tree.FindSubDir(key, sub)) << key;
        EXPECT_TRUE(sub->IsEmpty()) << key;
    }
    EXPECT_EQ(a_.Value(), 0);
}

TEST_F(SettingsManager, PagesEditTheInputTreeInPlace) {
    omDir input;
    input.GetOrCreateSubDir("b").SetInt("value", 7);
    Open(input);
    EXPECT_EQ(b_.Value(), 7);
    a_.SetValue(3);
    EXPECT_EQ(manager_.GetWorkingTree().GetSubDir("a").GetInt("value", 0), 3);
    // Closing with OK keeps what b was given: its value in the working tree is still 7 after the
    // run.
    EXPECT_TRUE(manager_.ClosePages(true, false));
    EXPECT_EQ(manager_.GetWorkingTree().GetSubDir("b").GetInt("value", 0), 7);
}

TEST_F(SettingsManager, FirstPageIsLastThenStartThenFirstItem) {
    ASSERT_TRUE(manager_.AddVisiblePage("a"));
    // The true marks b as the start page, which is used when no last page from an earlier run is
    // shown.
    ASSERT_TRUE(manager_.AddVisiblePage("b", true));
    ASSERT_TRUE(manager_.InitRun());
    EXPECT_EQ(manager_.GetCurrentPage(), &b_);
    ASSERT_TRUE(manager_.ActivatePage(0, 0));
    ASSERT_TRUE(manager_.ClosePages(false, false));
    EXPECT_EQ(manager_.GetLastPageKey(), "a");

    // The last page wins over the start page when it is shown again.
    ASSERT_TRUE(manager_.AddVisiblePage("a"));
    ASSERT_TRUE(manager_.AddVisiblePage("b", true));
    ASSERT_TRUE(manager_.InitRun());
    EXPECT_EQ(manager_.GetCurrentPage(), &a_);
    ASSERT_TRUE(manager_.ClosePages(false, false));

    // A last page that is not shown now falls back to the start page.
    ASSERT_TRUE(manager_.AddVisiblePage("b"));
    ASSERT_TRUE(manager_.AddVisiblePage("c", true));
    ASSERT_TRUE(manager_.InitRun());
    EXPECT_EQ(manager_.GetCurrentPage(), &c_);
}

TEST_F(SettingsManager, CtrlTabWrapsWithinTheGroup) {
    Open();
    struct Step {
        int step;
        FakePage* expected;
    };
    // Steps of 1 and -1 go a to c, c to a, a to c and c to a inside "Common", and never reach b in
    // the other group.
    for (const Step& s : {Step{1, &c_}, Step{1, &a_}, Step{-1, &c_}, Step{-1, &a_}}) {
        ASSERT_TRUE(manager_.ActivateNeighbour(s.step));
        EXPECT_EQ(manager_.GetCurrentPage(), s.expected);
    }
    // A group of one page stays on it.
    ASSERT_TRUE(manager_.ActivatePage(1, 0));
    ASSERT_TRUE(manager_.ActivateNeighbour(1));
    EXPECT_EQ(manager_.GetCurrentPage(), &b_);
    // Every activation is reported to the view, including the ActivatePage that moves to b.
    EXPECT_EQ(view_.activated, (std::vector<std::string>{"a", "c", "a", "c", "a", "b"}));
}

TEST_F(SettingsManager, ApplyButtonAndNoApply) {
    Open();
    EXPECT_TRUE(manager_.Apply());
    EXPECT_TRUE(manager_.WasApplied());
    // Apply reports the current page's key to the callback, while a close with OK reports "(all)".
    EXPECT_EQ(applied_, (std::vector<std::string>{"a"}));
    // Cancel after Apply: nothing more is applied, the opener still takes the tree.
    log_.clear();
    EXPECT_TRUE(manager_.ClosePages(false, false));
    EXPECT_TRUE(manager_.WasApplied());
    EXPECT_EQ(applied_.size(), 1u);
    for (const auto& line : log_) EXPECT_EQ(line.find("apply"), std::string::npos) << line;

    for (const char* key : {"a", "b"}) manager_.AddVisiblePage(key);
    // SetNoApply is set before InitRun and holds for that run.
    manager_.SetNoApply(true);
    ASSERT_TRUE(manager_.InitRun());
    EXPECT_FALSE(manager_.WasApplied());
    EXPECT_FALSE(manager_.CanApply());
    EXPECT_FALSE(manager_.Apply());
}

TEST_F(SettingsManager, ApplyWaitsForAnEditOfTheCurrentPage) {
    Open();
    EXPECT_TRUE(manager_.OffersApply());
    EXPECT_FALSE(manager_.HasChangesToApply()) << "nothing edited yet";
    // SetPageModified marks one page, and HasChangesToApply looks only at the current page, as the
    // switches below show.
    manager_.SetPageModified(a_);
    EXPECT_TRUE(manager_.HasChangesToApply());
    ASSERT_TRUE(manager_.ActivatePage(1, 0));
    EXPECT_FALSE(manager_.HasChangesToApply()) << "the edit is on another page";
    ASSERT_TRUE(manager_.ActivatePage(0, 0));
    EXPECT_TRUE(manager_.HasChangesToApply());
    EXPECT_TRUE(manager_.Apply());
    EXPECT_FALSE(manager_.HasChangesToApply()) << "applied";
    // A refused apply leaves the edit pending.
    manager_.SetPageModified(a_);
    // With changed false ApplyChanges returns false, so Apply fails and the page stays marked.
    a_.changed = false;
    EXPECT_FALSE(manager_.Apply());
    EXPECT_TRUE(manager_.HasChangesToApply());
    EXPECT_TRUE(manager_.ClosePages(false, false));

    // The opener that takes no Apply: not offered, whatever is edited.
    for (const char* key : {"a", "b"}) manager_.AddVisiblePage(key);
    manager_.SetNoApply(true);
    ASSERT_TRUE(manager_.InitRun());
    manager_.SetPageModified(a_);
    EXPECT_FALSE(manager_.OffersApply());
    EXPECT_FALSE(manager_.HasChangesToApply());
    EXPECT_TRUE(manager_.ClosePages(false, false));
}

TEST_F(SettingsManager, PagesMadeOnlyToBeMeasuredAreNeitherValidatedNorApplied) {
    Open();
    // MakeAllPageWindows gives every shown page a window, here b and c as well, without making
    // them current.
    manager_.MakeAllPageWindows();
    EXPECT_TRUE(b_.HasWindow());
    EXPECT_TRUE(c_.HasWindow());
    b_.accept = false;  // would refuse OK, had the user seen it
    ASSERT_TRUE(manager_.ActivatePage(0, 1));
    log_.clear();
    EXPECT_TRUE(manager_.ClosePages(true, false));
    // Every validation comes before any apply, and then each page is applied and closed in turn. b
    // got its window only from MakeAllPageWindows, so it is only closed and its refusal never
    // counts.
    EXPECT_EQ(log_, (std::vector<std::string>{"a: validate ok", "c: validate ok", "a: apply 0",
                                              "a: close", "c: apply 0", "c: close", "b: close"}));
    EXPECT_FALSE(b_.HasWindow()) << "its window goes with the run";
}

TEST_F(SettingsManager, CloseRules) {
    struct Case {
        const char* name;
        bool ok;
        bool force;
        bool bAccepts;
        bool result;
        bool closed;
        std::vector<std::string> applied;
    };
    // Columns are ok, force, whether b accepts Validate, the result of ClosePages, whether the run
    // ended, and the keys the callback got. A refusal blocks an unforced close, both OK and
    // cancel. Force ends the run anyway, but ClosePages still returns false and nothing is
    // applied.
    const Case cases[] = {
        {"ok", true, false, true, true, true, {"(all)"}},
        {"cancel", false, false, true, true, true, {}},
        {"ok refused", true, false, false, false, false, {}},
        {"cancel refused", false, false, false, false, false, {}},
        {"forced refused", true, true, false, false, true, {}},
        {"forced", true, true, true, true, true, {"(all)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        applied_.clear();
        log_.clear();
        Open();
        // Activating b gives it a window, so b is asked to validate; c never gets a window.
        ASSERT_TRUE(manager_.ActivatePage(1, 0));  // b gets its window
        ASSERT_TRUE(manager_.ActivatePage(0, 0));
        b_.accept = c.bAccepts;
        EXPECT_EQ(manager_.ClosePages(c.ok, c.force), c.result);
        EXPECT_EQ(applied_, c.applied);
        EXPECT_EQ(manager_.IsInitialised(), !c.closed);
        if (!c.closed) {
            // The refusing page is brought to front; nothing was closed.
            EXPECT_EQ(manager_.GetCurrentPage(), &b_);
            EXPECT_TRUE(a_.HasWindow());
            b_.accept = true;
            ASSERT_TRUE(manager_.ClosePages(false, false));
        } else {
            EXPECT_FALSE(a_.HasWindow());
            EXPECT_FALSE(b_.HasWindow());
            EXPECT_TRUE(manager_.GetBar().empty());
            // Pages without a window are neither asked nor applied.
            for (const auto& line : log_) {
                if (line.rfind("c: ", 0) == 0) {
                    EXPECT_EQ(line, "c: close");
                }
            }
        }
        b_.accept = true;
    }
}

TEST_F(SettingsManager, HelpContextOfThePage) {
    EXPECT_EQ(manager_.CurrentPageHelpContext(), 0u);
    Open();
    EXPECT_EQ(manager_.CurrentPageHelpContext(), 0u);  // no help id, no template
    a_.helpId = 0x21;
    // The context adds 0x20000 to the page's help id: 0x21 gives 0x20021.
    EXPECT_EQ(manager_.CurrentPageHelpContext(), 0x20021u);
}

TEST_F(SettingsManager, WholeSetFileRoundTripsAndLeavesEmptyPagesOut) {
    Open();
    a_.SetValue(11);
    c_.SetValue(33);
    // b writes nothing, so the export must leave b out of the file.
    b_.writes = false;
    view_.chosen = dir_ / "set.kpset";
    ASSERT_TRUE(manager_.ExportPages(0, "Export Set"));
    EXPECT_TRUE(view_.messages.empty());

    omDir read;
    ASSERT_EQ(ReadSettingsFile(*view_.chosen, read, SettingsSetIdentifier()), kDataOk);
    EXPECT_EQ(read->GetCount(), 2u);
    EXPECT_FALSE(read.HasSubDir("b"));
    EXPECT_EQ(read.GetSubDir("c").GetInt("value", 0), 33);

    const fs::path copy = dir_ / "copy.kpset";
    ASSERT_EQ(WriteSettingsFile(copy, read, SettingsSetIdentifier()), kDataOk);
    // Writing the read tree back gives the same bytes, which shows the read kept everything the
    // export wrote.
    EXPECT_EQ(FileBytes(copy), FileBytes(*view_.chosen));

    a_.SetValue(0);
    c_.SetValue(0);
    // Import loads a and c back from their sub-dirs. b has no sub-dir in the file and keeps 0.
    ASSERT_TRUE(manager_.ImportPages(0x1000, "Import Set"));
    EXPECT_EQ(view_.titles, (std::vector<std::string>{"Export Set", "Import Set"}));
    EXPECT_EQ(a_.Value(), 11);
    EXPECT_EQ(c_.Value(), 33);
    EXPECT_EQ(b_.Value(), 0);
    EXPECT_TRUE(b_.HasWindow());  // made hidden to save
}

TEST_F(SettingsManager, SinglePageFileRoundTrips) {
    Open();
    a_.SetValue(42);
    view_.chosen = dir_ / "a.kpset";
    ASSERT_TRUE(manager_.SaveCurrentPage());
    // A page file has no extra filter, hence "save " alone, and its dialog title is "Save Page".
    EXPECT_EQ(view_.choices, (std::vector<std::string>{"save "}));
    EXPECT_EQ(view_.titles, (std::vector<std::string>{"Save Page"}));

    omDir read;
    ASSERT_EQ(ReadSettingsFile(*view_.chosen, read, a_.GetIdentifier()), kDataOk);
    const fs::path copy = dir_ / "copy.kpset";
    ASSERT_EQ(WriteSettingsFile(copy, read, a_.GetIdentifier()), kDataOk);
    EXPECT_EQ(FileBytes(copy), FileBytes(*view_.chosen));

    a_.SetValue(1);
    ASSERT_TRUE(manager_.LoadCurrentPage());
    EXPECT_EQ(a_.Value(), 42);
    // LoadCurrentPage passes flags 1 to the page's LoadFromDir.
    EXPECT_EQ(log_.back(), "a: load 1");
}

TEST_F(SettingsManager, SavePageThatWritesNothingAsksForNoFile) {
    Open();
    a_.writes = false;
    // The page is saved before the dialog; when nothing is written, no file is asked for and the
    // call fails.
    EXPECT_FALSE(manager_.SaveCurrentPage());
    EXPECT_TRUE(view_.choices.empty());
}

TEST_F(SettingsManager, FileProblemsGiveTheirMessageAndChangeNothing) {
    Open();
    c_.SetValue(9);
    ASSERT_TRUE(manager_.ActivatePage(0, 1));
    view_.chosen = dir_ / "c.kpset";
    // c.kpset is a page file of c. The cases below load it into a and also import it as a whole
    // set, and both are the wrong type.
    ASSERT_TRUE(manager_.SaveCurrentPage());
    std::ofstream(dir_ / "junk.kpset", std::ios::binary) << "not a settings file";

    fs::create_directory(dir_ / "folder.kpset");
    struct Case {
        const char* name;
        fs::path file;
        bool wholeSet;
        uint32_t message;
        std::string reason;  // the file, and the system's reason or what is wrong
    };
    std::ofstream(dir_ / "empty.kpset");
    ASSERT_TRUE(manager_.ActivatePage(0, 0));
    a_.SetValue(5);
    view_.chosen = dir_ / "a.kpset";
    ASSERT_TRUE(manager_.SaveCurrentPage());
    view_.chosen = dir_ / "set.kpset";
    ASSERT_TRUE(manager_.ExportPages(0, "Export"));
    // Copies a file without its last three bytes, giving a file that breaks off inside its data.
    const auto cut = [](const fs::path& from, const fs::path& to) {
        std::ifstream in(from, std::ios::binary);
        const std::string whole(std::istreambuf_iterator<char>(in), {});
        std::ofstream(to, std::ios::binary) << whole.substr(0, whole.size() - 3);
    };
    cut(dir_ / "a.kpset", dir_ / "cut.kpset");
    cut(dir_ / "set.kpset", dir_ / "cutset.kpset");
    // Builds the expected reason: the quoted path, followed by ": " and the cause when there is
    // one.
    const auto named = [](const fs::path& file, const std::string& why) {
        return "\"" + file.string() + "\"" + (why.empty() ? "" : ": " + why);
    };
    const Case cases[] = {
        {"another page's file", dir_ / "c.kpset", false, kMsgSettingsWrongType,
         named(dir_ / "c.kpset", "")},
        {"a page file as a set", dir_ / "c.kpset", true, kMsgSettingsWrongType,
         named(dir_ / "c.kpset", "")},
        {"junk", dir_ / "junk.kpset", false, kMsgSettingsLoadFailed,
         named(dir_ / "junk.kpset", "The file is not a settings file.")},
        {"empty", dir_ / "empty.kpset", false, kMsgSettingsLoadFailed,
         named(dir_ / "empty.kpset", "The file is empty.")},
        {"cut short", dir_ / "cut.kpset", false, kMsgSettingsLoadFailed,
         named(dir_ / "cut.kpset", "The file is cut short or damaged.")},
        {"cut short set", dir_ / "cutset.kpset", true, kMsgSettingsLoadFailed,
         named(dir_ / "cutset.kpset", "The file is cut short or damaged.")},
        {"missing", dir_ / "absent.kpset", true, kMsgSettingsOpenFailed,
         named(dir_ / "absent.kpset", "No such file or directory")},
        {"missing page", dir_ / "absent.kpset", false, kMsgSettingsOpenFailed,
         named(dir_ / "absent.kpset", "No such file or directory")},
        {"a folder", dir_ / "folder.kpset", true, kMsgSettingsOpenFailed,
         named(dir_ / "folder.kpset", "Is a directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_.messages.clear();
        view_.reasons.clear();
        log_.clear();
        view_.chosen = c.file;
        // Each failure must show exactly one message with its reason, call no page method, and
        // leave both values as they were saved above.
        EXPECT_FALSE(c.wholeSet ? manager_.ImportPages(0, "Import") : manager_.LoadCurrentPage());
        EXPECT_EQ(view_.messages, std::vector<uint32_t>{c.message});
        EXPECT_EQ(view_.reasons, std::vector<std::string>{c.reason});
        EXPECT_TRUE(log_.empty());
        EXPECT_EQ(a_.Value(), 5);
        EXPECT_EQ(c_.Value(), 9);
    }
    // Exporting to a folder that does not exist fails with the save message.
    view_.chosen = dir_ / "missing-folder" / "x.kpset";
    view_.messages.clear();
    EXPECT_FALSE(manager_.ExportPages(0, "Export"));
    EXPECT_EQ(view_.messages, std::vector<uint32_t>{kMsgSettingsSaveFailed});
}

TEST_F(SettingsManager, ApplySettingsFileWithoutTheDialog) {
    omDir set;
    set.GetOrCreateSubDir("a").SetInt("value", 21);
    set.GetOrCreateSubDir("b").SetInt("value", 22);
    const fs::path path = dir_ / "set.kpset";
    ASSERT_EQ(WriteSettingsFile(path, set, SettingsSetIdentifier()), kDataOk);

    // A page that refuses what the file holds: nothing at all is applied.
    manager_.AddVisiblePage("a");
    manager_.AddVisiblePage("b");
    manager_.SetCallback(&Record, &applied_);
    b_.accept = false;
    EXPECT_FALSE(manager_.ApplySettingsFile(path));
    EXPECT_TRUE(applied_.empty());
    for (const auto& line : log_) EXPECT_EQ(line.find("apply"), std::string::npos) << line;
    EXPECT_FALSE(manager_.IsInitialised());

    b_.accept = true;
    log_.clear();
    manager_.AddVisiblePage("a");
    manager_.AddVisiblePage("b");
    manager_.SetCallback(&Record, &applied_);
    EXPECT_TRUE(manager_.ApplySettingsFile(path));
    EXPECT_EQ(applied_, std::vector<std::string>{"(all)"});
    EXPECT_NE(std::find(log_.begin(), log_.end(), "a: apply 21"), log_.end());
    EXPECT_NE(std::find(log_.begin(), log_.end(), "b: apply 22"), log_.end());
    // Each page is loaded from the file with flags 0 and then applied, and the callback gets
    // "(all)" once.
    EXPECT_NE(std::find(log_.begin(), log_.end(), "a: load 0"), log_.end());

    // A file of the wrong kind applies nothing.
    const fs::path pageFile = dir_ / "page.kpset";
    // The same tree is written with a's page identifier instead of the set identifier.
    ASSERT_EQ(WriteSettingsFile(pageFile, set, a_.GetIdentifier()), kDataOk);
    applied_.clear();
    manager_.AddVisiblePage("a");
    manager_.SetCallback(&Record, &applied_);
    EXPECT_FALSE(manager_.ApplySettingsFile(pageFile));
    EXPECT_TRUE(applied_.empty());
    // The refused file leaves a without a window.
    EXPECT_FALSE(a_.HasWindow());
}

TEST(SettingsFile, FilterAndMessages) {
    EXPECT_EQ(SettingsFileFilter(""), "Settings files (*.kpset)|*.kpset|All files (*.*)|*.*||");
    // A caller's filter goes between the settings entry and "All files", and the whole string ends
    // with "||".
    EXPECT_EQ(SettingsFileFilter("Text (*.txt)|*.txt"),
              "Settings files (*.kpset)|*.kpset|Text (*.txt)|*.txt|All files (*.*)|*.*||");
    EXPECT_EQ(SettingsSetIdentifier().ToDotted(), "1.3.6.1.4.1.32473.3.1");
}

}  // namespace
