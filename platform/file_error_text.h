#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// One line that names a file a step failed on and the system's reason for
// `error` (an errno value): "\"/path/x.kpz\": No space left on device". For
// a symbolic link the file it names is told too, since that is the file
// written. Where what stands at the path explains the reason, it is told:
// a FIFO, socket or device that a save refuses (ENXIO), another user's file
// (EACCES). No reason is added for 0.
std::string FileErrorText(const std::filesystem::path& path, int error);
// The reason alone, as FileErrorText tells it.
std::string FileErrorReason(const std::filesystem::path& path, int error);
// The same with a reason given as text (none when empty).
std::string FileErrorText(const std::filesystem::path& path, std::string_view reason);

}  // namespace platform
