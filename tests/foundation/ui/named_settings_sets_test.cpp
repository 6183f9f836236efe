/*
 * Tests omNamedSettingsSets, which keeps named copies of the manager's shown pages under one
 * sub-dir of a tree and can write them back into the pages. The fixture opens a run of two
 * NumberPage pages first, because Create, Overwrite and Load go through the manager's pages.
 * TearDown closes that run. Each test then checks the stored tree directly.
 */
#include "foundation/ui/named_settings_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui/settings_manager.h"
#include "foundation/ui/settings_page.h"

namespace {

// A page whose settings are one number; it records the flags it was given.
class NumberPage : public omSettingsPage {
  public:
    explicit NumberPage(std::string key) : key_(std::move(key)) {}
    std::string GetKey() const override { return key_; }
    void SaveToDir(omDir& dir, int flags) override {
        dir.SetInt("n", number);
        lastFlags = flags;
    }
    // A missing "n" loads as -1, so a load from a sub-dir without it shows up in number.
    void LoadFromDir(const omDir& dir, int flags) override {
        number = dir.GetInt("n", -1);
        lastFlags = flags;
    }

    int number = 0;
    int lastFlags = -1;

  private:
    std::string key_;
};

class NamedSets : public ::testing::Test {
  protected:
    void SetUp() override {
        for (NumberPage* page : {&a_, &b_}) ASSERT_TRUE(manager_.RegisterPage(*page));
        for (const char* key : {"a", "b"}) ASSERT_TRUE(manager_.AddVisiblePage(key));
        ASSERT_TRUE(manager_.InitRun());
    }
    // Closes without OK and with force, so no page can keep the run open after a test.
    void TearDown() override { manager_.ClosePages(false, true); }

    NumberPage a_{"a"};
    NumberPage b_{"b"};
    omSettingsManager manager_;
    omDir tree_;
};

TEST_F(NamedSets, CreateNamesSetsUniquelyAndKeepsEveryShownPage) {
    // StoreOf leaves a "fls" sub-dir in tree_, and the sets are read from and written to that
    // sub-dir.
    omNamedSettingsSets sets(omNamedSettingsSets::StoreOf(tree_, "fls"));
    ASSERT_TRUE(tree_.HasSubDir("fls"));
    for (int i = 0; i < 3; ++i) {
        a_.number = 10 + i;
        // UniqueName adds a counter to a taken name, so the three calls give "Filter", "Filter1"
        // and "Filter2". The flags are passed on to each page's SaveToDir.
        ASSERT_TRUE(sets.Create(sets.UniqueName("Filter"), manager_, 0x2000));
    }
    EXPECT_EQ(sets.Names(), (std::vector<std::string>{"Filter", "Filter1", "Filter2"}));
    EXPECT_EQ(a_.lastFlags, 0x2000);
    EXPECT_EQ(sets.UniqueName(""), "Name");
    const omDir filter1 = tree_.GetSubDir("fls").GetSubDir("Filter1");
    // Each set holds one sub-dir per shown page, named by GetKey; Filter1 was saved while
    // a_.number was 11.
    EXPECT_EQ(filter1.GetSubDir("a").GetInt("n", -1), 11);
    EXPECT_TRUE(filter1.HasSubDir("b"));
    // A set that holds something is not created again.
    EXPECT_FALSE(sets.Create("Filter", manager_, 0));
}

TEST_F(NamedSets, OverwriteLoadRenameAndDelete) {
    omNamedSettingsSets sets(omNamedSettingsSets::StoreOf(tree_, "fls"));
    a_.number = 1;
    ASSERT_TRUE(sets.Create("Office", manager_, 0));
    ASSERT_TRUE(sets.Create("Lab", manager_, 0));
    a_.number = 2;
    ASSERT_TRUE(sets.Overwrite("Office", manager_, 0));
    EXPECT_FALSE(sets.Overwrite("Missing", manager_, 0));

    a_.number = 0;
    ASSERT_TRUE(sets.Load("Office", manager_, 0x1000));
    EXPECT_EQ(a_.number, 2);
    EXPECT_EQ(a_.lastFlags, 0x1000);
    ASSERT_TRUE(sets.Load("Lab", manager_, 0));
    EXPECT_EQ(a_.number, 1);
    EXPECT_FALSE(sets.Load("Missing", manager_, 0));

    // Renaming to the same name, to a taken name or to an empty name does not move the set; only a
    // free new name does, and the old name is then gone.
    EXPECT_EQ(sets.Rename("Office", "Office"), omNamedSettingsSets::RenameResult::kUnchanged);
    EXPECT_EQ(sets.Rename("Office", "Lab"), omNamedSettingsSets::RenameResult::kRefused);
    EXPECT_EQ(sets.Rename("Office", ""), omNamedSettingsSets::RenameResult::kRefused);
    EXPECT_EQ(sets.Rename("Office", "Home"), omNamedSettingsSets::RenameResult::kRenamed);
    EXPECT_FALSE(sets.Has("Office"));
    a_.number = 0;
    ASSERT_TRUE(sets.Load("Home", manager_, 0));
    EXPECT_EQ(a_.number, 2);

    EXPECT_TRUE(sets.Delete("Lab"));
    EXPECT_EQ(sets.Names(), (std::vector<std::string>{"Home"}));
    EXPECT_FALSE(sets.Delete("Lab"));
}

TEST_F(NamedSets, InclusionChoicesDefaultToColorsOnly) {
    omNamedSettingsSets sets(omNamedSettingsSets::StoreOf(tree_, "fls"));
    EXPECT_FALSE(sets.IncludeGroups());
    EXPECT_TRUE(sets.IncludeColors());
    sets.SetInclusion(true, false);
    EXPECT_TRUE(tree_.GetSubDir("fls").GetBool("inc_grp", false));
    EXPECT_FALSE(tree_.GetSubDir("fls").GetBool("inc_col", true));
    // The stored choices are no sets.
    EXPECT_TRUE(sets.Names().empty());
}

}  // namespace
