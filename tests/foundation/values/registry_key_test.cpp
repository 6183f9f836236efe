/*
 * Tests CRegistryKey over a platform::RegistryStore kept in a temporary folder. Each test starts
 * with a key created under the store root and writes values through the key or the store directly.
 * It then checks that typed reads fail on other types, how ints and bools map to DWORDs, subkey
 * creation, enumeration and deletion, and that a closed key refuses every call. TearDown closes
 * the key before dropping the store and deleting the folder.
 */
#include "foundation/values/registry_key.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

class RegistryKeyTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string dir = (fs::temp_directory_path() / "vexa-regkey-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        folder_ = dir;
        store_ = std::make_unique<platform::RegistryStore>(folder_ / "registry");
        // If the nested path cannot be created the setup fails, so every test starts with an open
        // key.
        ASSERT_TRUE(key_.Create(store_->Root(), "Software\\Acme\\vexa\\Settings"));
    }
    void TearDown() override {
        key_.Close();
        store_.reset();
        fs::remove_all(folder_);
    }

    fs::path folder_;
    std::unique_ptr<platform::RegistryStore> store_;
    CRegistryKey key_;
};

TEST_F(RegistryKeyTest, ReadsSucceedOnlyForTheirOwnType) {
    ASSERT_TRUE(key_.WriteDword("dword", 7));
    ASSERT_TRUE(key_.WriteString("sz", "abc"));
    // Written through the store to get the ExpandString type, which ReadString then accepts like a
    // plain string.
    ASSERT_EQ(
        store_->SetString(key_.Key(), "expand", "%HOME%", platform::RegValueType::ExpandString),
        platform::RegResult::Ok);
    ASSERT_TRUE(key_.WriteString("longest", std::string(349, 'x')));
    // Both writes succeed, but only 349 characters read back; 350 makes ReadString fail.
    ASSERT_TRUE(key_.WriteString("too long", std::string(350, 'x')));
    ASSERT_TRUE(key_.WriteString("zero inside", std::string("ab\0cd", 5)));

    struct Case {
        const char* name;
        bool dwordOk;
        uint32_t dwordOut;  // starting from 99
        bool stringOk;
        std::string stringOut;  // starting from "old"
    };
    // A failed DWORD read of an existing non-DWORD value sets the output to 0, while a missing
    // name leaves 99; a failed string read always leaves "old". The embedded zero ends the string
    // read at "ab".
    const Case cases[] = {
        {"dword", true, 7, false, "old"},     {"sz", false, 0, true, "abc"},
        {"expand", false, 0, true, "%HOME%"},  // not expanded
        {"missing", false, 99, false, "old"}, {"longest", false, 0, true, std::string(349, 'x')},
        {"too long", false, 0, false, "old"}, {"zero inside", false, 0, true, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t dword = 99;
        EXPECT_EQ(key_.ReadDword(c.name, dword), c.dwordOk);
        EXPECT_EQ(dword, c.dwordOut);
        std::string text = "old";
        EXPECT_EQ(key_.ReadString(c.name, text), c.stringOk);
        EXPECT_EQ(text, c.stringOut);
    }
}

TEST_F(RegistryKeyTest, IntsAndBoolsGoThroughDwords) {
    ASSERT_TRUE(key_.WriteInt("neg", -2));
    ASSERT_TRUE(key_.WriteBool("on", true));
    ASSERT_TRUE(key_.WriteDword("five", 5));
    int i = 0;
    EXPECT_TRUE(key_.ReadInt("neg", i));
    EXPECT_EQ(i, -2);
    uint32_t raw = 0;
    EXPECT_TRUE(key_.ReadDword("on", raw));
    EXPECT_EQ(raw, 1u);  // stored as 0 or 1
    bool b = false;
    // ReadBool gives true for any nonzero DWORD, here 5.
    EXPECT_TRUE(key_.ReadBool("five", b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(key_.WriteString("text", "1"));
    b = true;
    // Reading a string value as a bool fails and still sets the output to false.
    EXPECT_FALSE(key_.ReadBool("text", b));
    EXPECT_FALSE(b);
}

TEST_F(RegistryKeyTest, SubkeysValuesAndAClosedKey) {
    CRegistryKey child;
    ASSERT_TRUE(child.Create(key_, "Recent File List"));
    EXPECT_EQ(child.Disposition(), platform::kRegCreatedNewKey);
    // Subkey names match case-insensitively, so this opens the first subkey, and enumeration
    // reports the spelling it was created with.
    ASSERT_TRUE(child.Create(key_, "recent file list"));  // closes the owned key first
    EXPECT_EQ(child.Disposition(), platform::kRegOpenedExistingKey);
    std::string name;
    EXPECT_TRUE(key_.EnumSubKey(0, name));
    EXPECT_EQ(name, "Recent File List");
    EXPECT_FALSE(key_.EnumSubKey(1, name));

    ASSERT_TRUE(key_.WriteDword("v", 1));
    EXPECT_TRUE(key_.DeleteValue("v"));
    EXPECT_FALSE(key_.DeleteValue("v"));
    EXPECT_TRUE(key_.DeleteSubKey("Recent File List"));
    // The child handle outlives the deleted subkey, but writes through it fail.
    EXPECT_FALSE(child.WriteDword("v", 1));  // its key is gone

    // A default-constructed key is not open and every operation on it fails; Create from an empty
    // parent handle fails too.
    CRegistryKey closed;
    uint32_t dword = 0;
    std::string text;
    EXPECT_FALSE(closed.ReadDword("v", dword));
    EXPECT_FALSE(closed.WriteDword("v", 1));
    EXPECT_FALSE(closed.ReadString("v", text));
    EXPECT_FALSE(closed.WriteString("v", "x"));
    EXPECT_FALSE(closed.EnumSubKey(0, text));
    EXPECT_FALSE(closed.DeleteValue("v"));
    EXPECT_FALSE(closed.DeleteSubKey("v"));
    EXPECT_FALSE(closed.Create(platform::RegKey(), "x"));
    EXPECT_FALSE(closed.IsOpen());
}

}  // namespace
