#pragma once

#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include <string>
#include <vector>

// While it lives: records the title of every file dialog shown and cancels
// each; other dialogs go on as they would.
class FileDialogTitles : public wxModalDialogHook {
  public:
    FileDialogTitles() { Register(); }
    std::vector<std::string> titles;

  protected:
    int Enter(wxDialog* dialog) override {
        auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
        if (!chooser) return wxID_NONE;
        // GTK titles its file chooser with the message.
        titles.push_back(chooser->GetMessage().utf8_string());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
