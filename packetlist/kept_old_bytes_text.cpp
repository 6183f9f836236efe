#include "packetlist/kept_old_bytes_text.h"

std::string KeptOldBytesText(const std::filesystem::path& file,
                             const std::vector<std::filesystem::path>& kept) {
    std::string copies;
    for (const std::filesystem::path& copy : kept) {
        if (!copies.empty()) copies += ", ";
        copies += copy.string();
    }
    return "A save into " + file.filename().string() +
           " was cut short before it was done. The bytes the file held before that save are "
           "kept in " +
           copies +
           ". They were not put back: the file was written again since, or the save was "
           "another user's.";
}
