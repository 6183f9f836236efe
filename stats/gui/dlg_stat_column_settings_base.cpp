/*
 * Builds and drives the controls shared by the statistics column pages: a read-only module combo
 * box, the filter lists, a multi-select value list with Add, Remove, Up and Down, a grid the
 * derived page makes, and, for pages with more than one slot, slot toggles with an "Enable" box.
 * CreateControls lays these out and binds each control to a handler that a derived page
 * implements. The Show methods copy the page's filter, chooser and slot state into the controls.
 * They return early when a control pointer is null, which is the case after DestroyWindow.
 * AppSection finds the settings section for the page, taking an explicitly set root before the
 * application's settings tree.
 */
#include "stats/gui/dlg_stat_column_settings_base.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <algorithm>

#include "foundation/ui/gui/combo_box_width.h"
#include "foundation/ui/gui/resource_bitmap.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/settings_manager.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "stats/stat_column_def.h"
#include "stats/stat_type_entry.h"

namespace {

// The image of a slot button tells whether its slot is used.
wxBitmap SlotImage(bool enabled) {
    // Picks one of two resource bitmaps; ShowSlots uses it to redraw every slot button.
    return LoadResourceBitmap(enabled ? res::kBitmapSlotEnabled : res::kBitmapSlotDisabled);
}

// Room beside a text in a list or grid cell.
constexpr int kTextMargins = 12;
// The lists show a few rows; the page does not ask for all of them.
constexpr int kListHeight = 80;

// The width of the widest value name of either column table in the window's font.
int WidestValueName(wxWindow& window) {
    // Measures with the window's own font, so the width matches what the list and the grid's first
    // column will draw; the result is 0 when both tables are empty.
    wxClientDC dc(&window);
    dc.SetFont(window.GetFont());
    int widest = 0;
    for (const StatColumnTable table : {StatColumnTable::kDuplex, StatColumnTable::kNonDuplex}) {
        for (const StatColumnDef& def : StatColumnsOf(table)) {
            // Each name is converted with its stored length rather than read up to a terminator.
            widest =
                std::max(widest, dc.GetTextExtent(wxString::FromUTF8(def.name, def.nameLength)).x);
        }
    }
    return widest;
}

// A grid asks for all of its columns and a few rows; its first column (the
// values) shows whole value names, and every column its whole heading.
void SizeColumnsGrid(wxWindow& window, int nameWidth) {
    // CreateGrid only promises a wxWindow. A window that is not a wxGrid, or a grid without
    // columns, just gets a minimum size from the name width: nameWidth 100 gives 112 by 80.
    auto* grid = dynamic_cast<wxGrid*>(&window);
    if (!grid || grid->GetNumberCols() == 0) {
        window.SetMinSize(wxSize(nameWidth + kTextMargins, kListHeight));
        return;
    }
    // Column 0 is widened to fit the widest value name but never narrowed below the width the page
    // gave it.
    grid->SetColSize(0, std::max(grid->GetColSize(0), nameWidth + kTextMargins));
    wxClientDC dc(grid);
    // Headings are measured in the label font because that is the font the column labels are drawn
    // in.
    dc.SetFont(grid->GetLabelFont());
    // The sum starts at the row label width so that the minimum covers the whole grid and not only
    // its cells.
    int width = grid->GetRowLabelSize();
    for (int col = 0; col < grid->GetNumberCols(); ++col) {
        const int heading = dc.GetTextExtent(grid->GetColLabelValue(col)).x + kTextMargins;
        grid->SetColSize(col, std::max(grid->GetColSize(col), heading));
        width += grid->GetColSize(col);
    }
    // This adds room for the vertical scrollbar plus 2*12/3 = 8 pixels. For example, row labels of
    // 40, columns of 112 and 60, and a 17-pixel scrollbar give 40+172+17+8 = 237.
    width += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid) + 2 * kTextMargins / 3;
    grid->SetMinSize(wxSize(width, kListHeight));
}

}  // namespace

// An explicitly set root wins; otherwise the application context's tree is used. With neither, a
// null omDir is returned. Otherwise the subdirectory named by the derived page's GetKey is
// returned, created when missing.
omDir CDlgStatColumnSettingsBase::AppSection() const {
    omDir* root = root_;
    if (!root) {
        omUiAppContext* context = GetUiAppContext();
        root = context ? context->GetSettingsTree() : nullptr;
    }
    if (!root) return omDir();
    return root->GetOrCreateSubDir(GetKey());
}

void CDlgStatColumnSettingsBase::CreateControls(wxPanel& panel) {
    // This is a two-column grid whose second column grows, so the combo box and the filter rows
    // that filters_.Create appends to the same grid line up and stretch together.
    auto* top = new wxFlexGridSizer(2, 4, 8);
    top->AddGrowableCol(1);
    top->Add(new wxStaticText(&panel, wxID_ANY, "Statistics Module:"), 0, wxALIGN_CENTER_VERTICAL);
    module_ = new wxComboBox(&panel, kModuleId, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                             nullptr, wxCB_READONLY | wxCB_DROPDOWN);
    top->Add(module_, 1, wxEXPAND);
    // Any pick in a filter list refills the module chooser through OnFilterChanged.
    filters_.Create(panel, *top, [this] { OnFilterChanged(); });

    wxBoxSizer* slotRow = nullptr;
    // The count is clamped to 1..kMaxSlots, so a page reporting 0 or 9 gets 1 or 5. Slot buttons
    // and "Enable" exist only for more than one slot; otherwise slots_ stays all null and enable_
    // stays null.
    const int slotCount = std::clamp(GetSlotCount(), 1, kMaxSlots);
    if (slotCount > 1) {
        slotRow = new wxBoxSizer(wxHORIZONTAL);
        for (int i = 0; i < slotCount; ++i) {
            // This is a reference into slots_, so the new button is stored where ShowSlots and
            // GetSlotButton look for it.
            auto*& button = slots_[static_cast<size_t>(i)];
            // As wide as the number and the slot's image need.
            button = new wxToggleButton(&panel, kFirstSlotId + i, wxString::Format("&%d", i + 1),
                                        wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
            // Only slot 0 starts with the enabled image; ShowSlots sets the real state later.
            button->SetBitmap(SlotImage(i == 0));
            slotRow->Add(button, 0, wxRIGHT, 2);
            // The slot index is captured by value, so each button switches to its own slot.
            button->Bind(wxEVT_TOGGLEBUTTON, [this, i](wxCommandEvent&) { SwitchToSlot(i); });
        }
        enable_ = new wxCheckBox(&panel, kEnableId, "Enable");
        slotRow->Add(enable_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
        enable_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnEnable(); });
    }

    auto* values = new wxBoxSizer(wxVERTICAL);
    values->Add(new wxStaticText(&panel, wxID_ANY, "Values:"), 0, wxBOTTOM, 2);
    values_ = new wxListBox(&panel, kValuesId, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxLB_EXTENDED);
    // The name width is measured once and used for both the value list and the grid's first
    // column, so both fit the longest value name.
    const int nameWidth = WidestValueName(panel);
    values_->SetMinSize(
        wxSize(nameWidth + kTextMargins + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, values_),
               kListHeight));
    values->Add(values_, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> buttonDefs[] = {
        {kAddId, "Add"}, {kRemoveId, "Remove"}, {kUpId, "Up"}, {kDownId, "Down"}};
    for (const auto& [id, label] : buttonDefs) {
        buttons->Add(new wxButton(&panel, id, label), 0, wxEXPAND | wxBOTTOM, 4);
    }

    auto* columns = new wxBoxSizer(wxVERTICAL);
    columns->Add(new wxStaticText(&panel, wxID_ANY, "Columns:"), 0, wxBOTTOM, 2);
    // The grid is made by the derived page and is sized only afterwards, once its columns exist.
    wxWindow* grid = CreateGrid(panel);
    SizeColumnsGrid(*grid, nameWidth);
    columns->Add(grid, 1, wxEXPAND);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    // Extra width is split 2:3 between the value list and the grid; the button column keeps its
    // natural width.
    lists->Add(values, 2, wxEXPAND | wxALL, 4);
    lists->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    lists->Add(columns, 3, wxEXPAND | wxALL, 4);
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(top, 0, wxEXPAND | wxALL, 4);
    if (slotRow) page->Add(slotRow, 0, wxALL, 4);
    page->Add(lists, 1, wxEXPAND);
    panel.SetSizer(page);

    // Handlers are bound only after all controls exist. The four push buttons are not stored, so
    // they are caught on the panel by id as their events travel up to it.
    module_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnModuleChosen(); });
    // A double-click on a value acts like Add.
    values_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnAdd(); });
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, kAddId);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, kRemoveId);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(-1); }, kUpId);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(1); }, kDownId);
}

// The pointers are cleared before the base destroys the window, so later Show calls and getters
// see null rather than deleted controls.
bool CDlgStatColumnSettingsBase::DestroyWindow() {
    // The controls are children of the page's panel and go with it.
    module_ = nullptr;
    filters_.Forget();
    values_ = nullptr;
    enable_ = nullptr;
    slots_.fill(nullptr);
    return omSettingsWxPage::DestroyWindow();
}

void CDlgStatColumnSettingsBase::ShowFilter() { filters_.Show(DisplayFilter()); }

void CDlgStatColumnSettingsBase::ShowModules() {
    if (!module_) return;
    const CStatModuleComboBox& chooser = Chooser();
    // The combo box is rebuilt from the chooser's items and takes the chooser's selected index;
    // its width is fitted only after the items are in.
    module_->Clear();
    for (const auto& item : chooser.Items()) module_->Append(wxString::FromUTF8(item.text));
    module_->SetSelection(chooser.SelectedIndex());
    FitComboBoxToItems(*module_);
}

void CDlgStatColumnSettingsBase::ShowValues(const std::vector<const StatColumnDef*>& columns) {
    if (!values_) return;
    values_->Clear();
    for (const StatColumnDef* def : columns) {
        // Each entry carries its definition pointer as client data; wx client data is untyped,
        // hence the const_cast. The derived page's OnAdd casts it back to const. The definitions
        // must outlive the list's contents.
        values_->Append(wxString::FromUTF8(def->name), const_cast<StatColumnDef*>(def));
    }
}

void CDlgStatColumnSettingsBase::ShowSlots(int current, const std::function<bool(int)>& enabled) {
    for (int i = 0; i < kMaxSlots; ++i) {
        wxToggleButton* button = slots_[static_cast<size_t>(i)];
        if (!button) continue;
        // Example: with current 2 and enabled(2) false, button 2 is pressed but shows the disabled
        // image. "Enable" is then unchecked and can be changed. Slot 0 always reads as enabled,
        // and its "Enable" box is checked and greyed.
        button->SetValue(i == current);
        button->SetBitmap(SlotImage(i == 0 || enabled(i)));
    }
    if (enable_) {
        enable_->SetValue(current == 0 || enabled(current));
        enable_->Enable(current != 0);
    }
}

void CDlgStatColumnSettingsBase::OnFilterChanged() {
    // The order matters: the lists are read into the filter first, the chooser is refilled from
    // the updated filter, and then the combo box shows the refilled chooser.
    filters_.ReadInto(DisplayFilter());
    RefillChooser();
    ShowModules();
}

void CDlgStatColumnSettingsBase::SaveDisplayFilter(omDir& section, bool asDefault) {
    const CStatModuleDisplayFilter& filter = DisplayFilter();
    // A null section is skipped; the application copy is written only when asDefault is set and an
    // application section exists.
    if (!section.IsNull()) filter.SaveSelection(section);
    if (!asDefault) return;
    omDir app = AppSection();
    if (app.IsNull()) return;
    omDir defaults = app.GetOrCreateSubDir(kFilterDefaultsKey);
    if (!defaults.IsNull()) filter.SaveSelection(defaults);
}

void CDlgStatColumnSettingsBase::LoadDisplayFilter(const omDir& section) {
    CStatModuleDisplayFilter& filter = DisplayFilter();
    // The filter is reset before loading, so a list with nothing stored keeps the default
    // selection instead of the previous one.
    filter = CStatModuleDisplayFilter();
    filter.LoadSelection(section);
}

void CDlgStatColumnSettingsBase::ShowChooseAColumn() { ShowPageMessage(kMsgChooseAColumn); }

void CDlgStatColumnSettingsBase::ShowPageMessage(uint32_t id) {
    omSettingsManager* manager = GetSettingsDialog();
    // The message is shown only when the page sits in a settings dialog that has a view.
    if (manager && manager->GetView()) manager->GetView()->ShowMessage(id);
}
