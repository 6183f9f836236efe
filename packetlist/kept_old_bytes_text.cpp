/*
 * Builds the text shown to the user after a save was cut short: one sentence when the old bytes
 * went back into the file, or a list of the kept copies of old bytes, each with the reason it
 * stayed, taken from its fate.
 */
#include "packetlist/kept_old_bytes_text.h"

#include <cstring>

namespace {

// Turns a kept copy's fate into the clause that follows its path; only the could-not-put-back case
// adds the system's message for the stored error number.
std::string WhyKept(const platform::KeptOldBytes& kept) {
    switch (kept.fate) {
        case platform::KeptBytesFate::kFileChangedSince:
            return "the file was changed after that save was cut short, so they were not put "
                   "back";
        case platform::KeptBytesFate::kFileHoldsTheSave:
            return "the file holds every byte of that save, so they were not put back";
        case platform::KeptBytesFate::kCouldNotPutBack:
            return std::string("they could not be put back: ") + std::strerror(kept.error) +
                   " (they are put back when the list is opened again and the file can be "
                   "written)";
        case platform::KeptBytesFate::kCopyChanged:
            return "that copy, or the file the save wrote from, was changed or removed since, so "
                   "nothing was put back";
        case platform::KeptBytesFate::kAnotherUsersSave:
            return "the save was another user's: only that user's program can put them back";
        case platform::KeptBytesFate::kNoRecord:
            return "no record of that save is left, so they were not put back";
    }
    // Reached only for a fate value outside the listed cases, which gives an empty reason.
    return {};
}

}  // namespace

std::string OldBytesPutBackText(const std::filesystem::path& file) {
    return "A save into " + file.string() +
           " was cut short: the bytes it held before are put back.";
}

std::string KeptOldBytesText(const std::filesystem::path& file,
                             const std::vector<platform::KeptOldBytes>& kept) {
    // Names only the file's last path component, while OldBytesPutBackText uses the whole path.
    // Each kept copy then gets a line of its own: its full path, a colon, the reason and a full
    // stop. An empty vector leaves only the opening sentences.
    std::string text = "A save into " + file.filename().string() +
                       " was cut short before it was done. The bytes the file held before that "
                       "save are kept:";
    for (const platform::KeptOldBytes& copy : kept) {
        text += "\n" + copy.copy.string() + ": " + WhyKept(copy) + ".";
    }
    return text;
}
