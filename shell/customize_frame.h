#pragma once

#include <string>
#include <vector>

#include "shell/customize_profiles.h"

class CRegistryKey;
class IF_FontSettingsTarget;

// A command the customize pages offer: its id, the menu it belongs to, its
// text and description.
struct CCustomizeCommand {
    int id = 0;
    std::string category;
    std::string text;
    std::string description;
};

// What the customize dialog edits of the main frame: its commands, shortcut
// keys, tabbed MDI and toolbars, where their profiles and the fonts are
// stored, and where applied fonts go. The main frame implements it.
class IF_CustomizeFrame {
  public:
    virtual ~IF_CustomizeFrame() = default;
    virtual std::vector<CCustomizeCommand> GetCustomizeCommands() const = 0;
    virtual std::vector<CShortcutKey> GetShortcutKeys() const = 0;
    virtual void SetShortcutKeys(const std::vector<CShortcutKey>& keys) = 0;
    virtual CTabbedMdiState GetTabbedMdi() const = 0;
    virtual void SetTabbedMdi(const CTabbedMdiState& state) = 0;
    virtual std::vector<CToolbarLayout> GetToolbars() const = 0;
    virtual void SetToolbars(const std::vector<CToolbarLayout>& bars) = 0;
    virtual CCustomizeProfiles& GetCustomizeProfiles() = 0;
    virtual CRegistryKey& GetSettingsKey() = 0;
    virtual IF_FontSettingsTarget& GetFontTarget() = 0;
};

// The frame's start-up: its shortcut keys and tabbed-MDI state from their
// profiles (a missing profile keeps the frame's own).
void LoadCustomizeState(IF_CustomizeFrame& frame);
// The frame's close: every profile saved from the frame's current state.
bool SaveCustomizeState(IF_CustomizeFrame& frame);
// The toolbars as the frame defines them, updated from their profiles.
std::vector<CToolbarLayout> LoadToolbarState(IF_CustomizeFrame& frame);
