#pragma once

#include <wx/filehistory.h>

#include <string>
#include <vector>

class wxMenu;

// The label of recent file `index` (from 0) in the File menu: "&1 " and the
// path, its "&" doubled so that it shows as it is.
wxString RecentFileLabel(size_t index, const wxString& path);

// The document manager's recent-file list: 4 entries behind the commands
// 57616 onwards, newest first. It shows in the File menu where the menu
// holds the "Recent File" item, which stands there, disabled, while the list
// is empty.
class CRecentFileHistory : public wxFileHistory {
  public:
    CRecentFileHistory();

    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;

    // The menu that shows the list (null: none, as when the frame goes).
    void SetMenu(wxMenu* menu);
    std::vector<std::string> Files() const;
    // Replaces the list (the newest first), as start-up reads it.
    void SetFiles(const std::vector<std::string>& files);

  private:
    void RefreshMenu();

    wxMenu* menu_ = nullptr;
};
