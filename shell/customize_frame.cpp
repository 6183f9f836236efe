/*
 * Moves the main frame's shortcut keys, tabbed-MDI state and toolbars between the frame and its
 * customize profiles, keeping the frame's own values wherever a profile is missing.
 */
#include "shell/customize_frame.h"

void LoadCustomizeState(IF_CustomizeFrame& frame) {
    CCustomizeProfiles& profiles = frame.GetCustomizeProfiles();
    if (auto keys = profiles.LoadShortcutKeys()) frame.SetShortcutKeys(*keys);
    if (auto tabs = profiles.LoadTabbedMdi()) frame.SetTabbedMdi(*tabs);
}

bool SaveCustomizeState(IF_CustomizeFrame& frame) {
    CCustomizeProfiles& profiles = frame.GetCustomizeProfiles();
    // The three saves are separate statements, so a failed save does not stop the others from
    // being tried.
    const bool keys = profiles.SaveShortcutKeys(frame.GetShortcutKeys());
    const bool tabs = profiles.SaveTabbedMdi(frame.GetTabbedMdi());
    const bool bars = profiles.SaveToolbars(frame.GetToolbars());
    return keys && tabs && bars;
}

std::vector<CToolbarLayout> LoadToolbarState(IF_CustomizeFrame& frame) {
    // The frame's own toolbars are the starting point, so a bar without a stored profile keeps its
    // defined layout.
    std::vector<CToolbarLayout> bars = frame.GetToolbars();
    frame.GetCustomizeProfiles().LoadToolbars(bars);
    return bars;
}
