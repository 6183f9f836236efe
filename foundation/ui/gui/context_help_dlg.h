#pragma once

#include <wx/dialog.h>

#include <string_view>

// Base of dialogs with help per control: help on a control (F1) shows the
// pop-up topic of that control through the application's help service.
class omContextHelpDialog : public wxDialog {
  public:
    omContextHelpDialog(int templateId, wxWindow* parent, const wxString& title = wxEmptyString,
                        long style = wxDEFAULT_DIALOG_STYLE);

    int GetTemplateId() const { return templateId_; }
    // The topic file of the dialog's own controls.
    virtual std::string_view GetHelpTopicFile() const;

    // A help request on the control with this id at a screen point; false
    // when it is not a control's request (the framework handles it then).
    bool ShowControlHelp(int controlId, const wxPoint& where);

  private:
    int templateId_;
};
