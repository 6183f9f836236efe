#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>

#include "foundation/values/dir_handle.h"
#include "foundation/values/val_base_data.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_sink.h"
#include "tests/plain_user.h"

namespace report_test {

// Adds report columns to a module's section, after the columns it holds.
inline void AddColumns(omDir& module,
                       std::initializer_list<omDirReportColumnEntry::Fields> columns) {
    omDir cols = module.GetOrCreateSubDir(kStatColumnsKey);
    int32_t index = 0;
    while (cols.LookupIndexedValue(index)) ++index;
    for (const omDirReportColumnEntry::Fields& fields : columns) {
        omRef<omDirReportColumnEntry> entry(new omDirReportColumnEntry(fields));
        cols.InsertIndexedValue(index++, entry.Get());
    }
}

// Gives `path` (not what a link names) to the plain user when the test runs
// as root: what another user planted in a folder of hers.
inline void GiveToPlainUser(const std::filesystem::path& path) {
    const PlainUser user;
    if (user.WhyNot().empty()) {
        ASSERT_EQ(::lchown(path.c_str(), user.Uid(), user.Gid()), 0);
    }
}

// A child process of the plain user that swaps two names of one folder (a
// folder of hers and her link to a folder only root may write) over and
// over, as fast as it can, while the test's runs walk to the name and write
// into what they reached. It stops when it goes, or after a minute at most.
class NameSwapper {
  public:
    NameSwapper(const std::filesystem::path& first, const std::filesystem::path& second,
                const PlainUser& user) {
        child_ = ::fork();
        if (child_ != 0) return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.Gid()) != 0 ||
            ::setuid(user.Uid()) != 0) {
            ::_exit(1);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < end) {
            for (int i = 0; i < 1000; ++i) {
                if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(),
                                RENAME_EXCHANGE) != 0) {
                    ::_exit(2);
                }
            }
        }
        ::_exit(0);
    }
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;
    ~NameSwapper() { Stop(); }

    // Whether the child swapped until it was stopped.
    bool Stop() {
        if (child_ <= 0) return false;
        ::kill(child_, SIGKILL);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        return WIFSIGNALED(status);
    }

  private:
    pid_t child_ = -1;
};

// The folders of a root run into a plain user's folder whose name she keeps
// swapping with her link to a folder only root may write: `Output()` is the
// name the run is given, `Real()` where her folder is when the walk reaches
// it. Needs root (WhyNot tells why there is none).
class SwappedOutputFolder {
  public:
    explicit SwappedOutputFolder(const std::filesystem::path& root) : root_(root) {
        if (!user_.WhyNot().empty()) return;
        std::filesystem::create_directories(root_ / "user" / "out");
        std::filesystem::create_directories(root_ / "root-only");
        std::filesystem::permissions(root_ / "root-only", std::filesystem::perms::owner_all);
        std::filesystem::create_symlink(root_ / "root-only", root_ / "user" / "link");
        for (const char* name : {"user", "user/out", "user/link"}) {
            ::lchown((root_ / name).c_str(), user_.Uid(), user_.Gid());
        }
    }
    const std::string& WhyNot() const { return user_.WhyNot(); }
    std::filesystem::path Output() const { return root_ / "user" / "out"; }
    std::filesystem::path RootOnly() const { return root_ / "root-only"; }
    // Starts the swaps.
    NameSwapper Swap() const { return NameSwapper(Output(), root_ / "user" / "link", user_); }
    // Every file the runs wrote into her folder, whichever name it has now.
    size_t FilesInHerFolder() const {
        size_t count = 0;
        for (const char* name : {"out", "link"}) {
            const std::filesystem::path path = root_ / "user" / name;
            if (std::filesystem::is_symlink(path)) continue;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                count += entry.is_regular_file() ? 1 : 0;
            }
        }
        return count;
    }

  private:
    PlainUser user_;
    std::filesystem::path root_;
};

// Rounds of a run against a swapped folder: enough for a second open by path
// to be caught many times over, each round a few milliseconds.
inline constexpr int kSwapRounds = 80;

}  // namespace report_test
