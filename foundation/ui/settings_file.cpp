#include "foundation/ui/settings_file.h"

#include <string>

#include "foundation/values/data_connection.h"
#include "foundation/values/data_connection_files.h"

namespace {

constexpr uint32_t kSetArcs[] = {1, 3, 6, 1, 4, 1, 32473, 3, 1};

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
                      const omObjectIdentifier& format) {
    return omWriteDirToPath(tree, path, &format);
}

int ReadSettingsFile(const std::filesystem::path& path, omDir& tree,
                     const omObjectIdentifier& format) {
    return omReadDirFromPath(path, tree, &format);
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

uint32_t SettingsWriteMessage(int result) { return result == kDataOk ? 0 : kMsgSettingsSaveFailed; }
