#include "platform/replaced_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/descriptor.h"
#include "platform/file_error_text.h"
#include "tests/file_bytes.h"

namespace {

namespace fs = std::filesystem;

// A write through a name, in a folder with "a/" and "b/": the links the case
// makes (name, what it holds), the name written and what must come of it.
struct LinkCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;
    const char* written;
    const char* target;  // the regular file that must hold the new bytes; null: the write fails
    int error;           // errno of a failed write
};

class ReplacedFileTest : public ::testing::TestWithParam<LinkCase> {
  protected:
    ReplacedFileTest() {
        std::string dir = (fs::temp_directory_path() / "vexa-links-XXXXXX").string();
        folder_ = ::mkdtemp(dir.data());
        fs::create_directory(folder_ / "a");
        fs::create_directory(folder_ / "b");
        std::ofstream(folder_ / "b" / "target.kpz") << "old";
        fs::permissions(folder_ / "b" / "target.kpz", static_cast<fs::perms>(0640));
    }
    ~ReplacedFileTest() override { fs::remove_all(folder_); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Every name in the folders, as "a/name -> text" for a link.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            std::string name = entry.path().lexically_relative(folder_).string();
            if (entry.is_symlink()) name += " -> " + fs::read_symlink(entry.path()).string();
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

TEST_P(ReplacedFileTest, AWriteThroughLinksReplacesTheFileTheyNameAndKeepsThem) {
    const LinkCase& c = GetParam();
    for (const auto& [name, text] : c.links) {
        std::string content = text;
        // "@" stands for the test's folder in an absolute link.
        if (content.front() == '@') content = folder_.string() + content.substr(1);
        fs::create_symlink(content, folder_ / name);
    }
    std::vector<std::string> before = Names();
    const fs::path written = folder_ / c.written;

    errno = 0;
    const bool ok = platform::WriteFileAtomically(written, "new");
    const int error = errno;
    std::vector<std::string> after = Names();
    if (!c.target) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error) << std::strerror(error);
        EXPECT_EQ(after, before) << "nothing changed, nothing left behind";
        EXPECT_EQ(Read(folder_ / "b" / "target.kpz"), "old");
        return;
    }
    ASSERT_TRUE(ok) << std::strerror(error);
    fs::path resolved;
    ASSERT_TRUE(platform::ResolveReplacedFile(written, resolved));
    EXPECT_TRUE(fs::equivalent(resolved, folder_ / c.target)) << resolved;
    EXPECT_EQ(Read(folder_ / c.target), "new");
    EXPECT_EQ(Read(written), "new");
    EXPECT_FALSE(fs::is_symlink(folder_ / c.target));
    // The links are as they were; the only new name is a target created.
    std::erase(after, std::string(c.target));
    std::erase(before, std::string(c.target));
    EXPECT_EQ(after, before);
    if (std::string(c.target) == "b/target.kpz") {
        struct stat info {};
        ASSERT_EQ(::stat((folder_ / c.target).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << "the replaced file keeps its permissions";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, ReplacedFileTest,
    ::testing::Values(
        LinkCase{"a plain file", {}, "b/target.kpz", "b/target.kpz", 0},
        LinkCase{
            "an absolute link", {{"a/sym.kpz", "@/b/target.kpz"}}, "a/sym.kpz", "b/target.kpz", 0},
        // Relative to the folder of the link, not to the working folder.
        LinkCase{
            "a relative link", {{"a/sym.kpz", "../b/target.kpz"}}, "a/sym.kpz", "b/target.kpz", 0},
        LinkCase{"a chain of links",
                 {{"a/first.kpz", "../b/second.kpz"}, {"b/second.kpz", "target.kpz"}},
                 "a/first.kpz",
                 "b/target.kpz",
                 0},
        LinkCase{"a dangling link", {{"a/sym.kpz", "../b/new.kpz"}}, "a/sym.kpz", "b/new.kpz", 0},
        LinkCase{"a dangling link into a missing folder",
                 {{"a/sym.kpz", "../missing/new.kpz"}},
                 "a/sym.kpz",
                 nullptr,
                 ENOENT},
        LinkCase{
            "a loop of two links", {{"a/one", "two"}, {"a/two", "one"}}, "a/one", nullptr, ELOOP},
        LinkCase{"a link to itself", {{"a/self", "self"}}, "a/self", nullptr, ELOOP}),
    [](const ::testing::TestParamInfo<LinkCase>& info) {
        std::string name;
        for (const char c : std::string(info.param.what)) {
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        }
        return name;
    });

// A failure names the file and the system's reason, and through a link the
// file the link names.
TEST(FileErrorText, NamesTheFileTheLinkAndTheReason) {
    EXPECT_EQ(platform::FileErrorText("/nowhere/x.kpz", ENOSPC),
              "\"/nowhere/x.kpz\": No space left on device");
    EXPECT_EQ(platform::FileErrorText("/nowhere/x.kpz", 0), "\"/nowhere/x.kpz\"");
    EXPECT_EQ(platform::FileErrorText("/nowhere/x.kpz", "the file is cut short"),
              "\"/nowhere/x.kpz\": the file is cut short");
    std::string dir = (fs::temp_directory_path() / "vexa-links-XXXXXX").string();
    const fs::path folder = ::mkdtemp(dir.data());
    fs::create_symlink("elsewhere/t.kpz", folder / "sym.kpz");
    EXPECT_EQ(platform::FileErrorText(folder / "sym.kpz", ENOENT),
              "\"" + (folder / "sym.kpz").string() + "\" (a link to \"" +
                  (folder / "elsewhere/t.kpz").string() + "\"): No such file or directory");
    fs::remove_all(folder);
}

// What stands at a save's name, made by someone other than the program.
enum class Standing { kRegular, kFifo, kSocket, kFolder, kDevice, kLinkToFifo, kDanglingLink };

struct StandingCase {
    const char* what;
    Standing standing;
    mode_t mode;         // given to what stands there
    int error;           // 0: the save is made
    mode_t savedMode;    // of the file saved
    const char* reason;  // what the message says of a refused name
};

class WhatStandsAtTheNameTest : public ::testing::TestWithParam<StandingCase> {
  protected:
    WhatStandsAtTheNameTest() {
        std::string dir = (fs::temp_directory_path() / "vexa-standing-XXXXXX").string();
        folder_ = ::mkdtemp(dir.data());
    }
    ~WhatStandsAtTheNameTest() override { fs::remove_all(folder_); }

    // Makes what the case has stand at `path` (through a link: at "other");
    // false when it cannot be made here.
    bool Plant(const StandingCase& c, const fs::path& path) {
        const fs::path other = folder_ / "other";
        switch (c.standing) {
            case Standing::kRegular:
                std::ofstream(path) << "old";
                return ::chmod(path.c_str(), c.mode) == 0;
            case Standing::kFifo:
                return ::mkfifo(path.c_str(), 0600) == 0 && ::chmod(path.c_str(), c.mode) == 0;
            case Standing::kSocket: {
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                if (path.string().size() >= sizeof address.sun_path) return false;
                std::strcpy(address.sun_path, path.c_str());
                socket_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
                return socket_.Valid() &&
                       ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address),
                              sizeof address) == 0 &&
                       ::chmod(path.c_str(), c.mode) == 0;
            }
            case Standing::kFolder:
                return fs::create_directory(path);
            case Standing::kDevice:
                // The null device, made here: only root may.
                return ::mknod(path.c_str(), S_IFCHR | c.mode, ::makedev(1, 3)) == 0;
            case Standing::kLinkToFifo:
                fs::create_symlink(other, path);
                return ::mkfifo(other.c_str(), 0600) == 0 && ::chmod(other.c_str(), c.mode) == 0;
            case Standing::kDanglingLink:
                fs::create_symlink(other, path);
                return true;
        }
        return false;
    }

    fs::path folder_;
    platform::Descriptor socket_;
};

// A save replaces only a regular file (or makes one, through a dangling
// link), takes over only its permission bits and never a set-id or sticky
// bit; anything else at the name is refused, left as it was, and the
// message tells what it is.
TEST_P(WhatStandsAtTheNameTest, OnlyARegularFileIsReplacedAndNoSetIdBitIsMade) {
    const StandingCase& c = GetParam();
    const fs::path path = folder_ / "list.kpz";
    if (!Plant(c, path)) GTEST_SKIP() << "cannot be made here: " << std::strerror(errno);
    // Through a link, what the link names.
    struct stat before {};
    if (c.error != 0) {
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
    }

    const mode_t previousMask = ::umask(022);
    errno = 0;
    const bool saved = platform::WriteFileAtomically(path, "new");
    const int error = errno;
    ::umask(previousMask);

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    if (c.error != 0) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, c.error) << std::strerror(error);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        const std::string text = platform::FileErrorText(path, error);
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    } else {
        ASSERT_TRUE(saved) << std::strerror(error);
        EXPECT_TRUE(S_ISREG(after.st_mode));
        EXPECT_EQ(after.st_mode & 07777, c.savedMode);
        EXPECT_EQ(FileBytes(path), "new");
    }
    for (const auto& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "list.kpz" || name == "other") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, WhatStandsAtTheNameTest,
    ::testing::Values(
        StandingCase{"regular0644", Standing::kRegular, 0644, 0, 0644, ""},
        StandingCase{"regularSetUid4755", Standing::kRegular, 04755, 0, 0755, ""},
        StandingCase{"regularAllBits7777", Standing::kRegular, 07777, 0, 0777, ""},
        StandingCase{"fifo6777", Standing::kFifo, 06777, ENXIO, 0, "it is a FIFO"},
        StandingCase{"socket6777", Standing::kSocket, 06777, ENXIO, 0, "it is a socket"},
        StandingCase{"device", Standing::kDevice, 06666, ENXIO, 0, "it is a character device"},
        StandingCase{"folder", Standing::kFolder, 0, EISDIR, 0, "Is a directory"},
        StandingCase{"linkToAFifo6777", Standing::kLinkToFifo, 06777, ENXIO, 0, "it is a FIFO"},
        StandingCase{"danglingLink", Standing::kDanglingLink, 0, 0, 0644, ""}),
    [](const ::testing::TestParamInfo<StandingCase>& info) { return info.param.what; });

}  // namespace
