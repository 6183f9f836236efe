/*
 * Keeps a fixed-size recent-file history in step with every File menu registered through UseMenu.
 * Each change to the list (an add, a removal, or a whole replacement by SetFiles) ends in
 * RefreshMenus, which rebuilds the entries in each registered menu. A menu's entries are found by
 * command id, in the range starting at the history's base id, so a menu with no item in that range
 * is left as it is.
 */
#include "shell/gui/recent_files.h"

#include <wx/menu.h>

#include <algorithm>

#include "foundation/ui/gui/file_name_text.h"
#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "shell/gui/main_frame_menu.h"
#include "shell/recent_file_list.h"

namespace {

// Why the empty list's "Recent File" item is greyed.
constexpr uint32_t kIdsNoRecentFile = 3054;

}  // namespace

// The label's "&" makes the number the mnemonic, and doubling the path's own "&" keeps them from
// being read as mnemonics: index 0 and "a&b" give "&1 a&&b".
wxString RecentFileLabel(size_t index, const std::string& path) {
    wxString shown = ShownText(path);
    shown.Replace("&", "&&");
    return wxString::Format("&%zu ", index + 1) + shown;
}

// Each history entry takes the command id at base + index, so the list must fit in the slots
// reserved for it.
static_assert(kRecentFileCount <= appcmd::kCmdFileMruSlots);

CRecentFileHistory::CRecentFileHistory()
    : wxFileHistory(kRecentFileCount, cmd::WxIdFromCommand(appcmd::kCmdFileMru1)) {}

void CRecentFileHistory::AddFileToHistory(const wxString& file) {
    wxFileHistory::AddFileToHistory(file);
    RefreshMenus();
}

void CRecentFileHistory::RemoveFileFromHistory(size_t i) {
    wxFileHistory::RemoveFileFromHistory(i);
    RefreshMenus();
}

void CRecentFileHistory::UseMenu(wxMenu* menu) {
    // A null or already registered menu is passed over, so no menu is listed twice or rebuilt
    // twice per change.
    if (!menu || std::find(menus_.begin(), menus_.end(), menu) != menus_.end()) return;
    menus_.push_back(menu);
    RefreshMenu(*menu);
}

// RefreshMenus goes through every stored pointer, so a menu must be removed here before it is
// destroyed.
void CRecentFileHistory::RemoveMenu(wxMenu* menu) { std::erase(menus_, menu); }

void CRecentFileHistory::RefreshMenus() {
    for (wxMenu* menu : menus_) RefreshMenu(*menu);
}

std::vector<std::string> CRecentFileHistory::Files() const {
    std::vector<std::string> files;
    for (size_t i = 0; i < GetCount(); ++i) files.push_back(FileNameBytes(GetHistoryFile(i)));
    return files;
}

// The base class's calls are used so that the menus are rebuilt once at the end, not once per
// entry.
void CRecentFileHistory::SetFiles(const std::vector<std::string>& files) {
    while (GetCount() > 0) wxFileHistory::RemoveFileFromHistory(0);
    // Each file added goes to the front: the oldest first.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        // For {A, B}, B is added first and A last, so A ends up at the front.
        wxFileHistory::AddFileToHistory(FileNameToWx(*it));
    }
    RefreshMenus();
}

// With base id 100 and 4 files the range is 100 to 103.
void CRecentFileHistory::RefreshMenu(wxMenu& menu) {
    const int first = GetBaseId();
    const int last = first + GetMaxFiles() - 1;
    // The list's place: the first item of its id range.
    int position = -1;
    std::vector<wxMenuItem*> old;
    const wxMenuItemList& items = menu.GetMenuItems();
    int index = 0;
    for (wxMenuItem* item : items) {
        if (item->GetId() >= first && item->GetId() <= last) {
            if (position < 0) position = index;
            old.push_back(item);
        }
        ++index;
    }
    // A menu with no item in the range keeps no place for the list.
    if (position < 0) return;
    // Items are destroyed only after the scan, so the list being walked is not changed under it.
    for (wxMenuItem* item : old) menu.Destroy(item);
    // The placeholder keeps id `first`, so the next refresh still finds the list's place.
    if (GetCount() == 0) {
        menu.Insert(position, first, "Recent File",
                    wxString::FromUTF8(LoadResString(kIdsNoRecentFile).data()))
            ->Enable(false);
        return;
    }
    // Entry i goes at position + i with id first + i, newest first.
    for (size_t i = 0; i < GetCount(); ++i) {
        menu.Insert(position + static_cast<int>(i), first + static_cast<int>(i),
                    RecentFileLabel(i, FileNameBytes(GetHistoryFile(i))));
    }
}
