#pragma once

#include "foundation/ui/settings_page.h"

class wxPanel;
class wxSizer;
class wxString;
class wxWindow;

// A settings page with a wx window: a panel in the settings dialog's page
// area, made when the page is first needed in a run and destroyed when the
// run closes. Derived pages build their controls in CreateControls and fill
// them in OnInitPage.
class omSettingsWxPage : public omSettingsPage {
  public:
    // The page's control id in the page area.
    static constexpr int kPageControlId = 1001;

    using omSettingsPage::omSettingsPage;
    ~omSettingsWxPage() override;

    wxPanel* GetWindow() const { return window_; }

  protected:
    // Builds the page's controls on its panel (the panel has no sizer yet).
    virtual void CreateControls(wxPanel& /*panel*/) {}

    bool MakeWindow() override;
    void ShowWindow(bool show) override;
    bool DestroyWindow() override;

  private:
    wxPanel* window_ = nullptr;
};

// A separator of a page: a caption and a line beside it.
wxSizer* SettingsPageSeparator(wxPanel& panel, int id, const wxString& caption);
