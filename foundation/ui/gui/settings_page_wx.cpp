/*
 * Gives a settings page a wxPanel for its window hooks. MakeWindow finds the settings dialog
 * through the manager's view and makes a hidden panel in its page area. ShowWindow shows or hides
 * that panel, and DestroyWindow or the destructor destroys it.
 */
#include "foundation/ui/gui/settings_page_wx.h"

#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/settings_manager.h"

omSettingsWxPage::~omSettingsWxPage() {
    if (window_) window_->Destroy();
}

bool omSettingsWxPage::MakeWindow() {
    omSettingsManager* manager = GetSettingsDialog();
    // Only a manager whose view is an omSettingsDlg can host the panel; otherwise no window is
    // made.
    auto* dialog = manager ? dynamic_cast<omSettingsDlg*>(manager->GetView()) : nullptr;
    if (!dialog) return false;
    window_ = new wxPanel(dialog->GetPageParent(), kPageControlId);
    // The panel stays hidden until the manager asks ShowWindow to show it.
    window_->Hide();
    CreateControls(*window_);
    return true;
}

void omSettingsWxPage::ShowWindow(bool show) {
    if (window_) window_->Show(show);
}

bool omSettingsWxPage::DestroyWindow() {
    if (!window_) return true;
    const bool destroyed = window_->Destroy();
    // The pointer is cleared even when Destroy fails, so the destructor never destroys it a second
    // time.
    window_ = nullptr;
    return destroyed;
}

wxSizer* SettingsPageSeparator(wxPanel& panel, int id, const wxString& caption) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* text = new wxStaticText(&panel, id, caption);
    // The caption is painted in the window colour rather than the panel's.
    text->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(new wxStaticLine(&panel, wxID_ANY), 1, wxALIGN_CENTER_VERTICAL);
    return row;
}
