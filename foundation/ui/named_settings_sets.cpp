#include "foundation/ui/named_settings_sets.h"

#include "foundation/ui/settings_manager.h"
#include "foundation/values/dir_iterators.h"

omDir omNamedSettingsSets::StoreOf(omDir& tree, std::string_view storeName) {
    if (tree.IsNull()) tree.Reset();
    return tree.GetOrCreateSubDir(storeName);
}

std::vector<std::string> omNamedSettingsSets::Names() const {
    std::vector<std::string> names;
    omDir store = store_;
    std::unique_ptr<omDirDirIteratorBase> it = store.NewSubDirIterator();
    if (!it) return names;
    while (it->Next()) {
        if (const char* name = it->CurrentName()) names.emplace_back(name);
    }
    return names;
}

bool omNamedSettingsSets::Has(std::string_view name) const { return store_.HasSubDir(name); }

std::string omNamedSettingsSets::UniqueName(std::string_view start) const {
    const std::string base = start.empty() ? std::string("Name") : std::string(start);
    std::string name = base;
    for (int suffix = 1; Has(name); ++suffix) name = base + std::to_string(suffix);
    return name;
}

bool omNamedSettingsSets::Create(std::string_view name, omSettingsManager& manager, int flags) {
    if (name.empty()) return false;
    omDir set = store_.GetOrCreateSubDir(name);
    if (set.IsNull() || !set->IsEmpty()) return false;
    manager.SavePagesToDir(set, flags);
    return true;
}

bool omNamedSettingsSets::Overwrite(std::string_view name, omSettingsManager& manager, int flags) {
    omDir set;
    if (!store_.FindSubDir(name, set)) return false;
    set->RemoveAll();
    manager.SavePagesToDir(set, flags);
    return true;
}

bool omNamedSettingsSets::Delete(std::string_view name) { return store_.RemoveSubDir(name); }

omNamedSettingsSets::RenameResult omNamedSettingsSets::Rename(std::string_view oldName,
                                                              std::string_view newName) {
    if (newName == oldName) return RenameResult::kUnchanged;
    if (newName.empty() || Has(newName) || !Has(oldName)) return RenameResult::kRefused;
    return store_.RenameSubDir(oldName, newName) ? RenameResult::kRenamed : RenameResult::kRefused;
}

bool omNamedSettingsSets::Load(std::string_view name, omSettingsManager& manager, int flags) {
    omDir set;
    if (!store_.FindSubDir(name, set)) return false;
    manager.LoadPagesFromDir(set, flags);
    return true;
}

void omNamedSettingsSets::SetInclusion(bool groups, bool colors) {
    store_.SetBool(kIncludeGroupsKey, groups);
    store_.SetBool(kIncludeColorsKey, colors);
}
