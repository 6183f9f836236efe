#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// A small file system of its own (tmpfs) on a folder for as long as the object
// lives: a disk that fills up, or one that is read-only, for tests of what a
// writer tells then. Mounting needs root (a folder made read-only with chmod
// does not stop root); WhyNot tells why there is none, for GTEST_SKIP.
class ScopedTmpfs {
  public:
    ScopedTmpfs(const std::filesystem::path& folder, size_t bytes, bool readOnly = false) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (::geteuid() != 0) {
            whyNot_ = "a file system of its own can only be mounted by root";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) !=
            0) {
            whyNot_ = std::string("a file system of its own cannot be mounted here: ") +
                      std::strerror(errno);
            return;
        }
        folder_ = folder;
    }
    ~ScopedTmpfs() {
        if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Mounted() const { return !folder_.empty(); }
    const std::string& WhyNot() const { return whyNot_; }

    // Takes the room that is left with a file of zeros.
    void Fill() const {
        std::FILE* filler = std::fopen((folder_ / "filler").c_str(), "wb");
        if (!filler) return;
        const std::vector<char> zeros(4096);
        while (std::fwrite(zeros.data(), 1, zeros.size(), filler) == zeros.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }

  private:
    std::filesystem::path folder_;
    std::string whyNot_;
};
