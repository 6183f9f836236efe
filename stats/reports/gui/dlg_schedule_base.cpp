/*
 * Builds and drives the schedule controls shared by the schedule pages, and moves a page's value
 * between those controls, its settings directory and the application's section of its key.
 * CreateScheduleControls lays out the controls. SetSchedule and GetSchedule convert between the
 * controls and omScheduleSettings, and the derived page's ShowValue and ReadControls wrap them for
 * its own value type. CheckSchedule, reached through CheckPage, gates Validate, ApplyChanges and
 * SaveToDir, so nothing is stored while a field is refused. ApplyChanges writes the value to the
 * page's directory and a clone to the application section, and ResetSettings reads that clone back
 * for the next new page.
 */
#include "stats/reports/gui/dlg_schedule_base.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <ctime>

#include "foundation/ui/gui/browse_for_folder_dlg.h"
#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/ui/ui_app_context.h"
#include "resources/string_table.h"
#include "stats/reports/schedule_output_folder.h"

namespace {

constexpr uint32_t kIdsOutputDirectory = 228;
// Index i is both the weekday box's id offset from kSundayId and bit i of the schedule's flags,
// counted from Sunday.
constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// These are the inclusive upper limits of the "every" and "for" edits as CheckSchedule checks
// them; both have a lower limit of 1.
constexpr int kMaxEvery = 1440;
constexpr int kMaxFor = 15000;

// The file prefix as the system's bytes, without the blanks around it.
std::string TrimmedFilePrefix(const wxString& text) {
    // Only blanks and tabs are stripped. For example, "  daily\t" gives "daily", and a prefix made
    // only of blanks gives an empty string.
    std::string s = FileNameBytes(text);
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Returns the hour kept as the item's client data, not the item's index: the end list starts at
// hour 1, so its index 0 means hour 1. With no choice or nothing selected it returns `fallback`.
int SelectedHour(const wxChoice* choice, int fallback) {
    if (!choice || choice->GetSelection() == wxNOT_FOUND) return fallback;
    return static_cast<int>(reinterpret_cast<intptr_t>(
        choice->GetClientData(static_cast<unsigned>(choice->GetSelection()))));
}

void SelectHour(wxChoice* choice, int hour) {
    if (!choice) return;
    // The selection is cleared first, so an hour that is not in the list leaves nothing selected.
    // For example, an end hour of 0 is not among 1..24, so it later reads back as the fallback 24.
    choice->SetSelection(wxNOT_FOUND);
    for (unsigned i = 0; i < choice->GetCount(); ++i) {
        if (reinterpret_cast<intptr_t>(choice->GetClientData(i)) == hour) {
            choice->SetSelection(static_cast<int>(i));
            return;
        }
    }
}

}  // namespace

std::string CDlgScheduleBase::HourText(int hour) {
    std::tm tm{};
    tm.tm_year = 100;
    tm.tm_mday = 1;
    // Hour 24 is formatted as hour 0, because a tm hour above 23 is out of range; the label still
    // starts with "24:00". A tm_year of 100 counts from 1900, and a tm_isdst of -1 leaves daylight
    // saving to the library.
    tm.tm_hour = hour % 24;
    tm.tm_isdst = -1;
    char time[64] = {};
    // %X is the locale's time form, so the bracketed text differs between locales. Reading an item
    // back uses its client data, never this text.
    std::strftime(time, sizeof time, "%X", &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%d:00  (%s)", hour, time);
    return text;
}

void CDlgScheduleBase::CreateScheduleControls(wxPanel& panel, wxSizer& sizer) {
    sizer.Add(SettingsPageSeparator(panel, kSeparatorDaysId, "Schedule"), 0, wxEXPAND | wxBOTTOM,
              4);
    auto* days = new wxBoxSizer(wxHORIZONTAL);
    for (int day = 0; day < 7; ++day) {
        days_[static_cast<size_t>(day)] = new wxCheckBox(&panel, kSundayId + day, kDayNames[day]);
        days->Add(days_[static_cast<size_t>(day)], 0, wxRIGHT, 6);
    }
    sizer.Add(days, 0, wxBOTTOM, 6);

    // The grid has two rows of six cells: Start label, start choice, spacer, End label, end
    // choice, spacer; then every label, edit, "min.", for label, edit, "min.". The spacers line
    // the first row up with the second row's extra "min." label.
    auto* times = new wxFlexGridSizer(2, 6, 4, 6);
    labels_[0] = new wxStaticText(&panel, wxID_ANY, "Start:");
    start_ = new wxChoice(&panel, kStartHourId);
    // Start hours run 0..23 and end hours 1..24, so each start hour has a later end hour to pick.
    for (int hour = 0; hour <= 23; ++hour) {
        start_->Append(wxString::FromUTF8(HourText(hour)), reinterpret_cast<void*>(intptr_t{hour}));
    }
    labels_[1] = new wxStaticText(&panel, wxID_ANY, "End:");
    end_ = new wxChoice(&panel, kEndHourId);
    for (int hour = 1; hour <= 24; ++hour) {
        end_->Append(wxString::FromUTF8(HourText(hour)), reinterpret_cast<void*>(intptr_t{hour}));
    }
    labels_[2] = new wxStaticText(&panel, wxID_ANY, "every:");
    every_ = new wxTextCtrl(&panel, kEveryId, wxEmptyString, wxDefaultPosition, wxSize(60, -1));
    labels_[3] = new wxStaticText(&panel, wxID_ANY, "for:");
    for_ = new wxTextCtrl(&panel, kForId, wxEmptyString, wxDefaultPosition, wxSize(60, -1));
    times->Add(labels_[0], 0, wxALIGN_CENTER_VERTICAL);
    times->Add(start_, 0, wxALIGN_CENTER_VERTICAL);
    times->AddSpacer(1);
    times->Add(labels_[1], 0, wxALIGN_CENTER_VERTICAL);
    times->Add(end_, 0, wxALIGN_CENTER_VERTICAL);
    times->AddSpacer(1);
    times->Add(labels_[2], 0, wxALIGN_CENTER_VERTICAL);
    times->Add(every_, 0, wxALIGN_CENTER_VERTICAL);
    labels_[4] = new wxStaticText(&panel, wxID_ANY, "min.");
    times->Add(labels_[4], 0, wxALIGN_CENTER_VERTICAL);
    times->Add(labels_[3], 0, wxALIGN_CENTER_VERTICAL);
    times->Add(for_, 0, wxALIGN_CENTER_VERTICAL);
    labels_[5] = new wxStaticText(&panel, wxID_ANY, "min.");
    times->Add(labels_[5], 0, wxALIGN_CENTER_VERTICAL);
    sizer.Add(times, 0, wxBOTTOM, 8);

    sizer.Add(SettingsPageSeparator(panel, kSeparatorOutputId, "Output"), 0, wxEXPAND | wxBOTTOM,
              4);
    // The grid has two rows of three cells, and the edit column grows. The prefix row ends in a
    // spacer under the directory row's "..." button.
    auto* output = new wxFlexGridSizer(2, 3, 4, 6);
    output->AddGrowableCol(1);
    output->Add(new wxStaticText(&panel, wxID_ANY, "File Prefix:"), 0, wxALIGN_CENTER_VERTICAL);
    // No limit on the edits themselves: the toolkit drops a longer text
    // (from a settings file, the folder browser) whole, leaving the edit
    // empty, and an empty folder stands for the default one. CheckSchedule
    // refuses what is too long and says why.
    name_ = new wxTextCtrl(&panel, kNameId);
    output->Add(name_, 1, wxEXPAND);
    output->AddSpacer(1);
    output->Add(new wxStaticText(&panel, wxID_ANY, "Directory:"), 0, wxALIGN_CENTER_VERTICAL);
    directory_ = new wxTextCtrl(&panel, kDirectoryId);
    output->Add(directory_, 1, wxEXPAND);
    auto* browse =
        new wxButton(&panel, kBrowseId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    output->Add(browse, 0);
    sizer.Add(output, 0, wxEXPAND | wxBOTTOM, 8);

    // A new page has every weekday ticked.
    for (wxCheckBox* day : days_) day->SetValue(true);
}

void CDlgScheduleBase::OnBrowse() {
    if (!directory_) return;
    std::string folder;
    // The browser starts at the edit's current text. Only a confirmed choice replaces it, so
    // cancelling keeps what was typed.
    if (BrowseForFolder(folder, std::string(LoadResString(kIdsOutputDirectory)),
                        FileNameBytes(directory_->GetValue()), GetWindow())) {
        directory_->SetValue(FileNameToWx(folder));
    }
}

void CDlgScheduleBase::ShowMessage(uint32_t messageId) {
    // Without a settings dialog or its view no message is shown; the caller's false return still
    // keeps the page open.
    if (omSettingsManager* manager = GetSettingsDialog(); manager && manager->GetView()) {
        manager->GetView()->ShowMessage(messageId);
    }
}

omDir CDlgScheduleBase::AppSection(bool create) const {
    omUiAppContext* context = GetUiAppContext();
    omDir* tree = context ? context->GetSettingsTree() : nullptr;
    // Without an application context or settings tree, this returns a default-constructed omDir.
    if (!tree) return omDir();
    // Only ApplyChanges asks to create the section. A reset only reads, returning whatever
    // FindSubDir leaves in `section`, so the tree is not changed.
    if (create) return tree->GetOrCreateSubDir(kind_.key);
    omDir section;
    tree->FindSubDir(kind_.key, section);
    return section;
}

std::string CDlgScheduleBase::GetTitle() const { return std::string(LoadResString(kind_.titleId)); }

std::string CDlgScheduleBase::GetDescription() const {
    return std::string(LoadResString(kind_.descriptionId));
}

const omScheduleInfo* CDlgScheduleBase::StoredValue(const omDir& dir) const {
    return static_cast<const omScheduleInfo*>(dir.FindNamedValue(kind_.valueKey, kind_.type));
}

void CDlgScheduleBase::ResetSettings() {
    omDir& settings = SettingsDir();
    // The page's directory is cleared before its value is set again. A clone of the application's
    // copy is used when there is one; otherwise kind_.type() makes a fresh default value.
    settings.Reset();
    const omScheduleInfo* stored = StoredValue(AppSection(false));
    omRef<omValBaseData> value(stored ? stored->Clone() : kind_.type());
    if (value) settings.SetValue(kind_.valueKey, value.Get());
}

void CDlgScheduleBase::ShowStored(const omDir& dir) {
    if (const omScheduleInfo* stored = StoredValue(dir)) {
        ShowValue(*stored);
        return;
    }
    // kind_.type() makes a default value of the page's own type, so the derived ShowValue can
    // treat it as that type.
    omRef<omValBaseData> defaults(kind_.type());
    ShowValue(static_cast<const omScheduleInfo&>(*defaults.Get()));
}

void CDlgScheduleBase::OnInitPage() { ShowStored(SettingsDir()); }

void CDlgScheduleBase::LoadFromDir(const omDir& dir, int) { ShowStored(dir); }

// When `ok` is false the dialog is closing without storing, so nothing is checked and the close is
// never blocked.
bool CDlgScheduleBase::Validate(bool ok) { return !ok || CheckPage(); }

bool CDlgScheduleBase::ApplyChanges() {
    // The check runs before anything is written, so a refused page changes neither directory. If
    // the application section cannot be made, Apply still succeeds.
    if (!CheckPage()) return false;
    omRef<omScheduleInfo> value(ReadControls());
    SettingsDir().SetValue(kind_.valueKey, value.Get());
    omRef<omValBaseData> copy(value->Clone());
    omDir app = AppSection(true);
    if (!app.IsNull() && copy) app.SetValue(kind_.valueKey, copy.Get());
    return true;
}

void CDlgScheduleBase::SaveToDir(omDir& dir, int) {
    // A refused page writes nothing to `dir`; CheckPage has already shown the reason.
    if (!CheckPage()) return;
    omRef<omScheduleInfo> value(ReadControls());
    dir.SetValue(kind_.valueKey, value.Get());
}

bool CDlgScheduleBase::ReadNumber(wxTextCtrl* edit, int low, int high, int& out, const char* what) {
    long value = 0;
    // Blanks are trimmed from both ends before parsing. For example, with limits 1 and 1440, " 15
    // " gives 15, while "15m" or "0" is refused and `out` keeps its old value.
    if (edit && edit->GetValue().Trim().Trim(false).ToLong(&value) && value >= low &&
        value <= high) {
        out = static_cast<int>(value);
        return true;
    }
    // The framework's validation: the page stays open on the faulty field.
    wxLogError("Please enter an integer between %d and %d (%s).", low, high, what);
    if (edit) edit->SetFocus();
    return false;
}

bool CDlgScheduleBase::CheckSchedule() {
    int value = 0;
    // The checks run in order and stop at the first failure, so one message is shown and focus
    // lands on the first faulty field. The numbers read here are thrown away; GetSchedule reads
    // them again.
    if (!ReadNumber(every_, 1, kMaxEvery, value, "every") ||
        !ReadNumber(for_, 1, kMaxFor, value, "for")) {
        return false;
    }
    // The limit counts characters of the edit's text before trimming, not the system bytes.
    if (name_ && name_->GetValue().length() > kMaxNameChars) {
        wxLogError("The file prefix may have at most %zu characters.", kMaxNameChars);
        name_->SetFocus();
        return false;
    }
    if (directory_) {
        // The folder is checked in its stored form, the system's bytes; an empty problem text
        // means the folder passes.
        const std::string problem =
            ScheduleFolderLengthProblem(FileNameBytes(directory_->GetValue()));
        if (!problem.empty()) {
            wxLogError("%s", ShownText("The directory cannot be used: " + problem + "."));
            directory_->SetFocus();
            return false;
        }
    }
    bool anyDay = false;
    for (const wxCheckBox* day : days_) anyDay = anyDay || (day && day->GetValue());
    if (!anyDay) {
        ShowMessage(kMsgNoWeekday);
        return false;
    }
    // Unselected hours read as 0 and 24, which pass. For example, start 8 with end 8 is refused,
    // while start 8 with end 9 is accepted.
    if (SelectedHour(start_, 0) >= SelectedHour(end_, 24)) {
        ShowMessage(kMsgEndNotAfterStart);
        return false;
    }
    return true;
}

void CDlgScheduleBase::GetSchedule(omScheduleSettings& schedule) const {
    schedule.startHour = SelectedHour(start_, 0);
    schedule.endHour = SelectedHour(end_, 24);
    long value = 0;
    // An edit that does not parse leaves that field as it was in `schedule`. After CheckSchedule
    // has passed, both edits parse.
    if (every_ && every_->GetValue().Trim().Trim(false).ToLong(&value)) {
        schedule.everyMinutes = static_cast<int>(value);
    }
    if (for_ && for_->GetValue().Trim().Trim(false).ToLong(&value)) {
        schedule.forMinutes = static_cast<int>(value);
    }
    if (name_) schedule.name = TrimmedFilePrefix(name_->GetValue());
    // An empty directory stands for the default output folder.
    if (directory_) schedule.directory = FileNameBytes(directory_->GetValue());
    // For example, Monday and Friday ticked give 2 + 32 = 34.
    uint32_t flags = 0;
    for (int day = 0; day < 7; ++day) {
        const wxCheckBox* box = days_[static_cast<size_t>(day)];
        if (box && box->GetValue()) flags |= 1u << day;
    }
    schedule.flags = flags;
}

void CDlgScheduleBase::SetSchedule(const omScheduleSettings& schedule) {
    SelectHour(start_, schedule.startHour);
    SelectHour(end_, schedule.endHour);
    // ChangeValue sets the text without sending a text-change event.
    if (every_) every_->ChangeValue(wxString::Format("%d", schedule.everyMinutes));
    if (for_) for_->ChangeValue(wxString::Format("%d", schedule.forMinutes));
    if (name_) name_->ChangeValue(FileNameToWx(schedule.name));
    // The folder the runs really write into, also for an empty or old Windows path.
    if (directory_) {
        directory_->ChangeValue(FileNameToWx(ScheduleOutputFolder(schedule.directory)));
    }
    for (int day = 0; day < 7; ++day) {
        if (wxCheckBox* box = days_[static_cast<size_t>(day)]) {
            // Only bits 0 to 6 are read here; any higher flag bits are not shown.
            box->SetValue((schedule.flags >> day) & 1u);
        }
    }
}

// The prefix, directory and browse button are not touched here. They stay usable whatever `enable`
// is.
void CDlgScheduleBase::EnableScheduleControls(bool enable) {
    for (wxCheckBox* day : days_) {
        if (day) day->Enable(enable);
    }
    for (wxWindow* control : {static_cast<wxWindow*>(start_), static_cast<wxWindow*>(end_),
                              static_cast<wxWindow*>(every_), static_cast<wxWindow*>(for_)}) {
        if (control) control->Enable(enable);
    }
    for (wxStaticText* label : labels_) {
        if (label) label->Enable(enable);
    }
}
