#pragma once

// The environment of a start of the program itself on one home alone: its
// settings, data, cache and runtime folders left to their defaults under
// that home (the XDG variables emptied), the temporary folder and display
// given, no replayed capture and no X authority file.

#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> HomeEnvironment(const std::filesystem::path& home,
                                                const std::filesystem::path& temp,
                                                const std::string& display) {
    return {
        "HOME=" + home.string(), "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
        "XDG_CACHE_HOME=",       "XDG_RUNTIME_DIR=", "TMPDIR=" + temp.string(),
        "DISPLAY=" + display,    "XAUTHORITY=",      "VEXA_REPLAY=",
    };
}
