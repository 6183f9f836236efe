#include "tools/vexa_dump/cut_saves.h"

#include <cstdio>
#include <string>

#include "packetlist/kept_old_bytes_text.h"
#include "platform/in_place_write.h"
#include "platform/temporary_file.h"

namespace {

void Settle(const std::string& path) {
    const platform::InPlaceWriteLeftovers leftovers = platform::SettleInPlaceWritesOf(path);
    if (leftovers.restored) {
        std::fprintf(stderr, "vexa-dump: %s\n", OldBytesPutBackText(path).c_str());
    }
    if (!leftovers.kept.empty()) {
        std::fprintf(stderr, "vexa-dump: %s: %s\n", path.c_str(),
                     KeptOldBytesText(path, leftovers.kept).c_str());
    }
}

}  // namespace

void SettleCutSaves(const DumpOptions& options) {
    for (const std::string& path : options.files) Settle(path);
    if (!options.saveFile.empty()) {
        Settle(options.saveFile);
        platform::RemoveStaleTemporaryFilesOf(options.saveFile);
    }
}
