#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/values/dir_handle.h"
#include "foundation/values/object_identifier.h"
#include "resources/string_ids.h"

// Settings files (".kpset"): one stored tree under a format identifier.
// A whole set is stored under the set identifier, its root a list with one
// sub-directory per page key; a single page's file is stored under the
// page's own identifier, its root what the page wrote.

inline constexpr std::string_view kSettingsFileExtension = "kpset";
inline constexpr std::string_view kSettingsFileFilter = "Settings files (*.kpset)|*.kpset|";
inline constexpr std::string_view kAllFilesFilter = "All files (*.*)|*.*||";

// 1.3.6.1.4.1.32473.3.1, the identifier of whole-set files.
const omObjectIdentifier& SettingsSetIdentifier();

// The filter of the settings file dialog: settings files, the extra filter
// when one is given, then all files.
std::string SettingsFileFilter(std::string_view extraFilter);

// Writes the tree to the path (a new file renamed into place); the results
// of omWriteDirToPath, and its system's reason in `systemError` (when given).
int WriteSettingsFile(const std::filesystem::path& path, const omDir& tree,
                      const omObjectIdentifier& format, int* systemError = nullptr);
// Reads the tree of the path; `tree` changes only when the read succeeded.
// The results of omReadDirFromPath; when the path is no file that can be
// opened (2), `whyNotOpened` (when given) receives the system's reason, and
// when the file cannot be read (5, 6) what is wrong with it ("The file is
// empty.", "The file is cut short or damaged.").
int ReadSettingsFile(const std::filesystem::path& path, omDir& tree,
                     const omObjectIdentifier& format, std::string* whyNotOpened = nullptr);

// The message of a failed read (0 for success): the file could not be opened,
// it holds another kind of settings, or it could not be read.
uint32_t SettingsReadMessage(int result);
// The same message as text, with the reason ReadSettingsFile gave on a line
// of its own; empty for success.
std::string SettingsReadText(int result, const std::string& whyNotOpened);
// The message of a failed write (0 for success).
uint32_t SettingsWriteMessage(int result);
