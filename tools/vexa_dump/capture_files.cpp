#include "tools/vexa_dump/capture_files.h"

#include <cstdio>

std::shared_ptr<const platform::ReplayFile> LoadCaptureFile(const std::string& path) {
    std::string error;
    std::shared_ptr<const platform::ReplayFile> file = platform::ReplayFile::Load(path, &error);
    if (!file) {
        std::fprintf(stderr, "vexa-dump: cannot read %s\n", error.c_str());
        return nullptr;
    }
    if (!file->Damage().empty()) std::fprintf(stderr, "vexa-dump: %s\n", file->Damage().c_str());
    return file;
}
