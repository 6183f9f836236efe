#pragma once

#include <cstdint>

// String ids that more than one file shows: the one home of each (the texts
// are in string_table.cpp). An id that one file alone uses is named there.

// Texts of windows and pages.
inline constexpr uint32_t kStrPacketSources = 123;    // the Packet Sources window's title
inline constexpr uint32_t kStrCommonGroup = 128;      // "Common": the settings dialog's page group
inline constexpr uint32_t kStrDefaultColour = 26536;  // "Default": the automatic colour
inline constexpr uint32_t kStrUntitled = 61443;       // the title of a document without a name

// Messages.
inline constexpr uint32_t kMsgNoFilterBitLeft = 3004;  // no filter bit for a sink or view filter
inline constexpr uint32_t kMsgChooseAColumn = 3009;    // a column page with no column shown

// Messages of settings files (the address database's files share them).
inline constexpr uint32_t kMsgSettingsLoadFailed = 23000;
inline constexpr uint32_t kMsgSettingsSaveFailed = 23001;
inline constexpr uint32_t kMsgSettingsWrongType = 23002;
inline constexpr uint32_t kMsgSettingsOpenFailed = 23003;
