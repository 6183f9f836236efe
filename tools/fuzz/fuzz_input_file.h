#pragma once

// The parsers of files take a path: each input is written to a file of its
// own folder under the temporary folder, removed again when the target exits.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

namespace fuzz {

class InputFolder {
  public:
    static InputFolder& Shared() {
        static InputFolder folder;
        return folder;
    }

    const std::filesystem::path& Path() const { return path_; }

    // Writes the bytes to `name` in the folder (replacing what was there) and
    // returns its path. Aborts when it cannot: the run would test nothing.
    std::filesystem::path Write(const std::string& name, std::span<const uint8_t> bytes) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) std::abort();
        return file;
    }

    // Removes everything in the folder but keeps the folder.
    void Clear() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
            std::filesystem::remove_all(entry.path(), ec);
        }
    }

  private:
    // Inputs are written thousands of times a second: into memory when the
    // machine has a folder for that and TMPDIR does not say otherwise.
    static std::filesystem::path Base() {
        std::error_code ec;
        if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec)) {
            return "/dev/shm";
        }
        return std::filesystem::temp_directory_path();
    }

    InputFolder() {
        std::string pattern = (Base() / "vexa-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~InputFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    std::filesystem::path path_;
};

}  // namespace fuzz
