#pragma once

#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include <string>
#include <vector>

// While it lives: cancels every file dialog shown, recording its title and
// the file name it proposes; other dialogs go on as they would.
class CancelledFileChoosers : public wxModalDialogHook {
  public:
    CancelledFileChoosers() { Register(); }
    std::vector<std::string> titles;
    std::vector<std::string> names;

  protected:
    int Enter(wxDialog* dialog) override {
        auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
        if (!chooser) return wxID_NONE;
        // GTK titles its file chooser with the message.
        titles.push_back(chooser->GetMessage().utf8_string());
        names.push_back(chooser->GetFilename().utf8_string());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
