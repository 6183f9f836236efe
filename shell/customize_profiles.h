#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class RegistryStore;
}

// What the customize dialog keeps under the registry base, one subkey per
// profile: the shortcut keys, the tabbed-MDI state, which toolbars show (and
// with button texts), and which commands each toolbar holds.
inline constexpr std::string_view kShortkeysProfile = "CustomizeShortkeys";
inline constexpr std::string_view kTabbedMdiProfile = "CustomizeTabbedMDI";
inline constexpr std::string_view kToolbarsProfile = "CustomizeToolbars";
inline constexpr std::string_view kCommandsProfile = "CustomizeCommands";

// Tab control styles of the tabbed MDI state.
inline constexpr uint32_t kTabStyleBottom = 0x0002;
inline constexpr uint32_t kTabStyleHotTrack = 0x0040;
inline constexpr uint32_t kTabStyleMultiline = 0x0200;

struct CTabbedMdiState {
    bool enabled = true;
    uint32_t style = kTabStyleMultiline | kTabStyleHotTrack | kTabStyleBottom;
    int offset = 5;
    bool operator==(const CTabbedMdiState&) const = default;
};

// One command's shortcut, as the window toolkit writes accelerators
// ("Ctrl+Shift+N", "F5"); empty for none.
struct CShortcutKey {
    int command = 0;
    std::string accelerator;
    bool operator==(const CShortcutKey&) const = default;
};

// A toolbar: its id, whether it shows and shows button texts, and its
// commands in order (0 is a separator).
struct CToolbarLayout {
    int id = 0;
    std::string name;
    bool visible = true;
    bool showText = false;
    std::vector<int> buttons;
    bool operator==(const CToolbarLayout&) const = default;
};

// Reading and writing the profiles under the registry base. A load that
// finds no profile returns nothing and the caller keeps its defaults; values
// that cannot be read are skipped. A save replaces the whole profile.
class CCustomizeProfiles {
  public:
    CCustomizeProfiles(platform::RegistryStore& store, std::string basePath);

    std::optional<std::vector<CShortcutKey>> LoadShortcutKeys() const;
    bool SaveShortcutKeys(const std::vector<CShortcutKey>& keys);

    std::optional<CTabbedMdiState> LoadTabbedMdi() const;
    bool SaveTabbedMdi(const CTabbedMdiState& state);

    // Updates the given toolbars (known by id) from the "CustomizeToolbars"
    // and "CustomizeCommands" profiles; false when neither exists.
    bool LoadToolbars(std::vector<CToolbarLayout>& bars) const;
    bool SaveToolbars(const std::vector<CToolbarLayout>& bars);

  private:
    std::string ProfilePath(std::string_view profile) const;

    platform::RegistryStore& store_;
    std::string basePath_;
};

// "32769,0,57600" and back; parsing skips what is not a number.
std::string FormatCommandList(const std::vector<int>& commands);
std::vector<int> ParseCommandList(std::string_view text);
