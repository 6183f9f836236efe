#pragma once

// The shared capture files (../shared/captures beside the project) that the
// replay tests run over. A test that needs them starts with
//
//     ASSERT_TRUE(SharedCapturesPresent());
//
// so that, when the folder is missing, every such test fails with the same
// message naming the folder, rather than each in its own way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace shared_captures_detail {

inline bool IsCaptureFile(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".pcap" || ext == ".pcapng";
}

}  // namespace shared_captures_detail

// Every .pcap and .pcapng file of the folder, sorted; empty when it is missing.
inline std::vector<std::string> SharedCaptureFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(VEXA_CAPTURES_DIR, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (shared_captures_detail::IsCaptureFile(it->path())) files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The path of one shared capture file, by name.
inline std::string SharedCapture(std::string_view name) {
    return (std::filesystem::path(VEXA_CAPTURES_DIR) / name).string();
}

// Success when the folder holds capture files; else the one message.
inline testing::AssertionResult SharedCapturesPresent() {
    if (!SharedCaptureFiles().empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the shared captures are missing: " << VEXA_CAPTURES_DIR
                                       << " holds no .pcap or .pcapng files";
}
