/*
 * Puts a manual or scheduled choice above the shared schedule controls, which stay enabled only
 * while the scheduled button is on. ShowValue sets the buttons and that enablement from an
 * omSchedCollInfo. ReadControls builds a new omSchedCollInfo whose flags gain kSchedCollScheduled
 * when the scheduled button is chosen.
 */
#include "stats/reports/gui/dlg_sched_coll_settings.h"

#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "stats/reports/sched_coll_info.h"

namespace {

constexpr SchedulePageKind kSchedCollPage{CDlgSchedCollSettings::kTemplateId,
                                          CDlgSchedCollSettings::kKey,
                                          CDlgSchedCollSettings::kValueKey,
                                          &omSchedCollInfo::CreateInstance,
                                          288,
                                          289};

}  // namespace

CDlgSchedCollSettings::CDlgSchedCollSettings() : CDlgScheduleBase(kSchedCollPage) {}

void CDlgSchedCollSettings::CreateControls(wxPanel& panel) {
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* mode = new wxBoxSizer(wxHORIZONTAL);
    mode->Add(new wxStaticText(&panel, wxID_ANY, "Start Collection:"), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // wxRB_GROUP starts a group, so the two buttons exclude each other.
    manual_ = new wxRadioButton(&panel, kManualId, "Manually", wxDefaultPosition, wxDefaultSize,
                                wxRB_GROUP);
    scheduled_ = new wxRadioButton(&panel, kScheduledId, "Scheduled");
    mode->Add(manual_, 0, wxRIGHT, 8);
    mode->Add(scheduled_, 0);
    all->Add(mode, 0, wxBOTTOM, 8);
    CreateScheduleControls(panel, *all);
    panel.SetSizer(all);
    // One handler serves both buttons and reads only the scheduled one, so either click sets the
    // enablement to match.
    const auto choose = [this](wxCommandEvent&) { EnableScheduleControls(scheduled_->GetValue()); };
    manual_->Bind(wxEVT_RADIOBUTTON, choose);
    scheduled_->Bind(wxEVT_RADIOBUTTON, choose);
}

void CDlgSchedCollSettings::ShowValue(const omScheduleInfo& value) {
    SetSchedule(value.Schedule());
    const bool scheduled = static_cast<const omSchedCollInfo&>(value).IsScheduled();
    if (scheduled_) scheduled_->SetValue(scheduled);
    if (manual_) manual_->SetValue(!scheduled);
    // Enablement follows the stored choice, as it would after a click.
    EnableScheduleControls(scheduled);
}

omScheduleInfo* CDlgSchedCollSettings::ReadControls() const {
    auto* value = new omSchedCollInfo();
    omScheduleSettings& schedule = value->Schedule();
    GetSchedule(schedule);
    // The bit is only added, so choosing manual leaves flags as GetSchedule set them.
    if (scheduled_ && scheduled_->GetValue()) schedule.flags |= kSchedCollScheduled;
    return value;
}
