/*
 * Edits the settings of a time statistics chart: the statistics module, narrowed by the filter
 * controls, one of its value columns, and the chart's type, sizes, margins, legend and scale.
 * ShowValue puts an omTimeStatInfo::Fields value into the controls and serves OnInitPage,
 * ResetSettings and LoadFromDir. ReadValue checks the controls and reads them back, and serves
 * Validate, ApplyChanges and SaveToDir. The value is kept under kTimeStatInfoKey in the page's
 * settings directory; Apply also stores it in the application settings, where a reset starts from.
 * The module combo box is refilled from chooser_ item for item, so a combo index is a chooser
 * index.
 */
#include "stats/reports/gui/dlg_time_stat_settings.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstring>

#include "foundation/ui/gui/combo_box_width.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/ui/ui_app_context.h"
#include "resources/string_table.h"
#include "stats/stat_column_choice.h"
#include "stats/stat_column_def.h"

namespace {

constexpr uint32_t kStrTitle = 252;
constexpr uint32_t kStrDescription = 253;
// These are the fallbacks: the module used when a stored module is unknown, and the column used in
// place of the stored one or when no column can be taken from the list.
constexpr const char* kDefaultModule = "HighBaseProtStat";
constexpr int kDefaultColumn = 54;

// Legend radio buttons in value order: top 0, bottom 1, left 2, right 3.
constexpr int kLegendIds[4] = {kIdTsLegendTop, kIdTsLegendBottom, kIdTsLegendLeft,
                               kIdTsLegendRight};

wxString Number(long long value) { return wxString::Format("%lld", value); }

}  // namespace

std::string CDlgTimeStatSettings::GetTitle() const { return std::string(LoadResString(kStrTitle)); }

std::string CDlgTimeStatSettings::GetDescription() const {
    return std::string(LoadResString(kStrDescription));
}

omDir CDlgTimeStatSettings::AppSettings() const {
    // When set, root_ takes the place of the application's settings tree. Without either, this
    // returns a default omDir, which the callers test before use.
    if (root_) return *root_;
    omUiAppContext* context = GetUiAppContext();
    omDir* tree = context ? context->GetSettingsTree() : nullptr;
    return tree ? *tree : omDir();
}

void CDlgTimeStatSettings::ShowMessage(uint32_t id) {
    omSettingsManager* manager = GetSettingsDialog();
    // Without a dialog view, the string-table text is logged as an error instead, so the message
    // is still seen.
    if (manager && manager->GetView()) {
        manager->GetView()->ShowMessage(id);
    } else {
        wxLogError("%s", wxString::FromUTF8(std::string(LoadResString(id))));
    }
}

void CDlgTimeStatSettings::CreateControls(wxPanel& panel) {
    const auto label = [&panel](const char* text) {
        return new wxStaticText(&panel, wxID_ANY, text);
    };
    const auto edit = [&panel](int id, int width = 60) {
        auto* e = new wxTextCtrl(&panel, id, wxString(), wxDefaultPosition, wxSize(width, -1));
        return e;
    };

    // The grid has two columns, a vertical gap of 4 and a horizontal gap of 8, and its second
    // column grows. filters_ adds its own rows after the module combo and calls OnFilterChanged
    // when they change.
    auto* top = new wxFlexGridSizer(2, 4, 8);
    top->AddGrowableCol(1);
    top->Add(label("Statistics Module:"), 0, wxALIGN_CENTER_VERTICAL);
    module_ = new wxComboBox(&panel, kIdTsModule, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                             nullptr, wxCB_READONLY | wxCB_DROPDOWN);
    top->Add(module_, 1, wxEXPAND);
    filters_.Create(panel, *top, [this] { OnFilterChanged(); });

    auto* values = new wxBoxSizer(wxVERTICAL);
    values->Add(label("Values:"), 0, wxBOTTOM, 2);
    values_ = new wxListBox(&panel, kIdTsValues, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxLB_SINGLE);
    values_->SetMinSize(wxSize(60, 80));
    values->Add(values_, 1, wxEXPAND);

    auto* chart = new wxFlexGridSizer(2, 4, 8);
    chart->AddGrowableCol(1);
    chart->Add(label("Type:"), 0, wxALIGN_CENTER_VERTICAL);
    chartType_ = new wxChoice(&panel, kIdTsChartType);
    for (int type = 0; type < kTimeStatChartTypeCount; ++type) {
        chartType_->Append(TimeStatChartTypeName(type));
    }
    chart->Add(chartType_, 1, wxEXPAND);
    chart->Add(label("Title:"), 0, wxALIGN_CENTER_VERTICAL);
    title_ = edit(kIdTsTitle, 120);
    chart->Add(title_, 1, wxEXPAND);
    chart->Add(label("Number of groups:"), 0, wxALIGN_CENTER_VERTICAL);
    chart->Add(groups_ = edit(kIdTsGroups));
    chart->Add(label("Number of values:"), 0, wxALIGN_CENTER_VERTICAL);
    chart->Add(history_ = edit(kIdTsHistory));
    chart->Add(label("Time per entry:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* intervalRow = new wxBoxSizer(wxHORIZONTAL);
    intervalRow->Add(interval_ = edit(kIdTsInterval), 0, wxRIGHT, 4);
    intervalRow->Add(label("sec"), 0, wxALIGN_CENTER_VERTICAL);
    chart->Add(intervalRow);
    chart->Add(label("Max. value:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* maximumRow = new wxBoxSizer(wxHORIZONTAL);
    maximumRow->Add(maximum_ = edit(kIdTsMaximum, 100), 0, wxRIGHT, 8);
    autoScale_ = new wxCheckBox(&panel, kIdTsAutoScale, "Auto scale");
    maximumRow->Add(autoScale_, 0, wxALIGN_CENTER_VERTICAL);
    chart->Add(maximumRow);
    chart->AddSpacer(0);
    gridLines_ = new wxCheckBox(&panel, kIdTsGridLines, "Show Y-gridlines");
    chart->Add(gridLines_);
    chart->Add(label("Margin left [%]:"), 0, wxALIGN_CENTER_VERTICAL);
    chart->Add(leftMargin_ = edit(kIdTsLeftMargin));
    chart->Add(label("Margin bottom [%]:"), 0, wxALIGN_CENTER_VERTICAL);
    chart->Add(bottomMargin_ = edit(kIdTsBottomMargin));
    chart->Add(label("Legend size [%]:"), 0, wxALIGN_CENTER_VERTICAL);
    chart->Add(legendSize_ = edit(kIdTsLegendSize));
    chart->Add(label("Legend position:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* legendRow = new wxBoxSizer(wxHORIZONTAL);
    const char* legendTexts[4] = {"top", "bottom", "left", "right"};
    // Radio order on the page: top, left, right, bottom.
    for (int position : {0, 2, 3, 1}) {
        // Each radio is stored at the index of its legend position, so ShowValue's
        // legend_[LegendPosition()] and ReadValue's loop need no mapping. wxRB_GROUP goes to the
        // top radio, which is created first, so it starts the group of four.
        legend_[position] =
            new wxRadioButton(&panel, kLegendIds[position], legendTexts[position],
                              wxDefaultPosition, wxDefaultSize, position == 0 ? wxRB_GROUP : 0);
        legendRow->Add(legend_[position], 0, wxRIGHT, 6);
    }
    chart->Add(legendRow);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(values, 1, wxEXPAND | wxALL, 4);
    lower->Add(chart, 1, wxEXPAND | wxALL, 4);
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(top, 0, wxEXPAND | wxALL, 4);
    page->Add(lower, 1, wxEXPAND);
    panel.SetSizer(page);

    // The handlers are bound once all controls exist, since OnModuleChosen and OnAutoScale use
    // values_, maximum_ and autoScale_.
    module_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnModuleChosen(); });
    autoScale_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAutoScale(); });
}

bool CDlgTimeStatSettings::DestroyWindow() {
    // Each pointer is cleared so that later calls such as ShowValue, ReadValue and the handlers
    // skip controls that are gone; they test their controls for null before use.
    module_ = nullptr;
    filters_.Forget();
    values_ = nullptr;
    chartType_ = nullptr;
    title_ = groups_ = history_ = interval_ = maximum_ = nullptr;
    leftMargin_ = bottomMargin_ = legendSize_ = nullptr;
    gridLines_ = autoScale_ = nullptr;
    std::fill(std::begin(legend_), std::end(legend_), nullptr);
    return omSettingsWxPage::DestroyWindow();
}

void CDlgTimeStatSettings::OnInitPage() {
    // It starts from the page defaults and takes the stored value instead when the settings
    // directory has one.
    omTimeStatInfo::Fields value = omTimeStatInfo::PageDefaults();
    if (auto* stored = static_cast<omTimeStatInfo*>(
            SettingsDir().FindNamedValue(kTimeStatInfoKey, &omTimeStatInfo::CreateInstance))) {
        value = stored->Get();
    }
    ShowValue(value);
}

bool CDlgTimeStatSettings::ShowModule(const std::string& key) {
    // The chooser is refilled from filter_'s current masks before the key is looked up. An unknown
    // key selects kDefaultModule and makes this return false.
    chooser_.Fill(filter_.GetMasks(), true, kEasyStatsDefault);
    bool known = chooser_.SelectModule(key.c_str());
    if (!known) chooser_.SelectModule(kDefaultModule);
    if (module_) {
        module_->Clear();
        for (const auto& item : chooser_.Items()) module_->Append(wxString::FromUTF8(item.text));
        FitComboBoxToItems(*module_);
        module_->SetSelection(chooser_.SelectedIndex());
    }
    return known;
}

void CDlgTimeStatSettings::ShowValues(int columnId) {
    if (!values_) return;
    values_->Clear();
    const StatTypeEntry* type = chooser_.GetSelectedType();
    if (!type) return;
    // Each item's client data is its column definition, which OnModuleChosen and ReadValue read
    // back. The item whose definition StatChartColumn picks for columnId is selected.
    const StatColumnDef* chosen = StatChartColumn(*type, columnId);
    for (const StatColumnDef* def : StatChartColumns(*type)) {
        const int item =
            values_->Append(wxString::FromUTF8(def->name), const_cast<StatColumnDef*>(def));
        if (def == chosen) values_->SetSelection(item);
    }
}

void CDlgTimeStatSettings::ShowValue(const omTimeStatInfo::Fields& value) {
    int column = value.valueColumn;
    // The stored column belongs to the stored module. When that module is replaced by the default,
    // the default column is shown instead.
    if (!ShowModule(value.module)) column = kDefaultColumn;
    ShowValues(column);
    if (chartType_)
        chartType_->SetSelection(value.chartType < kTimeStatChartTypeCount ? value.chartType : -1);
    if (title_) title_->ChangeValue(wxString::FromUTF8(value.title));
    if (groups_) groups_->ChangeValue(Number(value.groups));
    if (history_) history_->ChangeValue(Number(value.historyLength));
    if (interval_) interval_->ChangeValue(Number(value.interval));
    if (maximum_)
        maximum_->ChangeValue(
            wxString::Format("%llu", static_cast<unsigned long long>(value.maximumValue)));
    if (leftMargin_) leftMargin_->ChangeValue(Number(value.leftMargin));
    if (bottomMargin_) bottomMargin_->ChangeValue(Number(value.bottomMargin));
    if (legendSize_) legendSize_->ChangeValue(Number(value.legendSize));
    if (gridLines_) gridLines_->SetValue(value.YGridLines());
    if (autoScale_) autoScale_->SetValue(value.AutoScale());
    if (wxRadioButton* radio = legend_[value.LegendPosition()]) radio->SetValue(true);
    // SetValue on the check box sends no event, so the maximum edit's enabled state is updated
    // here.
    OnAutoScale();
}

void CDlgTimeStatSettings::OnAutoScale() {
    // The maximum can only be edited while auto scale is off.
    if (maximum_ && autoScale_) maximum_->Enable(!autoScale_->GetValue());
}

void CDlgTimeStatSettings::OnModuleChosen() {
    if (!module_) return;
    // The selected column is taken before the module changes, because ShowValues rebuilds the
    // list. For example, a column with id 54 and the same name in both modules stays chosen; the
    // same id with another name passes -1.
    const StatColumnDef* before = nullptr;
    if (values_ && values_->GetSelection() != wxNOT_FOUND) {
        before = static_cast<const StatColumnDef*>(values_->GetClientData(values_->GetSelection()));
    }
    // If the chooser refuses the combo's index, the list keeps the old module's columns.
    if (!chooser_.SelectIndex(module_->GetSelection())) return;
    // The same column of the same meaning stays chosen, else the first.
    const StatTypeEntry* type = chooser_.GetSelectedType();
    const StatColumnDef* same =
        type && before ? FindStatColumn(type->columnTable, static_cast<int32_t>(before->id))
                       : nullptr;
    const bool kept = same && std::strcmp(same->name, before->name) == 0;
    ShowValues(kept ? static_cast<int>(same->id) : -1);
}

void CDlgTimeStatSettings::OnFilterChanged() {
    filters_.ReadInto(filter_);
    // The current module is taken before Fill so that it can be reselected by key after the list
    // is rebuilt under the new masks. The combo is then refilled to match chooser_.
    const StatTypeEntry* type = chooser_.GetSelectedType();
    chooser_.Fill(filter_.GetMasks(), true, kEasyStatsDefault);
    if (type) chooser_.SelectModule(type->key);
    if (!module_) return;
    module_->Clear();
    for (const auto& item : chooser_.Items()) module_->Append(wxString::FromUTF8(item.text));
    FitComboBoxToItems(*module_);
    module_->SetSelection(chooser_.SelectedIndex());
}

bool CDlgTimeStatSettings::ReadNumber(wxTextCtrl* edit, long long low, long long high,
                                      long long& out, const char* what) {
    wxLongLong_t value = 0;
    // Blanks are trimmed from both ends before the text is parsed as a 64-bit integer. For
    // example, with limits 0 and 1000, " 300 " gives 300. On failure `out` is unchanged, the
    // limits are logged and the edit gets the focus.
    if (edit && edit->GetValue().Trim().Trim(false).ToLongLong(&value) && value >= low &&
        value <= high) {
        out = value;
        return true;
    }
    wxLogError("Please enter an integer between %lld and %lld (%s).", low, high, what);
    if (edit) edit->SetFocus();
    return false;
}

bool CDlgTimeStatSettings::ReadValue(omTimeStatInfo::Fields& value) {
    long long groups, history, interval, maximum, left, bottom, legend;
    // The numbers are checked in page order and the first failure stops, so one message is shown
    // at a time. Margins of 1..45 and a legend size of 5..50 fit the uint8_t fields they are cast
    // to below. A maximum in 0..INT64_MAX keeps its value when cast to uint64_t.
    if (!ReadNumber(groups_, kTimeStatMinGroups, kTimeStatMaxGroups, groups, "Number of groups") ||
        !ReadNumber(history_, kTimeStatMinHistory, kTimeStatMaxHistory, history,
                    "Number of values") ||
        !ReadNumber(interval_, kTimeStatMinInterval, kTimeStatMaxInterval, interval,
                    "Time per entry") ||
        !ReadNumber(maximum_, 0, INT64_MAX, maximum, "Max. value") ||
        !ReadNumber(leftMargin_, 1, 45, left, "Margin left") ||
        !ReadNumber(bottomMargin_, 1, 45, bottom, "Margin bottom") ||
        !ReadNumber(legendSize_, 5, 50, legend, "Legend size")) {
        return false;
    }
    const int item = values_ ? values_->GetSelection() : wxNOT_FOUND;
    // A value column must be selected; otherwise kMsgSelectAValue is shown and nothing is read.
    if (item == wxNOT_FOUND) {
        ShowMessage(kMsgSelectAValue);
        return false;
    }
    omTimeStatInfo::Fields f;
    f.groups = static_cast<uint8_t>(groups);
    f.historyLength = static_cast<uint16_t>(history);
    f.interval = static_cast<uint32_t>(interval);
    f.maximumValue = static_cast<uint64_t>(maximum);
    f.leftMargin = static_cast<uint8_t>(left);
    f.bottomMargin = static_cast<uint8_t>(bottom);
    f.legendSize = static_cast<uint8_t>(legend);
    f.title = title_ ? title_->GetValue().Trim().Trim(false).utf8_string() : std::string();
    const StatTypeEntry* type = chooser_.GetSelectedType();
    const auto* def = static_cast<const StatColumnDef*>(values_->GetClientData(item));
    f.module = type && def ? type->key : kDefaultModule;
    f.valueColumn = static_cast<uint16_t>(type && def ? def->id : kDefaultColumn);
    f.flags = 0;
    // The low bits hold the legend position as a number from 0 to 3, not one bit per radio. For
    // example, the right radio with auto scale gives 3 | kTimeStatAutoScale. With no radio checked
    // the position stays 0, which is top.
    for (uint32_t position = 0; position < 4; ++position) {
        if (legend_[position] && legend_[position]->GetValue()) f.flags = position;
    }
    if (autoScale_ && autoScale_->GetValue()) f.flags |= kTimeStatAutoScale;
    if (gridLines_ && gridLines_->GetValue()) f.flags |= kTimeStatYGridLines;
    const int chartType = chartType_ ? chartType_->GetSelection() : wxNOT_FOUND;
    // With nothing selected, kTimeStatStackedBars is stored.
    f.chartType =
        static_cast<uint16_t>(chartType == wxNOT_FOUND ? kTimeStatStackedBars : chartType);
    // `value` is written only after everything has been read, so a failed read leaves the caller's
    // value as it was.
    value = std::move(f);
    return true;
}

bool CDlgTimeStatSettings::Validate(bool ok) {
    // When `ok` is false the dialog closes without storing, so nothing is checked. Otherwise a
    // failed ReadValue keeps the page open, and the value read here is thrown away.
    if (!ok) return true;
    omTimeStatInfo::Fields value;
    return ReadValue(value);
}

bool CDlgTimeStatSettings::ApplyChanges() {
    omTimeStatInfo::Fields value;
    if (!ReadValue(value)) return false;
    omRef<omTimeStatInfo> stored(new omTimeStatInfo(value));
    // Apply fails when the controls cannot be read or the value cannot be set in the page's
    // directory. The application copy is written only after that, and a missing application
    // settings directory does not make Apply fail.
    if (!stored || !SettingsDir().SetValue(kTimeStatInfoKey, stored.Get())) return false;
    omDir app = AppSettings();
    if (app) StoreTimeStatInfo(app, value);
    return true;
}

void CDlgTimeStatSettings::ResetSettings() {
    // The base reset runs first. Then the page defaults are overlaid by what FindTimeStatInfo
    // finds in the application settings, stored in the page's directory and shown.
    omSettingsWxPage::ResetSettings();
    omTimeStatInfo::Fields value = omTimeStatInfo::PageDefaults();
    if (omDir app = AppSettings()) FindTimeStatInfo(app, &value);
    omRef<omTimeStatInfo> stored(new omTimeStatInfo(value));
    if (stored) SettingsDir().SetValue(kTimeStatInfoKey, stored.Get());
    ShowValue(value);
}

void CDlgTimeStatSettings::LoadFromDir(const omDir& dir, int) {
    // A `dir` without the value shows the page defaults.
    omTimeStatInfo::Fields value = omTimeStatInfo::PageDefaults();
    if (auto* stored = static_cast<omTimeStatInfo*>(
            dir.FindNamedValue(kTimeStatInfoKey, &omTimeStatInfo::CreateInstance))) {
        value = stored->Get();
    }
    ShowValue(value);
}

void CDlgTimeStatSettings::SaveToDir(omDir& dir, int) {
    omTimeStatInfo::Fields value;
    // An invalid page writes nothing to `dir`; ReadValue has already shown why.
    if (!ReadValue(value)) return;
    omRef<omTimeStatInfo> stored(new omTimeStatInfo(value));
    if (stored) dir.SetValue(kTimeStatInfoKey, stored.Get());
}
