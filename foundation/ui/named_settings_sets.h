#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/values/dir_handle.h"

class omSettingsManager;

// Named snapshots of the pages a settings dialog shows, kept as sub-directories
// of one store directory (the application's "fls"): each set holds what the
// shown pages save, one sub-directory per page key. The store also keeps the
// user's choice of what travels with the sets ("inc_grp", "inc_col").
class omNamedSettingsSets {
  public:
    static constexpr std::string_view kIncludeGroupsKey = "inc_grp";
    static constexpr std::string_view kIncludeColorsKey = "inc_col";

    enum class RenameResult { kUnchanged, kRenamed, kRefused };

    // The store of the tree, made when missing.
    static omDir StoreOf(omDir& tree, std::string_view storeName);

    explicit omNamedSettingsSets(omDir store) : store_(std::move(store)) {}

    // The names of the sets in directory order.
    std::vector<std::string> Names() const;
    bool Has(std::string_view name) const;
    // The start name when no set has it, else the start name followed by 1,
    // 2, ... (an empty start name is "Name").
    std::string UniqueName(std::string_view start) const;

    // A new set from the shown pages; false (nothing written) when a set of
    // that name already holds something.
    bool Create(std::string_view name, omSettingsManager& manager, int flags);
    // The set's content replaced by the shown pages; false when there is no
    // such set.
    bool Overwrite(std::string_view name, omSettingsManager& manager, int flags);
    bool Delete(std::string_view name);
    // Refused when the new name is empty or taken, or the set cannot move.
    RenameResult Rename(std::string_view oldName, std::string_view newName);
    // Every shown page that the set has a sub-directory for loads from it;
    // false when there is no such set.
    bool Load(std::string_view name, omSettingsManager& manager, int flags);

    bool IncludeGroups() const { return store_.GetBool(kIncludeGroupsKey, false); }
    bool IncludeColors() const { return store_.GetBool(kIncludeColorsKey, true); }
    void SetInclusion(bool groups, bool colors);

  private:
    omDir store_;
};
