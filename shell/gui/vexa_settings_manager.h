#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/ui/settings_page.h"

class omDir;

// The application's settings dialog: one instance that holds every settings
// page of the program, registered under the pages' keys in the program's
// order. Openers hand it the filter bit of their sink or view, choose the
// visible pages and run it. Between runs it keeps the page shown last, its
// window rectangle and its bar width in the settings tree ("vexa-sm").
class CVexaSettingsManager : public omSettingsManager {
  public:
    CVexaSettingsManager();
    ~CVexaSettingsManager() override;

    // Hands the filter bit to every page.
    void SetFilterBit(uint32_t bit);
    const std::vector<std::unique_ptr<omSettingsPage>>& GetPages() const { return pages_; }

    // Runs the dialog over the settings tree of the application (the tree's
    // root keeps the dialog's state); wxID_OK or wxID_CANCEL.
    int DoModal(wxWindow* parent, omDir* appTree = nullptr);
    omSettingsDlg* ShowModeless(wxWindow* parent, omDir* appTree = nullptr);

  private:
    void Add(std::unique_ptr<omSettingsPage> page);

    std::vector<std::unique_ptr<omSettingsPage>> pages_;
};

// The window of CVexaSettingsManager: restores the state of the last run
// from the tree before its pages are shown and stores it when it goes.
class CVexaSettingsDlg : public omSettingsDlg {
  public:
    static constexpr int kIconId = 165;
    static constexpr int kDefaultBarWidth = 160;

    CVexaSettingsDlg(CVexaSettingsManager& manager, wxWindow* parent, omDir* appTree);
    ~CVexaSettingsDlg() override;

    std::string_view GetHelpTopicFile() const override { return "whatsthis.txt"; }

  private:
    // Gives the manager the page and rectangle of the last run before the
    // base dialog starts the run.
    static CVexaSettingsManager& Restore(CVexaSettingsManager& manager, const omDir* appTree);

    omDir* appTree_;
};
