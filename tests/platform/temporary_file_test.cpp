#include "platform/temporary_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/atomic_file.h"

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

bool NoTemporaryFileIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (platform::IsTemporaryFileName(entry.path().filename().string())) return false;
    }
    return true;
}

constexpr uid_t kUserA = 54321;
constexpr uid_t kUserB = 54322;
constexpr gid_t kSharedGroup = 54330;
constexpr gid_t kOtherGroup = 54331;

}  // namespace

// A run as root (with a user's HOME) replaces the user's files: they stay the
// user's. What it makes in the user's folders is the user's too.
TEST_F(TemporaryFileTest, RootKeepsTheOwnerOfReplacedFilesAndGivesNewOnesTheFoldersOwner) {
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

    const fs::path home = folder_ / "home";
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), kUserB, kOtherGroup), 0);
    const fs::path made = home / ".config" / "vexa" / "registry";
    EXPECT_TRUE(platform::WriteFileAtomically(made, "first", true));
    for (const fs::path& path : {made, made.parent_path(), made.parent_path().parent_path()}) {
        const Owner owner = OwnerOf(path);
        EXPECT_EQ(owner.uid, kUserB) << path;
        EXPECT_EQ(owner.gid, kOtherGroup) << path;
    }
    EXPECT_EQ(OwnerOf(made).mode, 0600u);
    // Root's own folder stays root's.
    EXPECT_TRUE(platform::WriteFileAtomically(folder_ / "roots", "x"));
    EXPECT_EQ(OwnerOf(folder_ / "roots").uid, 0u);
    EXPECT_TRUE(NoTemporaryFileIn(folder_));
    EXPECT_TRUE(NoTemporaryFileIn(made.parent_path()));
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

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t groups[] = {kSharedGroup};
        if (::setgroups(1, groups) != 0 || ::setgid(kUserA) != 0 || ::setuid(kUserA) != 0) {
            ::_exit(10);
        }
        if (!platform::WriteFileAtomically(shared, "member's")) ::_exit(11);
        errno = 0;
        if (platform::WriteFileAtomically(readOnly, "member's")) ::_exit(12);
        ::_exit(errno == EACCES ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(shared), "member's");
    const Owner owner = OwnerOf(shared);
    EXPECT_EQ(owner.uid, kUserB);
    EXPECT_EQ(owner.gid, kSharedGroup);
    EXPECT_EQ(owner.mode, 0660u);
    EXPECT_EQ(Read(readOnly), "the owner's longer old content");
    EXPECT_EQ(OwnerOf(readOnly).uid, kUserB);
    EXPECT_TRUE(NoTemporaryFileIn(folder_));
}
