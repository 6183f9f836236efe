/*
 * Answers F1 in the dialog with the help-service pop-up for the control the event came from.
 * Requests from the dialog itself, or from a window of another top-level window, are skipped on to
 * the framework.
 */
#include "foundation/ui/gui/context_help_dlg.h"

#include <wx/cshelp.h>

#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/help_context.h"

omContextHelpDialog::omContextHelpDialog(int templateId, wxWindow* parent, const wxString& title,
                                         long style)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style),
      templateId_(templateId) {
    Bind(wxEVT_HELP, [this](wxHelpEvent& e) {
        auto* control = dynamic_cast<wxWindow*>(e.GetEventObject());
        // The source must be a child window whose top-level parent is this dialog.
        const bool onControl = control && control != this && control->GetParent() &&
                               wxGetTopLevelParent(control) == this;
        if (!onControl || !ShowControlHelp(e.GetId(), e.GetPosition())) e.Skip();
    });
}

std::string_view omContextHelpDialog::GetHelpTopicFile() const { return kDefaultDialogTopicFile; }

bool omContextHelpDialog::ShowControlHelp(int controlId, const wxPoint& where) {
    // Ids of zero or below, such as wxID_ANY, name no control.
    if (controlId <= 0) return false;
    omHelpService* help = GetAppHelpService();
    // Without a help service the event falls back to the framework.
    if (!help) return false;
    help->ShowControlHelp(MakeControlHelpRequest(*help, controlId, GetHelpTopicFile()), where.x,
                          where.y);
    return true;
}
