#pragma once

// Command ids of menus, toolbars and context menus. The numbers are the ones
// the program's menus and string table use; add constants as commands appear.
namespace cmd {

inline constexpr int kEditProperties = 32794;  // "&Properties" of the context menu

}  // namespace cmd
