#include "platform/in_place_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/temporary_file.h"
#include "tests/file_bytes.h"
#include "tests/platform/run_as.h"

namespace {

namespace fs = std::filesystem;
using platform::KeptBytesFate;

const std::string kOld = "old head" + std::string(300000, 'o') + "old tail";
const std::string kNew = "new head" + std::string(200000, 'n') + "new tail";
const std::string kNewer = "the owner's newer list";

// What a settle tells, as one number a child's exit status can carry: 1 for
// old bytes put back, plus 2 + 2 * the fate of the one copy that stays (100
// more when more than one stays).
int Told(bool restored, std::optional<KeptBytesFate> fate) {
    return (restored ? 1 : 0) + (fate ? 2 + 2 * static_cast<int>(*fate) : 0);
}

int Told(const platform::InPlaceWriteLeftovers& found) {
    const std::optional<KeptBytesFate> fate =
        found.kept.empty() ? std::nullopt : std::optional(found.kept.front().fate);
    return Told(found.restored, fate) + (found.kept.size() > 1 ? 100 : 0);
}

// Where a save is killed: half way through the new bytes, once every new
// byte is written but before the record says so.
enum class KillAt { kHalfWritten, kAllWritten };

// An in-place save of the owner's (kUserB's) list by a member of its group
// (kUserA, the saver) in a folder both may write, without the sticky bit.
class InPlaceWriteTest : public ::testing::Test {
  protected:
    InPlaceWriteTest() {
        std::string dir = (fs::temp_directory_path() / "vexa-in-place-XXXXXX").string();
        root_ = ::mkdtemp(dir.data());
        folder_ = root_ / "shared";
        list_ = folder_ / "list.kpz";
    }
    ~InPlaceWriteTest() override {
        fs::remove_all(root_);
        fs::remove_all(DataFolderOf(kUserA).parent_path());
    }

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "only root can act as three users";
        // No record of another test's saves.
        fs::remove_all(DataFolderOf(kUserA).parent_path());
        fs::create_directories(folder_);
        ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
        std::ofstream(list_, std::ios::binary) << kOld;
        std::ofstream(folder_ / "other.kpz", std::ios::binary) << "another list";
        for (const fs::path& file : {list_, folder_ / "other.kpz"}) {
            ASSERT_EQ(::chown(file.c_str(), kUserB, kSharedGroup), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
        }
    }

    // The saver's save of kNew into the list, killed at `at`; the run's status.
    int CutSave(KillAt at) {
        return RunAs(kUserA, [&] {
            platform::TemporaryFile temp;
            if (!temp.Create(list_) ||
                ::write(temp.Fd(), kNew.data(), kNew.size()) != static_cast<ssize_t>(kNew.size()) ||
                !temp.TakeOverAttributes() || !temp.WritesInPlace()) {
                return 1;
            }
            platform::PutTemporaryInPlace(temp, [&](int, const struct stat&) {
                const int fd = ::open(list_.c_str(), O_WRONLY | O_CLOEXEC);
                const size_t size = at == KillAt::kHalfWritten ? kNew.size() / 2 : kNew.size();
                if (fd >= 0 && ::pwrite(fd, kNew.data(), size, 0) == static_cast<ssize_t>(size) &&
                    at == KillAt::kAllWritten) {
                    (void)!::ftruncate(fd, static_cast<off_t>(kNew.size()));
                }
                ::raise(SIGKILL);
            });
            return 2;
        });
    }

    // What a settle of `file` as `user` tells (Told), or 200 + when it failed.
    int Settle(uid_t user, const fs::path& file) {
        return RunAs(user, [&] { return Told(platform::SettleInPlaceWritesOf(file)); });
    }

    // The files a save leaves beside the list: the copies of old and new bytes.
    std::vector<fs::path> Copies(std::string_view marker) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (entry.path().filename().string().find(marker) != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    size_t Records() const {
        const fs::path records = DataFolderOf(kUserA) / "vexa" / "cut-saves";
        if (!fs::exists(records)) return 0;
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(records), fs::directory_iterator()));
    }

    fs::path root_;
    fs::path folder_;
    fs::path list_;
};

// What the owner did to the list after the cut, and the saver's next
// opening of it (under the name it has then).
struct LaterWrite {
    const char* what;
    std::function<void(const fs::path& list)> meanwhile;
    const char* openedAs;
    bool putBack;
    std::optional<KeptBytesFate> told;
};

class InPlaceWriteLaterTest : public InPlaceWriteTest,
                              public ::testing::WithParamInterface<LaterWrite> {};

void Overwrite(const fs::path& list, const std::string& bytes) {
    std::ofstream(list, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_P(InPlaceWriteLaterTest, ACutSaveGoesBackOnlyIntoTheFileAsTheCutLeftIt) {
    const LaterWrite& later = GetParam();
    ASSERT_EQ(CutSave(KillAt::kHalfWritten), 200) << "killed";
    const std::string cut = FileBytes(list_);
    ASSERT_EQ(cut.size(), kOld.size());
    ASSERT_NE(cut, kOld);
    const std::vector<fs::path> kept = Copies(platform::kOldBytesMarker);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(FileBytes(kept[0]), kOld);
    ASSERT_EQ(Copies(platform::kNewBytesMarker).size(), 1u) << "the new bytes stay for the record";
    // The owner is told of the saver's copy, and nothing changes.
    EXPECT_EQ(Settle(kUserB, list_), Told(false, KeptBytesFate::kAnotherUsersSave));
    EXPECT_EQ(FileBytes(list_), cut);

    later.meanwhile(list_);
    const fs::path opened = folder_ / later.openedAs;
    const std::string before = FileBytes(opened);
    // The saver's opening of another list first: it is not that list's save.
    EXPECT_EQ(Settle(kUserA, folder_ / "other.kpz"), 0);
    EXPECT_EQ(FileBytes(folder_ / "other.kpz"), "another list");
    EXPECT_EQ(Settle(kUserA, opened), Told(later.putBack, later.told));
    EXPECT_EQ(FileBytes(opened), later.putBack ? kOld : before);
    if (later.putBack) {
        EXPECT_TRUE(Copies(".~vexa").empty());
        EXPECT_EQ(Records(), 0u);
        return;
    }
    // Never rolled back later either, and the copy keeps the old bytes.
    EXPECT_EQ(Settle(kUserA, opened), Told(false, later.told));
    EXPECT_EQ(FileBytes(opened), before);
    ASSERT_EQ(Copies(platform::kOldBytesMarker).size(), 1u);
    EXPECT_EQ(FileBytes(Copies(platform::kOldBytesMarker)[0]), kOld);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, InPlaceWriteLaterTest,
    ::testing::Values(
        LaterWrite{"Untouched", [](const fs::path&) {}, "list.kpz", true, std::nullopt},
        LaterWrite{"Renamed",
                   [](const fs::path& list) { fs::rename(list, list.parent_path() / "moved.kpz"); },
                   "moved.kpz", true, std::nullopt},
        LaterWrite{"RewrittenWhole", [](const fs::path& list) { Overwrite(list, kNewer); },
                   "list.kpz", false, KeptBytesFate::kFileChangedSince},
        // The save's own new bytes, written by the owner: nothing to take back.
        LaterWrite{"RewrittenWithTheSavesBytes",
                   [](const fs::path& list) { Overwrite(list, kNew); }, "list.kpz", false,
                   KeptBytesFate::kFileHoldsTheSave},
        // Removed and copied back (ext4 may give the copy the same number).
        LaterWrite{"RemovedAndCopiedBack",
                   [](const fs::path& list) {
                       const std::string bytes = FileBytes(list);
                       fs::remove(list);
                       Overwrite(list, bytes);
                       (void)!::chown(list.c_str(), kUserB, kSharedGroup);
                       ::chmod(list.c_str(), 0660);
                   },
                   "list.kpz", false, KeptBytesFate::kFileChangedSince},
        LaterWrite{
            "TruncatedBetweenOldAndNew",
            [](const fs::path& list) { fs::resize_file(list, (kOld.size() + kNew.size()) / 2); },
            "list.kpz", false, KeptBytesFate::kFileChangedSince},
        LaterWrite{"Appended",
                   [](const fs::path& list) {
                       std::ofstream(list, std::ios::binary | std::ios::app) << "more";
                   },
                   "list.kpz", false, KeptBytesFate::kFileChangedSince}),
    [](const auto& info) { return std::string(info.param.what); });

// While the saver may not write (or read) the list, it is told so (the
// system's reason), and nothing it needs is removed: once it may, the old
// bytes go back.
TEST_F(InPlaceWriteTest, AListTheSaverMayNotWriteNowIsPutBackOnceItMay) {
    ASSERT_EQ(CutSave(KillAt::kHalfWritten), 200);
    for (const mode_t mode : {0600, 0640}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(list_.c_str(), mode), 0);
        EXPECT_EQ(Settle(kUserA, list_), Told(false, KeptBytesFate::kCouldNotPutBack));
        EXPECT_EQ(Copies(platform::kNewBytesMarker).size(), 1u);
    }
    ASSERT_EQ(::chmod(list_.c_str(), 0660), 0);
    EXPECT_EQ(Settle(kUserA, list_), Told(true, std::nullopt));
    EXPECT_EQ(FileBytes(list_), kOld);
}

// A save killed once every new byte is in the list is never rolled back;
// one whose record says it is done but whose copies could not be removed
// is finished quietly.
TEST_F(InPlaceWriteTest, ASaveWithEveryNewByteWrittenIsNeverRolledBack) {
    ASSERT_EQ(CutSave(KillAt::kAllWritten), 200);
    EXPECT_EQ(Settle(kUserA, list_), Told(false, KeptBytesFate::kFileHoldsTheSave));
    EXPECT_EQ(FileBytes(list_), kNew);

    Overwrite(list_, kOld);
    const int saved = RunAs(kUserA, [&] {
        platform::TemporaryFile temp;
        if (!temp.Create(list_) || ::write(temp.Fd(), kNewer.data(), kNewer.size()) < 0 ||
            !temp.TakeOverAttributes() || !FailSystemCall(__NR_unlinkat, EPERM)) {
            return 1;
        }
        return platform::PutTemporaryInPlace(temp) ? 0 : 2;
    });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(Records(), 2u) << "the first save's, and the done one's";
    EXPECT_EQ(Settle(kUserA, list_), Told(false, KeptBytesFate::kFileHoldsTheSave));
    EXPECT_EQ(FileBytes(list_), kNewer);
    EXPECT_EQ(Records(), 1u) << "only the first save's stays";
}

// A member of the group moves the saver's copy of old bytes to the name of
// another list's copy and puts bytes of its own at the copy's name; root
// rewrites a copy the saver owns. Neither writes anything anywhere.
TEST_F(InPlaceWriteTest, ARenamedOrRewrittenCopyWritesNothing) {
    ASSERT_EQ(CutSave(KillAt::kHalfWritten), 200);
    const std::string cut = FileBytes(list_);
    const fs::path kept = Copies(platform::kOldBytesMarker).at(0);
    const std::string suffix = kept.filename().string().substr(std::string("list.kpz").size());
    const fs::path moved = folder_ / ("other.kpz" + suffix);
    ASSERT_EQ(RunAs(kUserB,
                    [&] {
                        if (::rename(kept.c_str(), moved.c_str()) != 0) return 1;
                        std::ofstream(kept, std::ios::binary) << "the member's bytes";
                        return 0;
                    }),
              0);
    EXPECT_EQ(Settle(kUserA, folder_ / "other.kpz"), Told(false, KeptBytesFate::kNoRecord));
    EXPECT_EQ(Settle(kUserA, list_), Told(false, KeptBytesFate::kCopyChanged));
    EXPECT_EQ(FileBytes(list_), cut);
    EXPECT_EQ(FileBytes(folder_ / "other.kpz"), "another list");

    // Put back where it was, but with other bytes: still nothing is written.
    fs::remove(kept);
    fs::rename(moved, kept);
    {
        std::fstream copy(kept, std::ios::binary | std::ios::in | std::ios::out);
        copy << "rewritten";
    }
    EXPECT_EQ(Settle(kUserA, list_), Told(false, KeptBytesFate::kCopyChanged));
    EXPECT_EQ(FileBytes(list_), cut);
}

// A posix ACL entry, as the kernel stores it in an xattr.
struct AclEntry {
    uint16_t tag;
    uint16_t permissions;
    uint32_t id;
};

// A shared folder whose default ACL lets a third user (no member of the
// list's group) read and write what is made in it: the copy of old bytes
// inherits none of it, and nobody else may write it.
TEST_F(InPlaceWriteTest, TheCopyOfOldBytesInheritsNoAccessFromTheFolder) {
    constexpr uint32_t kVersion = 2;
    constexpr uint32_t kUndefined = static_cast<uint32_t>(-1);
    const AclEntry entries[] = {{0x01, 7, kUndefined},
                                {0x02, 7, kUserC},
                                {0x04, 7, kUndefined},
                                {0x10, 7, kUndefined},
                                {0x20, 5, kUndefined}};
    std::string acl(reinterpret_cast<const char*>(&kVersion), sizeof kVersion);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    if (::setxattr(folder_.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    }
    ASSERT_EQ(CutSave(KillAt::kHalfWritten), 200);
    const fs::path kept = Copies(platform::kOldBytesMarker).at(0);
    EXPECT_LT(::getxattr(kept.c_str(), "system.posix_acl_access", nullptr, 0), 0);
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kUserA);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the list's read bits, written by the saver alone";
    EXPECT_EQ(RunAs(kUserC, [&] { return ::open(kept.c_str(), O_RDONLY) < 0 ? 0 : 1; }), 0);
    EXPECT_EQ(RunAs(kUserB, [&] { return ::open(kept.c_str(), O_WRONLY) < 0 ? 0 : 1; }), 0);
    EXPECT_EQ(Settle(kUserA, list_), Told(true, std::nullopt));
    EXPECT_EQ(FileBytes(list_), kOld);
}

// Two saves into one list at once: the second is refused as busy.
TEST_F(InPlaceWriteTest, ASecondSaveWhileOneIsUnderWayIsRefusedAsBusy) {
    const int held = ::open(list_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(RunAs(kUserA,
                    [&] {
                        platform::TemporaryFile temp;
                        if (!temp.Create(list_) || !temp.TakeOverAttributes()) return 1;
                        if (platform::PutTemporaryInPlace(temp)) return 2;
                        return errno == EBUSY ? 0 : 3;
                    }),
              0);
    ::close(held);
    EXPECT_EQ(FileBytes(list_), kOld);
    EXPECT_TRUE(Copies(".~vexa").empty());
}

}  // namespace
