#include "stats/reports/gui/dlg_sched_coll_settings.h"

#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "resources/string_table.h"
#include "stats/reports/sched_coll_info.h"

namespace {

constexpr uint32_t kIdsTitle = 288;
constexpr uint32_t kIdsDescription = 289;

}  // namespace

std::string CDlgSchedCollSettings::GetTitle() const {
    return std::string(LoadResString(kIdsTitle));
}

std::string CDlgSchedCollSettings::GetDescription() const {
    return std::string(LoadResString(kIdsDescription));
}

void CDlgSchedCollSettings::CreateControls(wxPanel& panel) {
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* mode = new wxBoxSizer(wxHORIZONTAL);
    mode->Add(new wxStaticText(&panel, wxID_ANY, "Start Collection:"), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    manual_ = new wxRadioButton(&panel, kManualId, "Manually", wxDefaultPosition, wxDefaultSize,
                                wxRB_GROUP);
    scheduled_ = new wxRadioButton(&panel, kScheduledId, "Scheduled");
    mode->Add(manual_, 0, wxRIGHT, 8);
    mode->Add(scheduled_, 0);
    all->Add(mode, 0, wxBOTTOM, 8);
    CreateScheduleControls(panel, *all);
    panel.SetSizer(all);
    const auto choose = [this](wxCommandEvent&) { EnableScheduleControls(scheduled_->GetValue()); };
    manual_->Bind(wxEVT_RADIOBUTTON, choose);
    scheduled_->Bind(wxEVT_RADIOBUTTON, choose);
}

void CDlgSchedCollSettings::ResetSettings() {
    omDir& settings = SettingsDir();
    settings.Reset();
    const omDir app = AppSection(kKey, false);
    const auto* stored = static_cast<const omSchedCollInfo*>(
        app.FindNamedValue(kValueKey, &omSchedCollInfo::CreateInstance));
    omRef<omValBaseData> value(stored ? stored->Clone() : new omSchedCollInfo());
    if (value) settings.SetValue(kValueKey, value.Get());
}

void CDlgSchedCollSettings::ShowValue(const omDir& dir) {
    const auto* stored = static_cast<const omSchedCollInfo*>(
        dir.FindNamedValue(kValueKey, &omSchedCollInfo::CreateInstance));
    const omSchedCollInfo defaults;
    const omSchedCollInfo& value = stored ? *stored : defaults;
    SetSchedule(value.Schedule());
    const bool scheduled = value.IsScheduled();
    if (scheduled_) scheduled_->SetValue(scheduled);
    if (manual_) manual_->SetValue(!scheduled);
    EnableScheduleControls(scheduled);
}

void CDlgSchedCollSettings::OnInitPage() { ShowValue(SettingsDir()); }

omSchedCollInfo* CDlgSchedCollSettings::ReadControls() const {
    auto* value = new omSchedCollInfo();
    omScheduleSettings& schedule = value->Schedule();
    GetSchedule(schedule);
    if (scheduled_ && scheduled_->GetValue()) schedule.flags |= kSchedCollScheduled;
    return value;
}

bool CDlgSchedCollSettings::Validate(bool ok) { return !ok || CheckSchedule(); }

bool CDlgSchedCollSettings::ApplyChanges() {
    if (!CheckSchedule()) return false;
    omRef<omSchedCollInfo> value(ReadControls());
    SettingsDir().SetValue(kValueKey, value.Get());
    omRef<omValBaseData> copy(value->Clone());
    omDir app = AppSection(kKey, true);
    if (!app.IsNull() && copy) app.SetValue(kValueKey, copy.Get());
    return true;
}

void CDlgSchedCollSettings::LoadFromDir(const omDir& dir, int) { ShowValue(dir); }

void CDlgSchedCollSettings::SaveToDir(omDir& dir, int) {
    if (!CheckSchedule()) return;
    omRef<omSchedCollInfo> value(ReadControls());
    dir.SetValue(kValueKey, value.Get());
}
