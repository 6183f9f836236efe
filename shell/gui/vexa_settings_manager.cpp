#include "shell/gui/vexa_settings_manager.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>

#include <algorithm>

#include "addressdb/gui/dlg_address_filter.h"
#include "addressdb/gui/dlg_filter_load_save.h"
#include "capture/gui/dlg_select_packet_sources.h"
#include "foundation/ui/gui/settings_page_bar_ctrl.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/values/dir_handle.h"
#include "packetlist/gui/packet_list_column_settings_page.h"
#include "resources/image_resources.h"
#include "resources/resource_ids.h"
#include "shell/gui/dlg_type_filter.h"
#include "shell/settings_manager_state.h"
#include "stats/gui/dlg_stat_settings.h"
#include "stats/reports/gui/dlg_rep_content_settings.h"
#include "stats/reports/gui/dlg_report_settings.h"
#include "stats/reports/gui/dlg_sched_coll_settings.h"
#include "stats/reports/gui/dlg_time_stat_settings.h"
#include "stats/reports/gui/dlg_web_log_settings.h"

namespace {

// The application's settings tree, when the opener gave none.
omDir* AppTree(omDir* given) {
    if (given) return given;
    omUiAppContext* context = GetUiAppContext();
    return context ? context->GetSettingsTree() : nullptr;
}

// The icon of an image id, the program's icon when there is no such image.
wxIcon ResourceIcon(int id) {
    omRgbImage image;
    if (!LoadImageResource(static_cast<uint32_t>(id), image) &&
        !LoadImageResource(res::kIconMainFrame, image)) {
        return wxIcon();
    }
    wxImage pixels(image.width, image.height);
    std::copy(image.rgb.begin(), image.rgb.end(), pixels.GetData());
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(pixels));
    return icon;
}

}  // namespace

CVexaSettingsManager::CVexaSettingsManager() {
    // The program's pages, in the order the dialog registers them; the filter
    // and statistics pages join here as they are written.
    Add(std::make_unique<CDlgSelectPacketSources>());
    Add(std::make_unique<CDlgPListColSettings>());
    Add(std::make_unique<CDlgStatSettings>());
    Add(std::make_unique<CDlgTimeStatSettings>());
    Add(std::make_unique<CDlgReportSettings>());
    Add(std::make_unique<CDlgRepContentSettings>());
    Add(std::make_unique<CDlgSchedCollSettings>());
    Add(std::make_unique<CDlgWebLogSettings>());
    Add(std::make_unique<CDlgTypeFilter>());
    Add(std::make_unique<CDlgFilterLoadSave>());
    for (auto& page : NewAddressPages()) Add(std::move(page));
    // Settings files (the command line's report and collector files) are
    // applied through a hidden dialog of their own, so their pages have windows.
    omSettingsDlg::UseForApplyingFiles(*this, nullptr);
}

CVexaSettingsManager::~CVexaSettingsManager() = default;

void CVexaSettingsManager::Add(std::unique_ptr<omSettingsPage> page) {
    RegisterPage(*page);
    pages_.push_back(std::move(page));
}

void CVexaSettingsManager::SetFilterBit(uint32_t bit) {
    for (auto& page : pages_) page->SetUserValue(static_cast<int>(bit));
}

int CVexaSettingsManager::DoModal(wxWindow* parent, omDir* appTree) {
    CVexaSettingsDlg dialog(*this, parent, AppTree(appTree));
    return dialog.ShowModal() == wxID_OK ? wxID_OK : wxID_CANCEL;
}

omSettingsDlg* CVexaSettingsManager::ShowModeless(wxWindow* parent, omDir* appTree) {
    auto* dialog = dynamic_cast<omSettingsDlg*>(GetView());
    if (!dialog) dialog = new CVexaSettingsDlg(*this, parent, AppTree(appTree));
    dialog->Show();
    dialog->Raise();
    return dialog;
}

CVexaSettingsManager& CVexaSettingsDlg::Restore(CVexaSettingsManager& manager,
                                                const omDir* appTree) {
    if (appTree) RestoreSettingsManagerState(*appTree, manager, kDefaultBarWidth);
    return manager;
}

CVexaSettingsDlg::CVexaSettingsDlg(CVexaSettingsManager& manager, wxWindow* parent, omDir* appTree)
    : omSettingsDlg(Restore(manager, appTree), parent), appTree_(appTree) {
    SetIcon(ResourceIcon(kIconId));
    // The width the user left the bar at; on first use one that shows every
    // page name whole.
    const omDir state = appTree ? appTree->GetSubDir(kSettingsManagerStateDir) : omDir();
    const int barWidth =
        state.GetInt("vw", std::max(kDefaultBarWidth, GetPageBar()->FittingWidth()));
    if (barWidth > 0) {
        GetPageBar()->SetMinSize(wxSize(barWidth, -1));
        Layout();
        GrowToFit();
    }
}

CVexaSettingsDlg::~CVexaSettingsDlg() {
    if (!appTree_) return;
    omSettingsManager& manager = GetManager();
    // A window destroyed while its run is open has not recorded its place.
    if (manager.IsInitialised()) {
        const wxRect rect = GetRect();
        manager.SetSavedRect(
            {rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1});
    }
    if (appTree_->IsNull()) appTree_->Reset();
    StoreSettingsManagerState(*appTree_, manager, GetPageBar()->GetSize().GetWidth());
}
