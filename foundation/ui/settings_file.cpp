#include "foundation/ui/settings_file.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "foundation/values/data_connection.h"
#include "foundation/values/data_connection_files.h"
#include "foundation/values/file_byte_stream.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kSetArcs[] = {1, 3, 6, 1, 4, 1, 32473, 3, 1};

// The BER tag of an object identifier: every stored tree begins with its
// format identifier.
constexpr uint8_t kIdentifierTag = 0x06;

// What is wrong with a settings file that opened but could not be read.
std::string WhatIsWrong(FileByteStream& file) {
    uint8_t first = 0;
    size_t count = 0;
    if (file.Size() == 0 || !file.Seek(0) || !file.Read({&first, 1}, count) || count != 1) {
        return "The file is empty.";
    }
    if (first != kIdentifierTag) return "The file is not a settings file.";
    return "The file is cut short or damaged.";
}

}  // namespace

const omObjectIdentifier& SettingsSetIdentifier() {
    static const omObjectIdentifier identifier(kSetArcs);
    return identifier;
}

std::string SettingsFileFilter(std::string_view extraFilter) {
    std::string filter(kSettingsFileFilter);
    if (!extraFilter.empty()) {
        filter += extraFilter;
        filter += '|';
    }
    filter += kAllFilesFilter;
    return filter;
}

int WriteSettingsFile(const std::filesystem::path& path, const omDir& tree,
                      const omObjectIdentifier& format, int* systemError) {
    return omWriteDirToPath(tree, path, &format, systemError);
}

int ReadSettingsFile(const std::filesystem::path& path, omDir& tree,
                     const omObjectIdentifier& format, std::string* whyNotOpened) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    FileByteStream file;
    std::string why;
    if (ec) {
        why = ec.message();
    } else if (std::filesystem::is_directory(status)) {
        why = std::strerror(EISDIR);
    } else if (!std::filesystem::is_regular_file(status)) {
        why = "Not a regular file";
    } else if (!file.Open(path, FileByteStream::Mode::Read)) {
        why = std::strerror(file.LastErrno());
    }
    if (!why.empty()) {
        if (whyNotOpened) *whyNotOpened = why;
        return kDataNoFile;
    }
    const int result = omReadDirFromFile(&file, tree, &format, 0);
    if (whyNotOpened && (result == kDataBadData || result == kDataNothing)) {
        *whyNotOpened = WhatIsWrong(file);
    }
    return result;
}

uint32_t SettingsReadMessage(int result) {
    switch (result) {
        case kDataOk:
            return 0;
        case kDataNoFile:
            return kMsgSettingsOpenFailed;
        case kDataWrongFormat:
            return kMsgSettingsWrongType;
        default:
            return kMsgSettingsLoadFailed;
    }
}

std::string SettingsReadText(int result, const std::string& whyNotOpened) {
    const uint32_t message = SettingsReadMessage(result);
    if (!message) return {};
    std::string text(LoadResString(message));
    if (!whyNotOpened.empty()) text += "\n" + whyNotOpened;
    return text;
}

uint32_t SettingsWriteMessage(int result) { return result == kDataOk ? 0 : kMsgSettingsSaveFailed; }
