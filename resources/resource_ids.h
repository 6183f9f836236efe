#pragma once

// Ids of the program's menus, icons and bitmaps (images live in
// resources/images as "<id>_<name>.png").
namespace res {

inline constexpr int kIconMainFrame = 103;        // application icon; default icon of message views
inline constexpr int kMenuContext = 116;          // base command menu of context popups
inline constexpr int kBitmapHorzBar = 214;        // bar cells
inline constexpr int kBitmapHorzBarCap = 12;      // its end caps' width in pixels
inline constexpr int kBitmapHorzBarThin = 230;    // thin bar cells
inline constexpr int kBitmapHorzBarThinCap = 10;  // their end caps' width in pixels
inline constexpr int kBitmapSlotDisabled = 241;   // a module slot that is not used
inline constexpr int kBitmapSlotEnabled = 242;    // a module slot that is used
inline constexpr int kBitmapCheckTreeLight = 24500;  // check tree images on light backgrounds
inline constexpr int kBitmapCheckTreeDark = 24501;   // check tree images on dark backgrounds
inline constexpr int kMenuCheckTree = 24502;         // commands of the check tree's popup

}  // namespace res
