#pragma once

#include <string>

class wxWindow;

// Lets the user pick a folder of the file system. The dialog belongs to
// `owner`, else to the application's top window; `initialFolder` is selected
// when it opens. True when a folder was chosen (its path in `out`). Folder
// names are the system's bytes; the title is UTF-8.
bool BrowseForFolder(std::string& out, const std::string& title, const std::string& initialFolder,
                     wxWindow* owner = nullptr);
