#pragma once

// Command ids of menus, toolbars and context menus. The numbers are the ones
// the program's menus and string table use; add constants as commands appear.
namespace cmd {

inline constexpr int kEditProperties = 32794;  // "&Properties" of the context menu
// The framework commands by which the main window's menus are found in a menu
// bar, whatever their labels: File holds Open, Window holds Cascade.
inline constexpr int kFileOpen = 57601;
inline constexpr int kWindowCascade = 57650;

// wx takes menu item ids below 0x7FFF only, while the program's commands lie
// at 0x8000 and up (its own) and 0xE000 to 0xEFFF (the framework's standard
// commands). Menus carry these wx ids; events are turned back into command ids
// at once, so code outside the menu layer sees command ids only. Ids below
// 0x8000 are used as they are.
inline constexpr int kOwnFirst = 0x8000;
inline constexpr int kOwnCount = 10000;
inline constexpr int kOwnWxFirst = 8000;
inline constexpr int kFrameworkFirst = 0xE000;
inline constexpr int kFrameworkCount = 0x1000;
inline constexpr int kFrameworkWxFirst = kOwnWxFirst + kOwnCount;

constexpr int WxIdFromCommand(int command) {
    if (command >= kOwnFirst && command < kOwnFirst + kOwnCount) {
        return command - kOwnFirst + kOwnWxFirst;
    }
    if (command >= kFrameworkFirst && command < kFrameworkFirst + kFrameworkCount) {
        return command - kFrameworkFirst + kFrameworkWxFirst;
    }
    return command;
}

constexpr int CommandFromWxId(int wxId) {
    if (wxId >= kOwnWxFirst && wxId < kOwnWxFirst + kOwnCount) return wxId - kOwnWxFirst + kOwnFirst;
    if (wxId >= kFrameworkWxFirst && wxId < kFrameworkWxFirst + kFrameworkCount) {
        return wxId - kFrameworkWxFirst + kFrameworkFirst;
    }
    return wxId;
}

static_assert(WxIdFromCommand(0xEFFF) < 0x7FFF);

}  // namespace cmd
