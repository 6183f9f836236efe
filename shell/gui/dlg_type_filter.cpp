#include "shell/gui/dlg_type_filter.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <optional>

#include "capture/gui/capture_app_context.h"
#include "decode/decode_module_manager.h"
#include "foundation/ui/gui/colorref_wx.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "resources/string_table.h"
#include "shell/gui/vexa_app.h"

namespace {

constexpr uint32_t kTitleStringId = 158;
constexpr uint32_t kDescriptionStringId = 160;
constexpr omColor kWhite = 0xFFFFFF;

omDir* AppSettingsTree() {
    omUiAppContext* context = GetUiAppContext();
    return context ? context->GetSettingsTree() : nullptr;
}

// The application's "pcol" replaced by the protocols with colours of their
// own; none filed when every protocol has the defaults.
void StoreColors(omDir& tree, const CProtocolTypeFilter& model) {
    tree.RemoveSubDir(CProtocolTypeFilter::kColorsKey);
    omDir colors = model.NewColorsDir();
    if (!colors.IsNull()) tree.InsertSubDir(CProtocolTypeFilter::kColorsKey, colors);
}

// "Include additional Data": which global parts a saved or loaded page file
// carries beside the check boxes. A part the file lacks (or the page cannot
// give) is cleared and disabled.
class CDlgProtDataInclusion : public wxDialog {
  public:
    static constexpr int kGroupsId = 1054;
    static constexpr int kColorsId = 1055;

    CDlgProtDataInclusion(wxWindow* parent, bool colors, bool groups, bool colorsEnabled,
                          bool groupsEnabled)
        : wxDialog(parent, wxID_ANY, "Include additional Data") {
        auto* all = new wxBoxSizer(wxVERTICAL);
        groups_ = new wxCheckBox(this, kGroupsId, "Include Protocol Groups");
        colors_ = new wxCheckBox(this, kColorsId, "Include Protocol Colors");
        groups_->SetValue(groups && groupsEnabled);
        groups_->Enable(groupsEnabled);
        colors_->SetValue(colors && colorsEnabled);
        colors_->Enable(colorsEnabled);
        all->Add(groups_, 0, wxALL, 8);
        all->Add(colors_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
        all->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxALL, 8);
        SetSizerAndFit(all);
    }

    bool IncludeGroups() const { return groups_->GetValue(); }
    bool IncludeColors() const { return colors_->GetValue(); }

  private:
    wxCheckBox* groups_;
    wxCheckBox* colors_;
};

// With the ask flag: the user's choice of parts, starting from and stored
// back into the last choices ("dlgtf" of the application's settings tree)
// under the given names. The groups are never offered: the page keeps none.
int AskInclusion(wxWindow* parent, int flags, bool colorsPresent, const char* groupsKey,
                 const char* colorsKey) {
    if (!(flags & CProtocolTypeFilter::kFlagAsk) || !colorsPresent) return flags;
    omDir* tree = AppSettingsTree();
    omDir choices;
    if (tree) {
        if (tree->IsNull()) tree->Reset();
        choices = tree->GetOrCreateSubDir(CProtocolTypeFilter::kDialogKey);
    }
    CDlgProtDataInclusion dialog(parent, choices.GetBool(colorsKey, false),
                                 choices.GetBool(groupsKey, false), colorsPresent, false);
    if (dialog.ShowModal() != wxID_OK) return flags;
    if (!choices.IsNull()) choices.SetBool(colorsKey, dialog.IncludeColors());
    return dialog.IncludeColors() ? flags | CProtocolTypeFilter::kFlagColors : flags;
}

// Packet lists classify their packets again (the background colours are
// taken when a packet is classified).
void ResetPacketTypes() {
    if (CVexaApp* app = GetVexaApp()) app->ResetPacketTypesInPacketLists();
}

}  // namespace

CDlgTypeFilter::CDlgTypeFilter() : omSettingsWxPage(kTemplateId) {}

std::string CDlgTypeFilter::GetTitle() const { return std::string(LoadResString(kTitleStringId)); }

std::string CDlgTypeFilter::GetDescription() const {
    return std::string(LoadResString(kDescriptionStringId));
}

void CDlgTypeFilter::CreateControls(wxPanel& panel) {
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    checkAll_ = new wxButton(&panel, kCheckAllId, "&Check all");
    uncheckAll_ = new wxButton(&panel, kUncheckAllId, "&Uncheck all");
    buttons->Add(checkAll_, 0, wxRIGHT, 6);
    buttons->Add(uncheckAll_, 0, wxRIGHT, 12);
    buttons->AddStretchSpacer();
    buttons->Add(new wxStaticText(&panel, wxID_ANY, "FG"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    textColor_ = new wxColourPickerCtrl(&panel, kTextColorId, *wxBLACK);
    buttons->Add(textColor_, 0, wxRIGHT, 8);
    buttons->Add(new wxStaticText(&panel, wxID_ANY, "BG"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    backColor_ = new wxColourPickerCtrl(&panel, kBackColorId, *wxWHITE);
    buttons->Add(backColor_, 0);
    all->Add(buttons, 0, wxEXPAND | wxBOTTOM, 8);

    all->Add(SettingsPageSeparator(panel, kProtocolsSeparatorId, "Protocols:"), 0, wxEXPAND | wxBOTTOM, 4);
    list_ = new wxListCtrl(&panel, kListId, wxDefaultPosition, wxSize(-1, 240), wxLC_REPORT);
    list_->EnableCheckBoxes(true);
    list_->AppendColumn("Protocol/Type", wxLIST_FORMAT_LEFT, 140);
    list_->AppendColumn("Decoder", wxLIST_FORMAT_LEFT, 100);
    list_->AppendColumn("Version", wxLIST_FORMAT_LEFT, 80);
    all->Add(list_, 1, wxEXPAND);
    panel.SetSizer(all);

    checkAll_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CheckAll(true); });
    uncheckAll_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CheckAll(false); });
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { RefreshColorButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { RefreshColorButtons(); });
    textColor_->Bind(wxEVT_COLOURPICKER_CHANGED, &CDlgTypeFilter::OnTextColor, this);
    backColor_->Bind(wxEVT_COLOURPICKER_CHANGED, &CDlgTypeFilter::OnBackColor, this);
}

bool CDlgTypeFilter::DestroyWindow() {
    list_ = nullptr;
    checkAll_ = uncheckAll_ = nullptr;
    textColor_ = backColor_ = nullptr;
    model_ = CProtocolTypeFilter();
    return omSettingsWxPage::DestroyWindow();
}

void CDlgTypeFilter::OnInitPage() {
    FillProtocolList();
    RefreshColorButtons();
}

void CDlgTypeFilter::FillProtocolList() {
    const uint32_t bit = static_cast<uint32_t>(GetUserValue());
    if (CCaptureAppContext* context = GetCaptureAppContext()) {
        model_.Fill(context->GetDecodeModuleManager(), bit);
    } else {
        model_.Fill(omDir(), bit);
    }
    if (!list_) return;
    list_->Freeze();
    list_->DeleteAllItems();
    long item = 0;
    for (const CProtocolTypeFilter::Row& row : model_.Rows()) {
        list_->InsertItem(item, wxString::FromUTF8(row.name));
        list_->SetItem(item, 1, wxString::FromUTF8(row.decoder));
        list_->SetItem(item, 2, wxString::FromUTF8(row.version));
        ++item;
    }
    list_->Thaw();
    ShowChecks();
}

void CDlgTypeFilter::ShowChecks() {
    if (!list_) return;
    const auto& rows = model_.Rows();
    const long count = std::min<long>(list_->GetItemCount(), static_cast<long>(rows.size()));
    for (long i = 0; i < count; ++i) list_->CheckItem(i, rows[static_cast<size_t>(i)].checked);
}

void CDlgTypeFilter::ReadControls() {
    if (!list_) return;
    const long count = list_->GetItemCount();
    for (long i = 0; i < count; ++i)
        model_.SetChecked(static_cast<size_t>(i), list_->IsItemChecked(i));
}

void CDlgTypeFilter::CheckAll(bool checked) {
    model_.SetAll(checked);
    ShowChecks();
}

bool CDlgTypeFilter::Validate(bool ok) {
    if (!ok) return true;
    ReadControls();
    if (omDir* tree = AppSettingsTree()) {
        if (tree->IsNull()) tree->Reset();
        StoreColors(*tree, model_);
    }
    return true;
}

bool CDlgTypeFilter::ApplyChanges() {
    ReadControls();
    model_.Commit();
    if (omDir* tree = AppSettingsTree()) {
        if (tree->IsNull()) tree->Reset();
        StoreColors(*tree, model_);
    }
    // The page directory keeps what was committed, so the opener's tree
    // names the protocols the filter rejects.
    omDir& settings = SettingsDir();
    if (!settings.IsNull()) model_.SaveChecks(settings);
    return true;
}

void CDlgTypeFilter::SaveToDir(omDir& dir, int flags) {
    dir.Reset();
    ReadControls();
    flags = AskInclusion(GetWindow(), flags, true, "sv_grp", "sv_col");
    model_.SaveChecks(dir);
    if (flags & CProtocolTypeFilter::kFlagColors) {
        omDir colors = model_.NewColorsDir();
        if (!colors.IsNull()) dir.InsertSubDir(CProtocolTypeFilter::kColorsKey, colors);
    }
}

void CDlgTypeFilter::LoadFromDir(const omDir& dir, int flags) {
    // A damaged list leaves every box set; the rest of the directory still
    // applies.
    omDir colors;
    const bool hasColors = dir.FindSubDir(CProtocolTypeFilter::kColorsKey, colors);
    flags = AskInclusion(GetWindow(), flags, hasColors, "ld_grp", "ld_col");
    model_.LoadChecks(dir);
    ShowChecks();
    if ((flags & CProtocolTypeFilter::kFlagColors) && hasColors) {
        model_.ApplyColors(colors);
        ResetPacketTypes();
        RefreshColorButtons();
    }
}

// --- colours ---------------------------------------------------------------------

void CDlgTypeFilter::RefreshColorButtons() {
    if (!list_ || !textColor_ || !backColor_) return;
    std::optional<omColor> text;
    std::optional<omColor> back;
    bool textShared = true;
    bool backShared = true;
    bool any = false;
    const auto& rows = model_.Rows();
    for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (static_cast<size_t>(item) >= rows.size()) continue;
        const omDecodeDataElem* first = rows[static_cast<size_t>(item)].First();
        if (!first) continue;
        any = true;
        if (!text) text = first->TextColor();
        if (!back) back = first->BackColor();
        textShared = textShared && *text == first->TextColor();
        backShared = backShared && *back == first->BackColor();
    }
    textColor_->Enable(any);
    backColor_->Enable(any);
    if (!any) return;
    // A colour the selection does not share shows as the default.
    textColor_->SetColour(ColourFromColorref(textShared ? *text : kDefaultTextColor));
    const omColor shownBack = backShared && *back != kNoBackColor ? *back : kWhite;
    backColor_->SetColour(ColourFromColorref(static_cast<COLORREF>(shownBack)));
}

void CDlgTypeFilter::OnTextColor(wxColourPickerEvent& event) {
    SetSelectedTextColor(static_cast<omColor>(ColorrefFromColour(event.GetColour())));
}

void CDlgTypeFilter::OnBackColor(wxColourPickerEvent& event) {
    SetSelectedBackColor(static_cast<omColor>(ColorrefFromColour(event.GetColour())));
}

void CDlgTypeFilter::SetSelectedTextColor(omColor color) {
    if (!list_) return;
    const auto& rows = model_.Rows();
    for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (static_cast<size_t>(item) >= rows.size()) continue;
        const CProtocolTypeFilter::Row& row = rows[static_cast<size_t>(item)];
        if (row.First() && row.First()->TextColor() != color) row.entry->SetTextColor(color);
    }
    if (CCaptureAppContext* context = GetCaptureAppContext()) {
        context->UpdateAllDocumentViews(nullptr, kHintProtocolColor, nullptr);
    }
    RefreshColorButtons();
}

void CDlgTypeFilter::SetSelectedBackColor(omColor color) {
    if (!list_) return;
    // White is no background of its own.
    if (color == kWhite) color = kNoBackColor;
    const auto& rows = model_.Rows();
    for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (static_cast<size_t>(item) >= rows.size()) continue;
        const CProtocolTypeFilter::Row& row = rows[static_cast<size_t>(item)];
        if (row.First() && row.First()->BackColor() != color) row.entry->SetBackColor(color);
    }
    ResetPacketTypes();
    RefreshColorButtons();
}
