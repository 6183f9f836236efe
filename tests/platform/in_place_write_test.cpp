#include "platform/in_place_write.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/temporary_file.h"
#include "tests/plain_user.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `work` in a child process as `user`; its exit status, 200 when it did
// not exit, 201 when it was killed.
int RunAs(const PlainUser& user, const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return 202;
    if (child == 0) {
        const gid_t groups[] = {user.Gid()};
        if (::setgroups(1, groups) != 0 || ::setgid(user.Gid()) != 0 || ::setuid(user.Uid()) != 0) {
            ::_exit(100);
        }
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return 201;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// A user's in-place save of root's list, killed half way through writing
// the new bytes (after the kept copy was made); then what root did to the
// list meanwhile, and the saver's next look at it.
struct CutCase {
    const char* what;
    std::function<void(const fs::path& list)> meanwhile;
    bool oldBytesBack;
};

class InPlaceWriteTest : public ::testing::TestWithParam<CutCase> {
  protected:
    InPlaceWriteTest() {
        std::string dir = (fs::temp_directory_path() / "vexa-in-place-XXXXXX").string();
        folder_ = ::mkdtemp(dir.data());
    }
    ~InPlaceWriteTest() override { fs::remove_all(folder_); }

    fs::path folder_;
};

const std::string kOld = "old head" + std::string(300000, 'o') + "old tail";
const std::string kNew = "new head" + std::string(200000, 'n') + "new tail";
const std::string kNewer = "root's newer list";

// Writes the first half of the new bytes into the list and dies, as a save
// killed while it writes does.
void WriteHalfAndDie(const fs::path& list) {
    const int fd = ::open(list.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) (void)!::pwrite(fd, kNew.data(), kNew.size() / 2, 0);
    ::raise(SIGKILL);
}

TEST_P(InPlaceWriteTest, ACutSaveGoesBackOnlyIntoTheFileAsTheCutLeftIt) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    const CutCase& cut = GetParam();
    const fs::path list = folder_ / "list.kpz";
    std::ofstream(list, std::ios::binary) << kOld;
    std::ofstream(folder_ / "other.kpz") << "another list";
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    ASSERT_EQ(::chown(list.c_str(), 0, user.Gid()), 0);
    ASSERT_EQ(::chmod(list.c_str(), 0660), 0);

    EXPECT_EQ(RunAs(user,
                    [&] {
                        platform::TemporaryFile temp;
                        if (!temp.Create(list) ||
                            ::write(temp.Fd(), kNew.data(), kNew.size()) !=
                                static_cast<ssize_t>(kNew.size()) ||
                            !temp.TakeOverAttributes()) {
                            return 1;
                        }
                        temp.PutInPlace([&](int, const struct stat&) { WriteHalfAndDie(list); });
                        return 2;
                    }),
              201);
    // The list's owner is not given another user's copy, but told of it.
    const platform::InPlaceWriteLeftovers owners = platform::SettleInPlaceWritesOf(list);
    EXPECT_FALSE(owners.restored);
    ASSERT_EQ(owners.kept.size(), 1u);
    EXPECT_EQ(Read(owners.kept[0]), kOld);

    cut.meanwhile(list);
    const std::string before = Read(list);
    // The saver's next look at another list in the folder, then at this one.
    EXPECT_EQ(RunAs(user,
                    [&] {
                        platform::SettleInPlaceWritesOf(folder_ / "other.kpz");
                        const platform::InPlaceWriteLeftovers found =
                            platform::SettleInPlaceWritesOf(list);
                        return static_cast<int>(found.kept.size() * 10) + (found.restored ? 1 : 0);
                    }),
              cut.oldBytesBack ? 0 : 10);
    EXPECT_EQ(Read(list), cut.oldBytesBack ? kOld : before);
    const platform::InPlaceWriteLeftovers after = platform::SettleInPlaceWritesOf(list);
    EXPECT_EQ(after.kept.empty(), cut.oldBytesBack);
    if (!after.kept.empty()) EXPECT_EQ(Read(after.kept[0]), kOld);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, InPlaceWriteTest,
    ::testing::Values(CutCase{"Untouched", [](const fs::path&) {}, true},
                      CutCase{"RewrittenKeepingTheInode",
                              [](const fs::path& list) {
                                  std::ofstream(list, std::ios::binary | std::ios::trunc) << kNewer;
                              },
                              false},
                      CutCase{"RemovedAndMadeAgain",
                              [](const fs::path& list) {
                                  struct stat old {};
                                  ::stat(list.c_str(), &old);
                                  fs::remove(list);
                                  std::ofstream(list, std::ios::binary) << kNewer;
                                  // As writable for the saver as the file it replaced.
                                  (void)!::chown(list.c_str(), 0, old.st_gid);
                                  ::chmod(list.c_str(), 0660);
                              },
                              false},
                      // Written back as it was: still no byte but the cut write's.
                      CutCase{"RewrittenWithTheSameBytes",
                              [](const fs::path& list) {
                                  const std::string same = Read(list);
                                  std::ofstream(list, std::ios::binary | std::ios::trunc) << same;
                              },
                              true}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
