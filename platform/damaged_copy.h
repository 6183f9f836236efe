#pragma once

#include <filesystem>

namespace platform {

// A settings file that could not be read is kept for the user before the
// program writes over it: as "<file>.damaged", or, when older copies hold
// that name, "<file>.damaged.1", ".2" and so on. An older copy is never
// replaced, and a name that exists in any form (a symbolic link too) is
// never written through. The kept file is private to the user (0600): a
// settings file may hold names and paths the user keeps to themselves.
enum class DamagedCopyMode {
    kCopy,  // the file stays where it is
    kMove,  // the file itself is renamed aside
};

// The names tried at most (".damaged" and ".damaged.1" to ".damaged.99"); a
// user with that many damaged copies has another problem.
inline constexpr int kMaxDamagedCopies = 100;

// The name the file was kept under; empty when it could not be kept.
std::filesystem::path KeepDamagedCopy(const std::filesystem::path& file, DamagedCopyMode mode);

}  // namespace platform
