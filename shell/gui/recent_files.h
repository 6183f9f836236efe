#pragma once

#include <wx/filehistory.h>

#include <string>
#include <vector>

class wxMenu;

// The label of recent file `index` (from 0) in the File menu: "&1 " and the
// path (the system's bytes) as the user is shown it, its "&" doubled so that
// it shows as it is.
wxString RecentFileLabel(size_t index, const std::string& path);

// The document manager's recent-file list: 4 entries behind the commands
// 57616 onwards, newest first. It shows in the File menus it is given (the
// main window's and those of document windows) where a menu holds the
// "Recent File" item, which stands there, disabled, while the list is empty.
class CRecentFileHistory : public wxFileHistory {
  public:
    CRecentFileHistory();

    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;

    // A menu that shows the list from now on, or no longer (before it goes).
    void UseMenu(wxMenu* menu) override;
    void RemoveMenu(wxMenu* menu) override;
    std::vector<std::string> Files() const;
    // Replaces the list (the newest first), as start-up reads it.
    void SetFiles(const std::vector<std::string>& files);

  private:
    void RefreshMenus();
    void RefreshMenu(wxMenu& menu);

    std::vector<wxMenu*> menus_;
};
