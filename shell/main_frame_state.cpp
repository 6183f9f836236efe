/*
 * Reads and writes what the main frame keeps between runs. The window placement lives in the
 * settings tree's root, the Topmost and HideMin flags in the settings key, and the bar layout in a
 * registry subkey below a base path. Loading fills only the parts that could be read and leaves
 * the others empty. PlanPlacement turns a loaded placement into what the frame applies at
 * start-up.
 */
#include "shell/main_frame_state.h"

#include "foundation/values/dir_handle.h"
#include "foundation/values/registry_key.h"
#include "platform/registry_store.h"
#include "shell/app_data_file.h"
#include "shell/app_registry.h"

CMainFrameState LoadMainFrameState(const omDir& root, const CRegistryKey& settings) {
    CMainFrameState state;
    tagWINDOWPLACEMENT placement{};
    // A value that cannot be read as a placement leaves placement empty.
    if (omWindowPlacementWrapper::Get(root.LookupValue(kWindowPlacementEntry), placement)) {
        state.placement = placement;
    }
    bool flag = false;
    // flag is reused: each field is set only when its own read succeeds.
    if (settings.ReadBool(regval::kTopmost, flag)) state.topmost = flag;
    if (settings.ReadBool(regval::kHideMin, flag)) state.hideMin = flag;
    return state;
}

CPlacementPlan PlanPlacement(const tagWINDOWPLACEMENT& stored, bool frameVisible) {
    CPlacementPlan plan;
    plan.placement = stored;
    // length is always rewritten to the structure's size, whatever the stored value held.
    plan.placement.length = sizeof(tagWINDOWPLACEMENT);
    // A minimised window comes back normal: stored kShowMinimized gives kShowNormal, while
    // kShowMaximized stays as it is.
    plan.showCommand = stored.showCmd == kShowMinimized ? kShowNormal : stored.showCmd;
    // Before the frame is visible, the placement is applied hidden. showCommand is kept for when
    // the frame is shown.
    plan.placement.showCmd = frameVisible ? plan.showCommand : kShowHide;
    return plan;
}

void SaveMainFrameState(omDir& root, CRegistryKey& settings, const tagWINDOWPLACEMENT& placement,
                        bool topmost, bool hideMin) {
    tagWINDOWPLACEMENT stored = placement;
    stored.length = sizeof(tagWINDOWPLACEMENT);
    // A null root is reset before the value is set in it.
    if (root.IsNull()) root.Reset();
    auto* value = new omWindowPlacementWrapper(stored);
    root.SetValue(kWindowPlacementEntry, value);
    value->Release();
    settings.WriteBool(regval::kHideMin, hideMin);
    settings.WriteBool(regval::kTopmost, topmost);
}

std::optional<std::string> LoadBarState(platform::RegistryStore& store, std::string_view basePath) {
    platform::RegKey key;
    // With base path "A\B", for example, the key read is "A\B\SizeBarState".
    const std::string path = std::string(basePath) + "\\" + std::string(kBarStateSubkey);
    if (store.OpenKey(store.Root(), path, platform::kRegRead, key) != platform::RegResult::Ok) {
        return std::nullopt;
    }
    platform::RegValue value;
    // A value of any type other than a string counts as none stored.
    if (store.QueryValue(key, kBarLayoutValue, value) != platform::RegResult::Ok ||
        value.type != platform::RegValueType::String) {
        return std::nullopt;
    }
    return value.text;
}

bool SaveBarState(platform::RegistryStore& store, std::string_view basePath,
                  std::string_view layout) {
    platform::RegKey key;
    const std::string path = std::string(basePath) + "\\" + std::string(kBarStateSubkey);
    // The key is created when it is missing. False when either the key or the string cannot be
    // written.
    return store.CreateKey(store.Root(), path, platform::kRegAllAccess, key) ==
               platform::RegResult::Ok &&
           store.SetString(key, kBarLayoutValue, layout) == platform::RegResult::Ok;
}
