#include "addressdb/address_info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "addressdb/addr_group_info.h"
#include "foundation/values/val_string_data.h"

namespace {

TEST(AddrInfo, StartsEmpty) {
    CAddrInfo info;
    EXPECT_EQ(info.GetRawText(), "");
    EXPECT_EQ(info.GetSystemName(), "");
    EXPECT_EQ(info.GetUserName(), "");
    EXPECT_EQ(info.Flags(), 0u);
    EXPECT_EQ(info.DestBits(), 0u);
    EXPECT_EQ(info.SourceBits(), 0u);
    EXPECT_EQ(info.GetColor(), 0u);
    EXPECT_EQ(info.Group(), nullptr);
    EXPECT_FALSE(info.IsPlaceholder());
    EXPECT_FALSE(info.IsShownByName());
}

TEST(AddrInfo, SystemNameCarriesTheUserNameUntilTheUserEditsIt) {
    CAddrInfo info;
    ASSERT_TRUE(info.SetSystemName("Acme-123456"));
    EXPECT_EQ(info.Flags(), kAddrSystemNameSet);
    EXPECT_EQ(info.GetUserName(), "Acme-123456");

    EXPECT_NE(info.SetUserName("printer"), 0);
    EXPECT_TRUE(info.Flags() & kAddrUserNameEdited);
    ASSERT_TRUE(info.SetSystemName("learned.example"));
    EXPECT_EQ(info.GetSystemName(), "learned.example");
    EXPECT_EQ(info.GetUserName(), "printer");

    // Naming it back to the system name ends the edit; the name follows again.
    EXPECT_EQ(info.SetUserName("learned.example"), 0);
    EXPECT_FALSE(info.Flags() & kAddrUserNameEdited);
    ASSERT_TRUE(info.SetSystemName("other"));
    EXPECT_EQ(info.GetUserName(), "other");
}

TEST(AddrInfo, SnapshotOutlivesARename) {
    CAddrInfo info;
    info.SetSystemName("first name");
    const AddrName before = info.GetUserName();
    info.SetSystemName("second name");
    EXPECT_EQ(before, "first name");
    EXPECT_STREQ(before.c_str(), "first name");
    EXPECT_EQ(info.GetUserName(), "second name");
}

// A learned name with zero bytes reads the same through c_str() and view():
// the zero bytes are left out, the text after them kept.
TEST(AddrInfo, ZeroBytesOfANameAreLeftOut) {
    CAddrInfo info;
    ASSERT_TRUE(info.SetSystemName(std::string("nul\0byte\0", 9)));
    const AddrName name = info.GetUserName();
    EXPECT_EQ(name.view(), "nulbyte");
    EXPECT_EQ(std::string(name.c_str()), name.view());
}

TEST(AddrInfo, PersistenceAndBitWordsLeaveOtherBitsAlone) {
    CAddrInfo info;
    info.SetSystemName("x");
    info.SetPersistent(true);
    EXPECT_EQ(info.Flags(), kAddrSystemNameSet | kAddrPersistent);
    info.SetPersistent(false);
    EXPECT_EQ(info.Flags(), kAddrSystemNameSet);

    info.SetDestBits(0x5);
    info.SetSourceBits(0x2);
    info.ClearDestBits(0x1);
    EXPECT_EQ(info.DestBits(), 0x4u);
    EXPECT_EQ(info.SourceBits(), 0x2u);
}

TEST(AddrInfo, NewComesFromThePoolAndDeleteReturnsIt) {
    CAddrInfo* info = new CAddrInfo();
    ASSERT_NE(info, nullptr);
    info->SetSystemName("pooled");
    delete info;
    CAddrGroupInfo* group = new CAddrGroupInfo();
    ASSERT_NE(group, nullptr);
    delete static_cast<IF_AddressInfo*>(group);
}

// The database's group of a name, counted for the test.
class FakeGroups : public IF_AddrGroupFinder {
  public:
    ~FakeGroups() { delete shared_; }
    CAddrGroupInfo* FindOrAddAddrGroup(omValStringData& name) override {
        ++calls;
        lastName = std::string(name.View());
        if (!shared_) shared_ = CAddrGroupInfo::CreateWithName(name);
        return shared_;
    }
    CAddrGroupInfo* Shared() const { return shared_; }

    int calls = 0;
    std::string lastName;

  private:
    CAddrGroupInfo* shared_ = nullptr;
};

TEST(AddrInfo, OwnedGroupIsMergedIntoTheSharedGroup) {
    omValRef name(omValStringData::New("servers"));
    auto* nameValue = static_cast<omValStringData*>(name.Get());
    CAddrInfo incoming;
    ASSERT_TRUE(incoming.AttachOwnedGroup(*nameValue));
    EXPECT_EQ(nameValue->RefCount(), 2);
    EXPECT_TRUE(incoming.Flags() & kAddrOwnsGroup);
    ASSERT_NE(incoming.Group(), nullptr);
    EXPECT_EQ(incoming.Group()->GetNameValue(), nameValue);
    EXPECT_EQ(incoming.Group()->GetRawText(), "servers");

    FakeGroups groups;
    CAddrInfo target;
    CAddrInfo::MergeGroup(target, incoming, groups);
    EXPECT_EQ(groups.calls, 1);
    EXPECT_EQ(groups.lastName, "servers");
    EXPECT_EQ(target.Group(), groups.Shared());
    EXPECT_FALSE(target.Flags() & kAddrOwnsGroup);
    // The incoming info's own group is gone, and with it its name reference.
    EXPECT_FALSE(incoming.Flags() & kAddrOwnsGroup);
    EXPECT_EQ(incoming.Group(), nullptr);
    EXPECT_EQ(nameValue->RefCount(), 2);  // held by the test and the shared group

    // An incoming info without a group clears the target's.
    CAddrInfo none;
    CAddrInfo::MergeGroup(target, none, groups);
    EXPECT_EQ(target.Group(), nullptr);
    EXPECT_EQ(groups.calls, 1);
}

TEST(AddrInfo, GroupNameValueIsMadeOnceFromTheRawText) {
    CAddrGroupInfo group;
    group.SetRawText("lab");
    omValStringData* first = group.GetNameValue();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->View(), "lab");
    EXPECT_EQ(group.GetNameValue(), first);
}

// One thread renames while others read: every text a reader holds stays whole
// (a reader never sees text that was freed or half written), and the names and
// flags change together.
TEST(AddrInfoStress, ReadersSeeWholeNamesWhileOthersRename) {
    CAddrInfo info;
    info.SetSystemName("start");
    std::atomic<bool> stop{false};
    std::atomic<int> badTexts{0};
    std::atomic<int> brokenInvariants{0};

    // Names made of one repeated letter whose count depends on the letter.
    auto nameOf = [](int i) { return std::string(8 + i % 23, static_cast<char>('a' + i % 26)); };
    auto isWhole = [](std::string_view text) {
        if (text == "start") return true;
        if (text.empty()) return false;
        const int letter = text[0] - 'a';
        if (letter < 0 || letter >= 26) return false;
        for (char c : text) {
            if (c != text[0]) return false;
        }
        return text.size() >= 8 && text.size() < 31;
    };

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                const AddrName user = info.GetUserName();
                const AddrName system = info.GetSystemName();
                if (!isWhole(user.view()) || !isWhole(system.view())) badTexts.fetch_add(1);
                CAddrInfo::NameEditor edit(info);
                // Without the user's edit flag the user name is the system name.
                if (!(edit.Flags() & kAddrUserNameEdited) &&
                    !(edit.UserName() == edit.SystemName())) {
                    brokenInvariants.fetch_add(1);
                }
            }
        });
    }
    std::thread userEditor([&] {
        for (int i = 0; i < 20000; ++i) {
            const AddrName system = info.GetSystemName();
            info.SetUserName(i % 2 ? std::string(system.view()) : nameOf(i * 7));
        }
    });
    for (int i = 0; i < 20000; ++i) info.SetSystemName(nameOf(i));
    userEditor.join();
    stop.store(true);
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(badTexts.load(), 0);
    EXPECT_EQ(brokenInvariants.load(), 0);
}

}  // namespace
