/*
 * Moves the settings dialog's state between the manager and the vexa-sm subfolder of the settings
 * tree's root. Restore reads the page key, the rectangle and the bar width into the manager and
 * the caller; Store writes them back.
 */
#include "shell/settings_manager_state.h"

#include "foundation/ui/settings_manager.h"
#include "foundation/values/dir_handle.h"

int RestoreSettingsManagerState(const omDir& root, omSettingsManager& manager,
                                int fallbackBarWidth) {
    const omDir state = root.GetSubDir(kSettingsManagerStateDir);
    // Without a stored state, the manager keeps its own page and rectangle.
    if (state.IsNull()) return fallbackBarWidth;
    if (const char* page = state.GetString("page", nullptr)) manager.SetLastPageKey(page);
    omRect rect;
    // A missing coordinate reads as 0, so a partly stored rectangle is still set, with zeros in
    // its gaps.
    rect.left = state.GetInt("l", 0);
    rect.top = state.GetInt("t", 0);
    rect.right = state.GetInt("r", 0);
    rect.bottom = state.GetInt("b", 0);
    manager.SetSavedRect(rect);
    return state.GetInt("vw", fallbackBarWidth);
}

void StoreSettingsManagerState(omDir& root, const omSettingsManager& manager, int barWidth) {
    omDir state = root.GetOrCreateSubDir(kSettingsManagerStateDir);
    // An empty key removes "page", so a later restore leaves the manager's last page unchanged.
    if (manager.GetLastPageKey().empty()) {
        state.RemoveValue("page");
    } else {
        state.SetString("page", manager.GetLastPageKey());
    }
    const omRect& rect = manager.GetSavedRect();
    state.SetInt("l", rect.left);
    state.SetInt("r", rect.right);
    state.SetInt("t", rect.top);
    state.SetInt("b", rect.bottom);
    state.SetInt("vw", barWidth);
}
