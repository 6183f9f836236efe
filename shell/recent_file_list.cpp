/*
 * Loads and saves the recent-file list as numbered string values under one registry subkey below a
 * base path. Both functions walk slots 0 to count-1, and slot i maps to the value name made of the
 * prefix and i+1.
 */
#include "shell/recent_file_list.h"

#include "platform/registry_store.h"
#include "shell/app_registry.h"

using platform::RegKey;
using platform::RegResult;

namespace {

std::string ListPath(std::string_view basePath) {
    return std::string(basePath) + "\\" + std::string(kRecentFileListSubkey);
}

std::string ValueName(size_t index) {
    // Index 0 gives "File1"; index 3 gives "File4".
    return std::string(kRecentFileValuePrefix) + std::to_string(index + 1);
}

}  // namespace

std::vector<std::string> LoadRecentFiles(platform::RegistryStore& store, std::string_view basePath,
                                         size_t count) {
    std::vector<std::string> files;
    RegKey key;
    // A missing subkey yields an empty list.
    if (store.OpenKey(store.Root(), ListPath(basePath), platform::kRegRead, key) != RegResult::Ok) {
        return files;
    }
    for (size_t i = 0; i < count; ++i) {
        platform::RegValue value;
        // A gap does not end the walk: if File2 is missing, File3 still lands second in the list,
        // so positions in the result need not match value names.
        if (store.QueryValue(key, ValueName(i), value) != RegResult::Ok) continue;
        if (value.type != platform::RegValueType::String || value.text.empty()) continue;
        files.push_back(value.text);
    }
    return files;
}

bool SaveRecentFiles(platform::RegistryStore& store, std::string_view basePath,
                     const std::vector<std::string>& files, size_t count) {
    RegKey key;
    if (store.CreateKey(store.Root(), ListPath(basePath), platform::kRegAllAccess, key) !=
        RegResult::Ok) {
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        // Empty entries are treated like slots past the end: their values are deleted rather than
        // written empty.
        if (i < files.size() && !files[i].empty()) {
            ok &= store.SetString(key, ValueName(i), files[i]) == RegResult::Ok;
        } else {
            const RegResult deleted = store.DeleteValue(key, ValueName(i));
            // A value that is already absent counts as deleted. Any failed write or delete turns
            // ok false, but the loop still goes on through every slot.
            ok &= deleted == RegResult::Ok || deleted == RegResult::NotFound;
        }
    }
    return ok;
}
