#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/values/struct_wrapper.h"

class CRegistryKey;
class omDir;

namespace platform {
class RegistryStore;
}

// Show states of a window placement.
inline constexpr int32_t kShowHide = 0;
inline constexpr int32_t kShowNormal = 1;
inline constexpr int32_t kShowMinimized = 2;
inline constexpr int32_t kShowMaximized = 3;

// The subkey of the registry base that keeps the layout of the toolbars and
// docking bars (as the window toolkit describes it) in its value "Layout".
inline constexpr std::string_view kBarStateSubkey = "SizeBarState";
inline constexpr std::string_view kBarLayoutValue = "Layout";

// What the main frame keeps between runs apart from its bars: the window
// placement (in the settings tree), and "Topmost" and "HideMin" (in the
// settings key). Missing parts stay empty and the frame keeps its own.
struct CMainFrameState {
    std::optional<tagWINDOWPLACEMENT> placement;
    std::optional<bool> topmost;
    std::optional<bool> hideMin;
};

// A stored placement as the frame applies it.
struct CPlacementPlan {
    // The frame's show command for start-up: the stored one, a minimised
    // window coming back normal.
    int32_t showCommand = kShowNormal;
    // The placement to apply now: hidden while the frame is not yet visible
    // (start-up shows it with the show command).
    tagWINDOWPLACEMENT placement{};
};

// Reads the state: "WIN_PLCM" of the tree's root only when it is 44 bytes
// long, "Topmost" and "HideMin" only when they can be read.
CMainFrameState LoadMainFrameState(const omDir& root, const CRegistryKey& settings);
CPlacementPlan PlanPlacement(const tagWINDOWPLACEMENT& stored, bool frameVisible);

// Stores the placement as "WIN_PLCM" in the root (replacing an older one),
// and "HideMin" and "Topmost" in the settings key.
void SaveMainFrameState(omDir& root, CRegistryKey& settings, const tagWINDOWPLACEMENT& placement,
                        bool topmost, bool hideMin);

// The bar layout under the registry base, or nothing when none is stored.
std::optional<std::string> LoadBarState(platform::RegistryStore& store, std::string_view basePath);
bool SaveBarState(platform::RegistryStore& store, std::string_view basePath,
                  std::string_view layout);
