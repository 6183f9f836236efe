#include "platform/temporary_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_error_text.h"
#include "platform/folder_entries.h"
#include "platform/in_place_write.h"
#include "tests/file_bytes.h"
#include "tests/platform/run_as.h"

namespace {

namespace fs = std::filesystem;

class TemporaryFileTest : public ::testing::Test {
  protected:
    TemporaryFileTest() {
        std::string dir = (fs::temp_directory_path() / "vexa-temporary-XXXXXX").string();
        folder_ = ::mkdtemp(dir.data());
    }
    ~TemporaryFileTest() override { fs::remove_all(folder_); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder_;
};

TEST_F(TemporaryFileTest, NamesFileBesideItsTargetAndGoesUnlessRenamedIntoPlace) {
    const fs::path target = folder_ / "report.txt";
    fs::path gone;
    {
        platform::TemporaryFile temp;
        ASSERT_TRUE(temp.Create(target));
        gone = temp.Path();
        EXPECT_EQ(gone.parent_path(), folder_);
        EXPECT_TRUE(platform::IsTemporaryFileName(gone.filename().string())) << gone;
        struct stat info {};
        ASSERT_EQ(::stat(gone.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(fs::exists(gone)) << "dropped without a rename";

    platform::TemporaryFile temp;
    ASSERT_TRUE(temp.Create(target));
    ASSERT_EQ(::write(temp.Fd(), "new", 3), 3);
    const fs::path path = temp.Path();
    ASSERT_TRUE(temp.PutInPlace());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Read(target), "new");
    EXPECT_TRUE(temp.Path().empty());
}

TEST(TemporaryFileName, OnlyTheProgramsPatternCounts) {
    for (const char* name : {"r.txt.~vexaAbC123", "Net 2024-03-05 09h00.htm.~vexa0x9Zq_"}) {
        EXPECT_TRUE(platform::IsTemporaryFileName(name)) << name;
    }
    for (const char* name : {"r.txt", "r.txt.~vexa", "r.txt.~vexaAbC12", "r.txt.~vexaAbC1234",
                             ".~vexaAbC123", "r.txt.AbC123"}) {
        EXPECT_FALSE(platform::IsTemporaryFileName(name)) << name;
    }
}

// What a crashed run left goes; what a writer still holds, what is no
// temporary file of the program, and whatever a link points to stay.
TEST_F(TemporaryFileTest, OnlyTemporaryFilesNoWriterHoldsAreRemoved) {
    // A writer in another process that ended without cleaning up.
    std::string crashed;
    {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::TemporaryFile temp;
            const bool made = temp.Create(folder_ / "a.txt");
            const std::string name = made ? temp.Path().string() : std::string();
            (void)!::write(pipeFds[1], name.data(), name.size());
            ::_exit(0);  // no destructor runs: as if the run crashed
        }
        ::close(pipeFds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) crashed.append(buffer, n);
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(fs::exists(crashed));
    const fs::path written = folder_ / "b.htm.~vexaQwErTy";
    std::ofstream(written) << "half";
    platform::TemporaryFile held;
    ASSERT_TRUE(held.Create(folder_ / "c.htm"));
    const fs::path other = folder_ / "notes.txt";
    std::ofstream(other) << "keep";
    const fs::path elsewhere = folder_ / "elsewhere";
    fs::create_directory(elsewhere);
    std::ofstream(elsewhere / "target") << "keep";
    const fs::path link = folder_ / "d.txt.~vexaLinked";
    fs::create_symlink(elsewhere / "target", link);
    const fs::path directory = folder_ / "e.txt.~vexaFolder";
    fs::create_directory(directory);
    // Another user's file in a shared folder is that user's business (only
    // root can make one here).
    const fs::path foreign = folder_ / "f.kpz.~vexaOthers";
    std::ofstream(foreign) << "theirs";
    const bool foreignMade = ::geteuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0;
    if (!foreignMade) fs::remove(foreign);

    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(folder_), 2u);
    EXPECT_EQ(fs::exists(foreign), foreignMade);
    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_FALSE(fs::exists(written));
    EXPECT_TRUE(fs::exists(held.Path()));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(elsewhere / "target"), "keep");
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(folder_ / "missing"), 0u);
}

// A save through a link writes beside the file the link names, so a crashed
// save's temporary file is looked for there as well as beside the link.
TEST_F(TemporaryFileTest, StaleTemporariesOfALinkedTargetAreLookedForBesideTheFile) {
    const fs::path elsewhere = folder_ / "elsewhere";
    fs::create_directory(elsewhere);
    std::ofstream(elsewhere / "list.kpz") << "list";
    const fs::path stale = elsewhere / "list.kpz.~vexaQwErTy";
    std::ofstream(stale) << "half";
    const fs::path link = folder_ / "link.kpz";
    fs::create_symlink(elsewhere / "list.kpz", link);
    const fs::path besideLink = folder_ / "link.kpz.~vexaAsDfGh";
    std::ofstream(besideLink) << "half";

    EXPECT_EQ(platform::RemoveStaleTemporaryFilesOf(link), 2u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(besideLink));
}

// In a folder that several users write, another user's temporary file is
// theirs to clean up.
TEST_F(TemporaryFileTest, AnotherUsersTemporaryFileStays) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const fs::path foreign = folder_ / "f.txt.~vexaOthErs";
    std::ofstream(foreign) << "another user's";
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(folder_), 0u);
    EXPECT_TRUE(fs::exists(foreign));
}

TEST_F(TemporaryFileTest, AFailedAtomicWriteLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path blocked = folder_ / "blocked";
    fs::create_directory(blocked);  // a folder where the file should go
    std::ofstream(blocked / "inside") << "x";
    EXPECT_FALSE(platform::WriteFileAtomically(blocked, "content"));
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_TRUE(platform::WriteFileAtomically(folder_ / "fine", "content"));
    for (const auto& entry : fs::directory_iterator(folder_)) {
        EXPECT_FALSE(platform::IsTemporaryFileName(entry.path().filename().string()))
            << entry.path();
    }
}

// A new file takes its name whole and only while no file has it: an existing
// file (or link) is never replaced, and no temporary file is left either way.
TEST_F(TemporaryFileTest, ANewFileNeverReplacesOneThatIsThere) {
    std::ofstream(folder_ / "taken") << "theirs";
    fs::create_symlink(folder_ / "elsewhere", folder_ / "link");
    errno = 0;
    EXPECT_FALSE(platform::WriteNewFileAtomically(folder_ / "taken", "ours"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(platform::WriteNewFileAtomically(folder_ / "link", "ours"));
    EXPECT_EQ(Read(folder_ / "taken"), "theirs");
    EXPECT_FALSE(fs::exists(folder_ / "elsewhere"));
    EXPECT_TRUE(platform::WriteNewFileAtomically(folder_ / "free", "ours"));
    EXPECT_EQ(Read(folder_ / "free"), "ours");
    for (const auto& entry : fs::directory_iterator(folder_)) {
        EXPECT_FALSE(platform::IsTemporaryFileName(entry.path().filename().string()))
            << entry.path();
    }
}

// A new file gets what the umask leaves of 0666 (0600 when private); a
// replaced file keeps its own permissions.
TEST_F(TemporaryFileTest, AtomicWritesKeepTheOldModeAndGiveNewFilesTheUmasksMode) {
    const mode_t previousMask = ::umask(027);
    const auto mode = [](const fs::path& path) {
        struct stat s {};
        return ::stat(path.c_str(), &s) == 0 ? s.st_mode & 07777 : 0;
    };
    EXPECT_TRUE(platform::WriteFileAtomically(folder_ / "new", "x"));
    EXPECT_TRUE(platform::WriteFileAtomically(folder_ / "private", "x", true));
    std::ofstream(folder_ / "old") << "x";
    fs::permissions(folder_ / "old", static_cast<fs::perms>(0604));
    EXPECT_TRUE(platform::WriteFileAtomically(folder_ / "old", "y"));
    ::umask(previousMask);
    EXPECT_EQ(mode(folder_ / "new"), 0640u);
    EXPECT_EQ(mode(folder_ / "private"), 0600u);
    EXPECT_EQ(mode(folder_ / "old"), 0604u);
    EXPECT_EQ(Read(folder_ / "old"), "y");
}

}  // namespace

namespace {

struct Owner {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

Owner OwnerOf(const fs::path& path) {
    struct stat s {};
    if (::lstat(path.c_str(), &s) != 0) return {};
    return {s.st_uid, s.st_gid, static_cast<mode_t>(s.st_mode & 07777)};
}

ino_t InodeOf(const fs::path& path) {
    struct stat s {};
    return ::lstat(path.c_str(), &s) == 0 ? s.st_ino : 0;
}

// No temporary file and no kept copy of old or new bytes.
bool NoTemporaryFileIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(platform::kMarker) != std::string::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A run as root replaces a user's file: it stays the user's.
TEST_F(TemporaryFileTest, RootKeepsTheOwnerOfReplacedFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const fs::path old = folder_ / "registry";
    std::ofstream(old) << "old";
    ASSERT_EQ(::chown(old.c_str(), kUserA, kSharedGroup), 0);
    ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
    EXPECT_TRUE(platform::WriteFileAtomically(old, "new", true));
    EXPECT_EQ(Read(old), "new");
    const Owner kept = OwnerOf(old);
    EXPECT_EQ(kept.uid, kUserA);
    EXPECT_EQ(kept.gid, kSharedGroup);
    EXPECT_EQ(kept.mode, 0640u);
    EXPECT_TRUE(NoTemporaryFileIn(folder_));
}

// In a folder that a group shares, a member's save of another member's file
// cannot give the new file the old owner: the bytes go into the old file, so
// it stays its owner's and the group's. A file the member may not write is
// not taken over by a rename either.
TEST_F(TemporaryFileTest, AMemberSavingAnotherMembersFileLeavesItTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as two users";
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    const fs::path shared = folder_ / "list.kpz";
    const fs::path readOnly = folder_ / "notes.kpset";
    for (const fs::path& path : {shared, readOnly}) {
        std::ofstream(path) << "the owner's longer old content";
        ASSERT_EQ(::chown(path.c_str(), kUserB, kSharedGroup), 0);
    }
    ASSERT_EQ(::chmod(shared.c_str(), 0660), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0640), 0);

    EXPECT_EQ(RunAs(kUserA,
                    [&] {
                        if (!platform::WriteFileAtomically(shared, "member's")) return 11;
                        errno = 0;
                        if (platform::WriteFileAtomically(readOnly, "member's")) return 12;
                        return errno == EACCES ? 0 : 13;
                    }),
              0);
    EXPECT_EQ(Read(shared), "member's");
    const Owner owner = OwnerOf(shared);
    EXPECT_EQ(owner.uid, kUserB);
    EXPECT_EQ(owner.gid, kSharedGroup);
    EXPECT_EQ(owner.mode, 0660u);
    EXPECT_EQ(Read(readOnly), "the owner's longer old content");
    EXPECT_EQ(OwnerOf(readOnly).uid, kUserB);
    EXPECT_TRUE(NoTemporaryFileIn(folder_));
}

// A leftover of an earlier run as root in the user's own folder is the
// user's to replace: renamed into place, the new file is the user's.
TEST_F(TemporaryFileTest, ARootLeftoverInTheUsersOwnFolderIsReplacedByARename) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as a user";
    ASSERT_EQ(::chown(folder_.c_str(), kUserA, kUserA), 0);
    const fs::path leftover = folder_ / "settings";
    std::ofstream(leftover) << "root's old";
    ASSERT_EQ(::chmod(leftover.c_str(), 0644), 0);
    EXPECT_EQ(
        RunAs(kUserA, [&] { return platform::WriteFileAtomically(leftover, "user's") ? 0 : 1; }),
        0);
    EXPECT_EQ(Read(leftover), "user's");
    const Owner owner = OwnerOf(leftover);
    EXPECT_EQ(owner.uid, kUserA);
    EXPECT_EQ(owner.mode, 0644u);
    EXPECT_TRUE(NoTemporaryFileIn(folder_));
}

// A member's save of another member's file, written in place, killed at any
// moment: the member's next opening of the file finds it old or new, whole,
// and nothing left beside it but, where the new bytes were all in, the copy
// of the old ones.
TEST_F(TemporaryFileTest, AnInPlaceSaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as two users";
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    const fs::path list = folder_ / "list.kpz";
    const std::string old = "old head" + std::string(3 << 20, 'o') + "old tail";
    const std::string longer = "new head" + std::string(4 << 20, 'n') + "new tail";
    const std::string shorter = "new head" + std::string(1 << 20, 's') + "new tail";
    const auto reset = [&] {
        std::ofstream(list, std::ios::binary | std::ios::trunc) << old;
        return ::chown(list.c_str(), kUserB, kSharedGroup) == 0 && ::chmod(list.c_str(), 0660) == 0;
    };
    ASSERT_TRUE(reset());
    // How long a whole save takes here: the kills fall within it, most of
    // them after the new bytes are ready and the old file is written.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunAs(kUserA, [&] { return platform::WriteFileAtomically(list, longer) ? 0 : 1; }),
              0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(Read(list), longer);
    ASSERT_EQ(OwnerOf(list).uid, kUserB) << "written in place";

    std::mt19937 random(12345);
    std::uniform_int_distribution<long> delay(whole.count() / 3, whole.count());
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(reset());
        const std::string& content = round % 2 ? shorter : longer;
        const std::string data = DataFolderOf(kUserA).string();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const gid_t groups[] = {kSharedGroup};
            if (::setenv("XDG_DATA_HOME", data.c_str(), 1) != 0 || ::setgroups(1, groups) != 0 ||
                ::setgid(kUserA) != 0 || ::setuid(kUserA) != 0) {
                ::_exit(100);
            }
            ::_exit(platform::WriteFileAtomically(list, content) ? 0 : 1);
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(RunAs(kUserA,
                        [&] {
                            platform::SettleInPlaceWritesOf(list);
                            return (platform::RemoveStaleTemporaryFilesOf(list), 0);
                        }),
                  0);
        const std::string now = Read(list);
        EXPECT_TRUE(now == old || now == content) << now.size() << " bytes";
        EXPECT_EQ(OwnerOf(list).uid, kUserB);
        // Killed once every new byte was in, before the save was recorded
        // done: the old bytes stay kept (the user is told), never put back.
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (now == content && name.find(platform::kOldBytesMarker) != std::string::npos) {
                fs::remove(entry.path());
            }
        }
        EXPECT_TRUE(NoTemporaryFileIn(folder_));
    }
}

// Where the file system cannot set room aside, a write that fails half way
// through the old file's bytes puts them back.
TEST_F(TemporaryFileTest, AnInPlaceWriteThatFailsHalfWayPutsTheOldBytesBack) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as two users";
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    const fs::path list = folder_ / "list.kpz";
    const std::string old(64 * 1024, 'o');
    std::ofstream(list, std::ios::binary) << old;
    ASSERT_EQ(::chown(list.c_str(), kUserB, kSharedGroup), 0);
    ASSERT_EQ(::chmod(list.c_str(), 0660), 0);
    const ino_t inode = InodeOf(list);
    const int status = RunAs(kUserA, [&] {
        platform::TemporaryFile temp;
        const std::string longer(256 * 1024, 'n');
        if (!temp.Create(list) || ::write(temp.Fd(), longer.data(), longer.size()) !=
                                      static_cast<ssize_t>(longer.size())) {
            return 1;
        }
        if (!temp.TakeOverAttributes()) return 2;
        // Writes end at 128 KiB (EFBIG), and fallocate is not there to fail first.
        const rlimit limit{128 * 1024, 128 * 1024};
        if (!FailSystemCall(__NR_fallocate, EOPNOTSUPP) ||
            std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 3;
        }
        // A rename writes no bytes: EFBIG tells that the old file was written.
        errno = 0;
        if (platform::PutTemporaryInPlace(temp)) return 4;
        return errno == EFBIG ? 0 : 5;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(InodeOf(list), inode) << "the old file itself was written";
    EXPECT_EQ(Read(list), old);
    EXPECT_EQ(OwnerOf(list).uid, kUserB);
    EXPECT_TRUE(NoTemporaryFileIn(folder_));
}

// A name as long as the file system allows is saved: the temporary file's
// name is cut short before its mark (at a whole character), and a crashed
// save's is still found and deleted; a file of the user's whose name only
// looks like the cut name stays.
TEST_F(TemporaryFileTest, AFileWithTheLongestNameIsSaved) {
    std::string name;
    for (int i = 0; i < 125; ++i) name += "\xc3\xa9";  // 250 bytes of two-byte characters
    name += "x.kpz";
    ASSERT_EQ(name.size(), 255u);
    const fs::path file = folder_ / name;
    EXPECT_TRUE(platform::WriteFileAtomically(file, "first")) << std::strerror(errno);
    EXPECT_TRUE(platform::WriteFileAtomically(file, "second")) << std::strerror(errno);
    EXPECT_EQ(Read(file), "second");

    platform::TemporaryFile temp;
    ASSERT_TRUE(temp.Create(file)) << std::strerror(errno);
    const std::string made = temp.Path().filename().string();
    EXPECT_LE(made.size(), 255u);
    EXPECT_TRUE(platform::IsTemporaryFileName(made)) << made;
    const std::string base = made.substr(0, made.rfind(".~vexa"));
    EXPECT_EQ(name.rfind(base, 0), 0u) << "the name's first part";
    EXPECT_EQ(base.size() % 2, 0u) << "no character cut in two";
    temp.Remove();

    const fs::path stale = folder_ / (base + ".~vexaAbCdEf");
    std::ofstream(stale) << "half";
    const fs::path users = folder_ / base;
    std::ofstream(users) << "the user's";
    EXPECT_EQ(platform::RemoveStaleTemporaryFilesOf(file), 1u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(Read(users), "the user's");
    EXPECT_EQ(Read(file), "second");
}

// Root writes through another user's link only what that user owns, and no
// one follows a link another user put in a sticky folder that everyone may
// write unless that user owns the folder (the system's guard against such
// links, applied whether it is on or not). Nothing is written or left where
// a link is refused.
TEST_F(TemporaryFileTest, LinksOfOtherUsersAreFollowedOnlyWhereTheyMayLead) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as two users";
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    const fs::path home = folder_ / "home";
    const fs::path shared = folder_ / "shared";
    fs::create_directories(home / "lists");
    fs::create_directory(shared);
    ASSERT_EQ(::chown(home.c_str(), kUserA, kUserA), 0);
    ASSERT_EQ(::chown((home / "lists").c_str(), kUserA, kUserA), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path rootsFile = folder_ / "roots-only";
    std::ofstream(rootsFile) << "root's";
    ASSERT_EQ(::chmod(rootsFile.c_str(), 0600), 0);
    const fs::path usersFile = home / "lists" / "list.kpz";
    std::ofstream(usersFile) << "A's";
    ASSERT_EQ(::chown(usersFile.c_str(), kUserA, kUserA), 0);
    const auto linkOfA = [](const fs::path& to, const fs::path& link) {
        fs::create_symlink(to, link);
        return ::lchown(link.c_str(), kUserA, kUserA) == 0;
    };
    ASSERT_TRUE(linkOfA(rootsFile, home / "to-roots.kpz"));
    ASSERT_TRUE(linkOfA(folder_ / "new-of-roots.kpz", home / "dangling.kpz"));
    ASSERT_TRUE(linkOfA(usersFile, home / "to-own.kpz"));
    ASSERT_TRUE(linkOfA(usersFile, shared / "in-shared.kpz"));

    for (const char* refused : {"home/to-roots.kpz", "home/dangling.kpz", "shared/in-shared.kpz"}) {
        errno = 0;
        EXPECT_FALSE(platform::WriteFileAtomically(folder_ / refused, "root's write")) << refused;
        EXPECT_EQ(errno, EACCES) << refused;
    }
    EXPECT_EQ(Read(rootsFile), "root's");
    EXPECT_FALSE(fs::exists(folder_ / "new-of-roots.kpz"));
    EXPECT_EQ(Read(usersFile), "A's");
    // Another user in the sticky folder is refused too; A follows A's own link.
    EXPECT_EQ(RunAs(kUserB,
                    [&] {
                        errno = 0;
                        return !platform::WriteFileAtomically(shared / "in-shared.kpz", "B's") &&
                                       errno == EACCES
                                   ? 0
                                   : 1;
                    }),
              0);
    EXPECT_EQ(
        RunAs(kUserA,
              [&] {
                  return platform::WriteFileAtomically(shared / "in-shared.kpz", "A's new") ? 0 : 1;
              }),
        0);
    EXPECT_EQ(Read(usersFile), "A's new");
    // Root through A's link to A's file: written, and it stays A's.
    EXPECT_TRUE(platform::WriteFileAtomically(home / "to-own.kpz", "root's write"));
    EXPECT_EQ(Read(usersFile), "root's write");
    EXPECT_EQ(OwnerOf(usersFile).uid, kUserA);
    EXPECT_TRUE(fs::is_symlink(home / "to-own.kpz"));
    for (const fs::path& folder : {folder_, home, home / "lists", shared}) {
        EXPECT_TRUE(NoTemporaryFileIn(folder)) << folder;
    }
}

namespace {

// What a save of a file in a folder of its saver's leaves there.
enum class Outcome {
    kReplaced,  // a new file of the saver's took the name
    kInPlace,   // the old file holds the new bytes, its owner and links kept
    kRefused,   // EACCES: nothing changed
};

struct OwnFolderCase {
    const char* what;
    uid_t owner;  // of the old file
    mode_t mode;
    bool hardLink;  // the old file has a second name
    uid_t saver;
    Outcome outcome;
};

class SaveInOwnFolderTest : public ::testing::TestWithParam<OwnFolderCase> {};

}  // namespace

// In a shared folder of the saver's own, another user's file keeps its
// owner, its links and its read-only state: it is written in place where the
// saver may write it, else refused. The saver's own files (and a leftover of
// a run as root) are replaced as always.
TEST_P(SaveInOwnFolderTest, AnotherUsersFileIsNeverTakenFromItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as two users";
    const OwnFolderCase& c = GetParam();
    std::string dir = (fs::temp_directory_path() / "vexa-own-folder-XXXXXX").string();
    const fs::path folder = ::mkdtemp(dir.data());
    const fs::path file = folder / "list.kpz";
    const fs::path second = folder / "second-name.kpz";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chown(file.c_str(), c.owner, kSharedGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.hardLink) fs::create_hard_link(file, second);
    ASSERT_EQ(::chown(folder.c_str(), c.saver, kSharedGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02770), 0);
    const ino_t inode = InodeOf(file);

    const auto save = [&] {
        errno = 0;
        if (platform::WriteFileAtomically(file, "new")) return 0;
        const bool toldWhose =
            platform::FileErrorText(file, errno).find("another user's") != std::string::npos;
        return errno == EACCES && toldWhose ? 1 : 2;
    };
    const int status = c.saver == 0 ? save() : RunAs(c.saver, save);
    const Owner now = OwnerOf(file);
    switch (c.outcome) {
        case Outcome::kReplaced:
            EXPECT_EQ(status, 0);
            EXPECT_EQ(FileBytes(file), "new");
            EXPECT_NE(InodeOf(file), inode);
            EXPECT_EQ(now.uid, c.saver);
            EXPECT_EQ(now.mode, c.mode & 0777);
            break;
        case Outcome::kInPlace:
            EXPECT_EQ(status, 0);
            EXPECT_EQ(FileBytes(file), "new");
            EXPECT_EQ(InodeOf(file), inode);
            EXPECT_EQ(now.uid, c.owner);
            EXPECT_EQ(now.mode, c.mode);
            if (c.hardLink) {
                EXPECT_EQ(FileBytes(second), "new");
            }
            break;
        case Outcome::kRefused:
            EXPECT_EQ(status, 1) << "refused, told as another user's file";
            EXPECT_EQ(FileBytes(file), "old");
            EXPECT_EQ(InodeOf(file), inode);
            EXPECT_EQ(now.uid, c.owner);
            break;
    }
    EXPECT_TRUE(NoTemporaryFileIn(folder));
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, SaveInOwnFolderTest,
    ::testing::Values(
        OwnFolderCase{"readOnlyToTheSaver", kUserB, 0644, false, kUserA, Outcome::kRefused},
        OwnFolderCase{"writableByTheSaver", kUserB, 0664, false, kUserA, Outcome::kInPlace},
        OwnFolderCase{"writableWithAHardLink", kUserB, 0664, true, kUserA, Outcome::kInPlace},
        // Root keeps the owner of a new file, but not the links of the old.
        OwnFolderCase{"withAHardLinkSavedByRoot", kUserB, 0644, true, 0, Outcome::kInPlace},
        OwnFolderCase{"theSaversOwnReadOnly", kUserA, 0444, false, kUserA, Outcome::kReplaced},
        OwnFolderCase{"theSaversOwnWithAHardLink", kUserA, 0644, true, kUserA, Outcome::kReplaced},
        OwnFolderCase{"aRootLeftoverUnreadable", 0, 0600, false, kUserA, Outcome::kReplaced}),
    [](const ::testing::TestParamInfo<OwnFolderCase>& info) { return info.param.what; });

// The rename of a save is put on disk also in a folder the saver may write
// but not read (through its file system), and a sync that fails fails the
// save.
TEST_F(TemporaryFileTest, TheFolderOfASaveIsSyncedOrTheSaveFails) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as a user";
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    const fs::path writeOnly = folder_ / "drop";
    const fs::path readable = folder_ / "open";
    for (const fs::path& folder : {writeOnly, readable}) {
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), kUserA, kUserA), 0);
    }
    ASSERT_EQ(::chmod(writeOnly.c_str(), 0300), 0);
    const auto syncs = [](const fs::path& folder) {
        const platform::Descriptor held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        errno = 0;
        return platform::SyncFolder(held.Get()) ? 0 : errno;
    };
    EXPECT_EQ(
        RunAs(kUserA,
              [&] { return platform::WriteFileAtomically(writeOnly / "list.kpz", "new") ? 0 : 1; }),
        0);
    EXPECT_EQ(Read(writeOnly / "list.kpz"), "new");
    EXPECT_EQ(RunAs(kUserA, [&] { return syncs(writeOnly); }), 0);
    EXPECT_EQ(RunAs(kUserA, [&] { return syncs(readable); }), 0);
    // Each road really syncs: the failure of its system call is told.
    EXPECT_EQ(RunAs(kUserA,
                    [&] {
                        if (!FailSystemCall(__NR_syncfs, EIO)) return 100;
                        errno = 0;
                        if (platform::WriteFileAtomically(writeOnly / "list.kpz", "newer")) {
                            return 101;
                        }
                        return errno == EIO && syncs(writeOnly) == EIO ? 0 : 102;
                    }),
              0);
    EXPECT_EQ(RunAs(kUserA,
                    [&] {
                        if (!FailSystemCall(__NR_fsync, EIO)) return 100;
                        return syncs(readable) == EIO ? 0 : 101;
                    }),
              0);
    EXPECT_EQ(syncs("/nonexistent-folder"), EBADF);
}
