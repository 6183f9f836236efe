#include "platform/path_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/folder_creation.h"
#include "tests/file_bytes.h"
#include "tests/platform/run_as.h"

namespace {

namespace fs = std::filesystem;

// A link planted among the folders of a path: where, what it holds ("@"
// stands for the test's folder), whose.
struct Planting {
    const char* link;
    const char* text;
    uid_t owner;
};

enum class Step { kSave, kMakeFolders };

struct MidPathCase {
    const char* what;
    std::vector<Planting> links;
    uid_t runner;
    Step step;
    const char* path;
    int error;            // 0: the step is done
    const char* written;  // what the save wrote (or the folder made), when done
};

// In the test's folder (root's, 0755): "sticky" (1777, root's), "rootonly"
// (0700, root's, holding root's "victim") and A's "home" with A's "own"
// (0777) in it.
class MidPathLinkTest : public ::testing::TestWithParam<MidPathCase> {
  protected:
    MidPathLinkTest() {
        std::string dir = (fs::temp_directory_path() / "vexa-walk-XXXXXX").string();
        folder_ = ::mkdtemp(dir.data());
    }
    ~MidPathLinkTest() override { fs::remove_all(folder_); }

    bool MakeFolders() {
        fs::create_directories(folder_ / "home" / "own");
        fs::create_directory(folder_ / "sticky");
        fs::create_directory(folder_ / "rootonly");
        std::ofstream(folder_ / "rootonly" / "victim") << "root's";
        return ::chmod(folder_.c_str(), 0755) == 0 &&
               ::chmod((folder_ / "sticky").c_str(), 01777) == 0 &&
               ::chmod((folder_ / "rootonly").c_str(), 0700) == 0 &&
               ::chmod((folder_ / "rootonly" / "victim").c_str(), 0600) == 0 &&
               ::chown((folder_ / "home").c_str(), kUserA, kUserA) == 0 &&
               ::chown((folder_ / "home" / "own").c_str(), kUserA, kUserA) == 0 &&
               ::chmod((folder_ / "home" / "own").c_str(), 0777) == 0;
    }

    bool Plant(const Planting& planting) {
        std::string text = planting.text;
        if (text.front() == '@') text = folder_.string() + text.substr(1);
        fs::create_symlink(text, folder_ / planting.link);
        return ::lchown((folder_ / planting.link).c_str(), planting.owner, planting.owner) == 0;
    }

    // Every name under the test's folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            names.push_back(entry.path().lexically_relative(folder_).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

// Every link among the folders of a path, in the path or in a link's text,
// is followed under the same rules as a link at its last name: another
// user's link in a sticky folder everyone may write only for the folder's
// owner, and for root only to a folder of the link's owner. Where a link is
// refused nothing is written, made or replaced.
TEST_P(MidPathLinkTest, LinksAmongTheFoldersOfAPathFollowTheRulesOfTheLastName) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as other users";
    const MidPathCase& c = GetParam();
    ASSERT_TRUE(MakeFolders());
    for (const Planting& planting : c.links) ASSERT_TRUE(Plant(planting)) << planting.link;
    const std::vector<std::string> before = Names();
    const fs::path path = folder_ / c.path;

    const auto step = [&] {
        errno = 0;
        const bool done = c.step == Step::kSave ? platform::WriteFileAtomically(path, "new")
                                                : platform::MakeFolders(path);
        return done ? 0 : errno;
    };
    const int error = c.runner == 0 ? step() : RunAs(c.runner, step);

    EXPECT_EQ(error, c.error) << std::strerror(error);
    EXPECT_EQ(FileBytes(folder_ / "rootonly" / "victim"), "root's");
    std::vector<std::string> after = Names();
    if (c.error == 0) {
        const fs::path written = folder_ / c.written;
        if (c.step == Step::kSave) {
            EXPECT_EQ(FileBytes(written), "new");
        } else {
            EXPECT_TRUE(fs::is_directory(written));
        }
        std::erase(after, std::string(c.written));
    }
    EXPECT_EQ(after, before) << "no other name made or taken";
}

INSTANTIATE_TEST_SUITE_P(
    Plantings, MidPathLinkTest,
    ::testing::Values(
        MidPathCase{"anotherUsersLinkInAStickyFolder",
                    {{"sticky/adir", "@/rootonly", kUserA}},
                    0,
                    Step::kSave,
                    "sticky/adir/victim",
                    EACCES,
                    nullptr},
        MidPathCase{"anotherUsersLinkToARootOnlyFolder",
                    {{"home/adir", "@/rootonly", kUserA}},
                    0,
                    Step::kSave,
                    "home/adir/victim",
                    EACCES,
                    nullptr},
        // Through root's own link, every folder of its text counts too.
        MidPathCase{"aRootLinkThroughAnotherUsersLink",
                    {{"home/adir", "@/rootonly", kUserA}, {"rootlink", "home/adir", 0}},
                    0,
                    Step::kSave,
                    "rootlink/victim",
                    EACCES,
                    nullptr},
        MidPathCase{"aRootLinkAtTheLastNameThroughAnotherUsersLink",
                    {{"home/adir", "@/rootonly", kUserA}, {"rootlink", "home/adir/new", 0}},
                    0,
                    Step::kSave,
                    "rootlink",
                    EACCES,
                    nullptr},
        MidPathCase{"anotherUsersLinkToHerOwnFolder",
                    {{"home/adir", "own", kUserA}},
                    0,
                    Step::kSave,
                    "home/adir/new",
                    0,
                    "home/own/new"},
        MidPathCase{"theSaversOwnLinkInAStickyFolder",
                    {{"sticky/alink", "@/home/own", kUserA}},
                    kUserA,
                    Step::kSave,
                    "sticky/alink/new",
                    0,
                    "home/own/new"},
        MidPathCase{"anotherUsersLinkInAStickyFolderToAFolderTheSaverMayWrite",
                    {{"sticky/alink", "@/home/own", kUserA}},
                    kUserB,
                    Step::kSave,
                    "sticky/alink/new",
                    EACCES,
                    nullptr},
        MidPathCase{"foldersThroughAnotherUsersLinkInAStickyFolder",
                    {{"sticky/adir", "@/rootonly", kUserA}},
                    0,
                    Step::kMakeFolders,
                    "sticky/adir/new/deeper",
                    EACCES,
                    nullptr},
        MidPathCase{"foldersThroughAnotherUsersLinkToAMissingRootFolder",
                    {{"home/adir", "@/rootonly/missing", kUserA}},
                    0,
                    Step::kMakeFolders,
                    "home/adir/deeper",
                    EACCES,
                    nullptr},
        // What root made below her link would be root's, in a place she chose.
        MidPathCase{"foldersThroughAnotherUsersLinkToHerOwnFolder",
                    {{"home/adir", "own", kUserA}},
                    0,
                    Step::kMakeFolders,
                    "home/adir/deeper",
                    EACCES,
                    nullptr},
        // ".." after a link reaches the parent of the folder the link names:
        // judged as that link naming it.
        MidPathCase{"dotDotAfterAnotherUsersLinkOutOfHerFolders",
                    {{"home/up", "own", kUserA}},
                    0,
                    Step::kSave,
                    "home/up/../../rootonly/victim",
                    EACCES,
                    nullptr},
        MidPathCase{"dotDotAfterAnotherUsersLinkWithinHerFolders",
                    {{"home/up", "own", kUserA}},
                    0,
                    Step::kSave,
                    "home/up/../own/new",
                    0,
                    "home/own/new"},
        MidPathCase{"dotDotAfterRootsOwnLink",
                    {{"rootlink", "@/home/own", 0}},
                    0,
                    Step::kSave,
                    "rootlink/../new",
                    0,
                    "home/new"},
        MidPathCase{"foldersAfterDotDotAfterAnotherUsersLink",
                    {{"home/up", "own", kUserA}},
                    0,
                    Step::kMakeFolders,
                    "home/up/../../rootonly/made",
                    EACCES,
                    nullptr},
        MidPathCase{"dotDotAfterTheSaversOwnLinkInAStickyFolder",
                    {{"sticky/alink", "@/home/own", kUserA}},
                    kUserA,
                    Step::kSave,
                    "sticky/alink/../own/new",
                    0,
                    "home/own/new"},
        MidPathCase{"dotDotAfterAnotherUsersLinkInAStickyFolder",
                    {{"sticky/alink", "@/home/own", kUserA}},
                    kUserB,
                    Step::kSave,
                    "sticky/alink/../own/new",
                    EACCES,
                    nullptr}),
    [](const ::testing::TestParamInfo<MidPathCase>& info) { return info.param.what; });

// A path of more links than the system follows is refused, whether they
// stand among its folders or in each other's text.
TEST(PathWalk, TooManyLinksAreALoop) {
    std::string dir = (fs::temp_directory_path() / "vexa-walk-XXXXXX").string();
    const fs::path folder = ::mkdtemp(dir.data());
    fs::create_symlink(".", folder / "here");
    std::string deep;
    for (int i = 0; i <= platform::kMaxLinks; ++i) deep += "here/";
    int links = 0;
    platform::Descriptor reached;
    errno = 0;
    EXPECT_FALSE(platform::WalkToFolder(AT_FDCWD, folder / deep, platform::MissingFolders::kFail,
                                        links, reached));
    EXPECT_EQ(errno, ELOOP);
    links = 0;
    EXPECT_TRUE(platform::WalkToFolder(AT_FDCWD, folder / deep.substr(5),
                                       platform::MissingFolders::kFail, links, reached));
    fs::remove_all(folder);
}

}  // namespace
