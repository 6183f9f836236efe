#pragma once

#include <string_view>

class omDir;
class omSettingsManager;

// The settings dialog's state between runs, kept in the settings tree's root
// under "vexa-sm": "page" (key of the page shown last), "l", "t", "r", "b"
// (window rectangle) and "vw" (width of the page bar).
inline constexpr std::string_view kSettingsManagerStateDir = "vexa-sm";

// Gives the manager the page and window rectangle to restore; returns the
// stored "vw", or `fallbackBarWidth` when none is stored.
int RestoreSettingsManagerState(const omDir& root, omSettingsManager& manager,
                                int fallbackBarWidth);
// Stores the manager's last page key (removing "page" when there is none),
// its saved window rectangle and the bar width.
void StoreSettingsManagerState(omDir& root, const omSettingsManager& manager, int barWidth);
