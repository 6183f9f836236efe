/*
 * Builds the reports page's controls beneath the shared schedule controls. It moves a report's
 * title, row limit and output flags between those controls and an omReportInfo. ShowValue fills
 * the controls from a stored value, and CheckPage validates them before ReadControls builds a new
 * value from them. The flags word carries each format and each table option as a separate bit,
 * with tab separated text as the fallback format when none is chosen.
 */
#include "stats/reports/gui/dlg_report_settings.h"

#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "stats/reports/report_info.h"

namespace {

constexpr SchedulePageKind kReportPage{CDlgReportSettings::kTemplateId,
                                       CDlgReportSettings::kKey,
                                       CDlgReportSettings::kValueKey,
                                       &omReportInfo::CreateInstance,
                                       222,
                                       223};

// A missing box counts as unticked, and Tick ignores one, so these helpers work before the
// controls exist.
bool Ticked(const wxCheckBox* box) { return box && box->GetValue(); }

void Tick(wxCheckBox* box, bool value) {
    if (box) box->SetValue(value);
}

}  // namespace

CDlgReportSettings::CDlgReportSettings() : CDlgScheduleBase(kReportPage) {}

void CDlgReportSettings::CreateControls(wxPanel& panel) {
    auto* all = new wxBoxSizer(wxVERTICAL);
    CreateScheduleControls(panel, *all);

    // Two columns, labels then controls, and the control column takes the spare width.
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticText(&panel, wxID_ANY, "Title:"), 0, wxALIGN_CENTER_VERTICAL);
    title_ = new wxTextCtrl(&panel, kTitleId);
    // This limits typing only; CheckPage still checks the length, since ChangeValue can put in a
    // longer stored title.
    title_->SetMaxLength(kMaxTitleChars);
    grid->Add(title_, 1, wxEXPAND);
    grid->Add(new wxStaticText(&panel, wxID_ANY, "Max. Lines per Table:"), 0,
              wxALIGN_CENTER_VERTICAL);
    auto* limit = new wxBoxSizer(wxHORIZONTAL);
    rowLimit_ = new wxTextCtrl(&panel, kRowLimitId, "0", wxDefaultPosition, wxSize(70, -1));
    limit->Add(rowLimit_, 0, wxRIGHT, 6);
    limit->Add(new wxStaticText(&panel, wxID_ANY, "0 = no limit"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(limit, 0);

    grid->Add(new wxStaticText(&panel, wxID_ANY, "Format:"), 0, wxALIGN_TOP);
    auto* formats = new wxBoxSizer(wxHORIZONTAL);
    text_ = new wxCheckBox(&panel, kTextId, "Tab separated text");
    html_ = new wxCheckBox(&panel, kHtmlId, "HTML");
    xhtml_ = new wxCheckBox(&panel, kXhtmlId, "(XHTML compatible)");
    for (wxCheckBox* box : {text_, html_, xhtml_}) formats->Add(box, 0, wxRIGHT, 10);
    grid->Add(formats, 0);

    grid->Add(new wxStaticText(&panel, wxID_ANY, "Options:"), 0, wxALIGN_TOP);
    auto* options = new wxBoxSizer(wxHORIZONTAL);
    timeAndTitles_ = new wxCheckBox(&panel, kTimeAndTitlesId, "Include Time and Titles");
    heading_ = new wxCheckBox(&panel, kHeadingId, "Include Column Heading");
    total_ = new wxCheckBox(&panel, kTotalId, "Include Total");
    for (wxCheckBox* box : {timeAndTitles_, heading_, total_}) options->Add(box, 0, wxRIGHT, 10);
    grid->Add(options, 0);

    all->Add(grid, 0, wxEXPAND | wxTOP, 8);
    panel.SetSizer(all);
}

void CDlgReportSettings::ShowValue(const omScheduleInfo& value) {
    const omScheduleSettings& schedule = value.Schedule();
    SetSchedule(schedule);
    const auto& report = static_cast<const omReportInfo&>(value);
    if (title_) title_->ChangeValue(wxString::FromUTF8(report.Title()));
    if (rowLimit_) rowLimit_->ChangeValue(wxString::Format("%d", schedule.rowLimit));
    const uint32_t flags = schedule.flags;
    // A value with no output bit set is shown as text only, the same fallback ReadControls
    // applies.
    if (flags & kReportOutputBits) {
        Tick(text_, (flags & kReportText) != 0);
        // Either HTML bit ticks the HTML box, since XHTML output is also HTML.
        Tick(html_, (flags & (kReportHtml | kReportXhtml)) != 0);
        Tick(xhtml_, (flags & kReportXhtml) != 0);
    } else {
        Tick(text_, true);
        Tick(html_, false);
        Tick(xhtml_, false);
    }
    Tick(timeAndTitles_, (flags & kReportTimeAndTitles) != 0);
    Tick(heading_, (flags & kReportColumnHeading) != 0);
    Tick(total_, (flags & kReportTotalRow) != 0);
}

bool CDlgReportSettings::CheckPage() {
    if (!CheckSchedule()) return false;
    long limit = 0;
    // The text is trimmed on both sides, so " 25 " passes, while empty or non-numeric text fails
    // ToLong and gets the same error as -1 or 65001.
    if (!rowLimit_ || !rowLimit_->GetValue().Trim().Trim(false).ToLong(&limit) || limit < 0 ||
        limit > kMaxRowLimit) {
        wxLogError("Please enter an integer between %d and %d (%s).", 0, kMaxRowLimit,
                   "Max. Lines per Table");
        // Focus goes to the offending field so the user can correct it directly.
        if (rowLimit_) rowLimit_->SetFocus();
        return false;
    }
    if (title_ && title_->GetValue().length() > kMaxTitleChars) {
        wxLogError("The text is too long.");
        return false;
    }
    return true;
}

omScheduleInfo* CDlgReportSettings::ReadControls() const {
    auto* value = new omReportInfo();
    omScheduleSettings& schedule = value->Schedule();
    GetSchedule(schedule);
    long limit = 0;
    // Text that doesn't parse leaves the row limit GetSchedule set, and a parsed value is clamped,
    // so 70000 becomes 65000.
    if (rowLimit_ && rowLimit_->GetValue().Trim().Trim(false).ToLong(&limit)) {
        schedule.rowLimit = static_cast<int>(std::clamp<long>(limit, 0, kMaxRowLimit));
    }
    value->SetTitle(title_ ? title_->GetValue().Trim().Trim(false).utf8_string() : std::string());
    // kReportHasTitle is always set, and the schedule's own flags are kept, so the boxes below
    // only add bits to them.
    uint32_t flags = schedule.flags | kReportHasTitle;
    if (Ticked(text_)) flags |= kReportText;
    if (Ticked(html_)) flags |= kReportHtml;
    // XHTML is HTML written as XHTML: the box alone asks for both.
    if (Ticked(xhtml_)) flags |= kReportHtml | kReportXhtml;
    if (Ticked(timeAndTitles_)) flags |= kReportTimeAndTitles;
    if (Ticked(heading_)) flags |= kReportColumnHeading;
    if (Ticked(total_)) flags |= kReportTotalRow;
    // With no format ticked, tab separated text is written.
    if (!(flags & kReportOutputBits)) flags |= kReportText;
    schedule.flags = flags;
    // Returns a newly allocated value built from the controls.
    return value;
}
