#include "shell/gui/dlg_type_filter.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <iterator>
#include <optional>

#include "capture/gui/capture_app_context.h"
#include "decode/decode_module_manager.h"
#include "foundation/ui/check_tree.h"
#include "foundation/ui/gui/colorref_wx.h"
#include "foundation/ui/gui/list_column_fit.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "resources/string_table.h"
#include "resources/view_hints.h"
#include "shell/gui/protocol_type_tree_ctrl.h"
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

// The groups the tree starts with when none are stored.
// The longest protocol name, in characters, that widens its column.
constexpr int kWidestNameChars = 60;
// Older settings files hold the page's hint as two empty groups of these
// names, which are dropped when they are all the groups there are.
constexpr const char* kHintGroups[] = {"Drag protocols", "to create new groups"};

// True when the tree holds nothing but the empty hint groups.
bool HoldsOnlyHintGroups(const omCheckTreeBase& tree) {
    size_t count = 0;
    for (omTreeItemHandle item = tree.FirstChild(tree.RootItem()); item;
         item = tree.NextSibling(item), ++count) {
        if (count >= std::size(kHintGroups) || tree.ItemText(item) != kHintGroups[count] ||
            tree.FirstChild(item)) {
            return false;
        }
    }
    return count == std::size(kHintGroups);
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
// under the given names. A part that is not present is not offered, and
// its last choice is kept.
int AskInclusion(wxWindow* parent, int flags, bool groupsPresent, bool colorsPresent,
                 const char* groupsKey, const char* colorsKey) {
    if (!(flags & omSettingsPage::kFlagAsk) || (!groupsPresent && !colorsPresent)) {
        return flags;
    }
    omDir* tree = AppSettingsTree();
    omDir choices;
    if (tree) {
        if (tree->IsNull()) tree->Reset();
        choices = tree->GetOrCreateSubDir(CProtocolTypeFilter::kDialogKey);
    }
    CDlgProtDataInclusion dialog(parent, choices.GetBool(colorsKey, false),
                                 choices.GetBool(groupsKey, false), colorsPresent, groupsPresent);
    if (dialog.ShowModal() != wxID_OK) return flags;
    if (!choices.IsNull()) {
        if (groupsPresent) choices.SetBool(groupsKey, dialog.IncludeGroups());
        if (colorsPresent) choices.SetBool(colorsKey, dialog.IncludeColors());
    }
    if (dialog.IncludeGroups()) flags |= omSettingsPage::kFlagGroups;
    if (dialog.IncludeColors()) flags |= omSettingsPage::kFlagColors;
    return flags;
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

    // The group tree on the left, the protocols on the right.
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    auto* groups = new wxBoxSizer(wxVERTICAL);
    groups->Add(SettingsPageSeparator(panel, kGroupsSeparatorId, "Protocol Groups:"), 0,
                wxEXPAND | wxBOTTOM, 4);
    tree_ = new CProtocolTypeTreeCtrl(&panel, kTreeId, wxDefaultPosition, wxSize(220, 240));
    groups->Add(tree_, 1, wxEXPAND);
    // How groups are made, told beneath the tree (a hint, not a setting).
    auto* hint = new wxStaticText(&panel, wxID_ANY, "Drag protocols here to create new groups");
    hint->Wrap(220);
    groups->Add(hint, 0, wxTOP, 4);
    body->Add(groups, 0, wxEXPAND | wxRIGHT, 8);
    auto* protocols = new wxBoxSizer(wxVERTICAL);
    protocols->Add(SettingsPageSeparator(panel, kProtocolsSeparatorId, "Protocols:"), 0,
                   wxEXPAND | wxBOTTOM, 4);
    list_ =
        new CProtocolTypeListCtrl(&panel, kListId, wxDefaultPosition, wxSize(-1, 240), wxLC_REPORT);
    list_->EnableCheckBoxes(true);
    list_->AppendColumn("Protocol/Type", wxLIST_FORMAT_LEFT, 140);
    list_->AppendColumn("Decoder", wxLIST_FORMAT_LEFT, 100);
    list_->AppendColumn("Version", wxLIST_FORMAT_LEFT, 100);
    protocols->Add(list_, 1, wxEXPAND);
    body->Add(protocols, 1, wxEXPAND);
    all->Add(body, 1, wxEXPAND);
    panel.SetSizer(all);

    tree_->SetNotifyCallback(this, &CDlgTypeFilter::OnTreeNotify);
    checkAll_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CheckAll(true); });
    uncheckAll_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CheckAll(false); });
    list_->Bind(wxEVT_LIST_ITEM_CHECKED, &CDlgTypeFilter::OnListCheck, this);
    list_->Bind(wxEVT_LIST_ITEM_UNCHECKED, &CDlgTypeFilter::OnListCheck, this);
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { RefreshColorButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { RefreshColorButtons(); });
    textColor_->Bind(wxEVT_COLOURPICKER_CHANGED, &CDlgTypeFilter::OnTextColor, this);
    backColor_->Bind(wxEVT_COLOURPICKER_CHANGED, &CDlgTypeFilter::OnBackColor, this);
}

wxListCtrl* CDlgTypeFilter::GetList() const { return list_; }

bool CDlgTypeFilter::DestroyWindow() {
    // The tree releases its nodes without telling the page.
    if (tree_) tree_->SetNotifyCallback(nullptr, nullptr);
    list_ = nullptr;
    tree_ = nullptr;
    checkAll_ = uncheckAll_ = nullptr;
    textColor_ = backColor_ = nullptr;
    const bool destroyed = omSettingsWxPage::DestroyWindow();
    nameMap_.clear();
    model_ = CProtocolTypeFilter();
    return destroyed;
}

void CDlgTypeFilter::OnInitPage() {
    FillProtocolList();
    omDir groups;
    const omDir* tree = AppSettingsTree();
    const bool stored = tree && tree->FindSubDir(CProtocolTypeFilter::kGroupsKey, groups);
    LoadGroups(stored ? &groups : nullptr);
    RefreshColorButtons();
}

void CDlgTypeFilter::LoadGroups(const omDir* groups) {
    if (!tree_) return;
    if (groups) tree_->LoadFromDir(*groups, "", nullptr);
    if (!groups || HoldsOnlyHintGroups(*tree_)) tree_->DeleteAllNodes();
    tree_->UpdateGroupImages(tree_->RootItem());
}

void CDlgTypeFilter::FillProtocolList() {
    const uint32_t bit = static_cast<uint32_t>(GetUserValue());
    if (CCaptureAppContext* context = GetCaptureAppContext()) {
        model_.Fill(context->GetDecodeModuleManager(), bit);
    } else {
        model_.Fill(omDir(), bit);
    }
    // The tree items link to the map's entries: the tree is emptied first.
    if (tree_) tree_->DeleteAllNodes();
    nameMap_.clear();
    const auto& rows = model_.Rows();
    for (size_t i = 0; i < rows.size(); ++i) nameMap_[rows[i].name].row = static_cast<int>(i);
    if (!list_) return;
    list_->Freeze();
    list_->DeleteAllItems();
    long item = 0;
    for (const CProtocolTypeFilter::Row& row : rows) {
        list_->InsertItem(item, wxString::FromUTF8(row.name));
        list_->SetItem(item, 1, wxString::FromUTF8(row.decoder));
        list_->SetItem(item, 2, wxString::FromUTF8(row.version));
        ++item;
    }
    // Every name shows whole: two entries that differ only at their ends
    // ("CLNP - Echo Request", "CLNP - Echo Response") can be told apart.
    FitListColumns(*list_, list_->GetCharWidth() * kWidestNameChars);
    list_->Thaw();
    ShowChecks();
}

void CDlgTypeFilter::ShowChecks() {
    if (!list_) return;
    const auto& rows = model_.Rows();
    const long count = std::min<long>(list_->GetItemCount(), static_cast<long>(rows.size()));
    for (long i = 0; i < count; ++i) list_->CheckItem(i, rows[static_cast<size_t>(i)].checked);
    for (const auto& [name, data] : nameMap_) {
        if (data.row >= 0 && static_cast<size_t>(data.row) < rows.size()) {
            SyncTreeItems(data, rows[static_cast<size_t>(data.row)].checked);
        }
    }
}

void CDlgTypeFilter::SyncTreeItems(const CProtocolListUserData& data, bool checked) {
    if (!tree_) return;
    // Copied: the tree does not change the links while it sets boxes quietly,
    // but the owner's list must not be walked while it could.
    const std::vector<omCheckTreeItem*> items = data.items;
    for (omCheckTreeItem* item : items) tree_->SetItemCheckQuiet(*item, checked);
}

void CDlgTypeFilter::SetRowChecked(int row, bool checked) {
    const auto& rows = model_.Rows();
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
    if (rows[static_cast<size_t>(row)].checked == checked) return;
    model_.SetChecked(static_cast<size_t>(row), checked);
    if (list_ && row < list_->GetItemCount() && list_->IsItemChecked(row) != checked) {
        list_->CheckItem(row, checked);
    }
    auto found = nameMap_.find(rows[static_cast<size_t>(row)].name);
    if (found != nameMap_.end()) SyncTreeItems(found->second, checked);
}

void CDlgTypeFilter::OnListCheck(wxListEvent& event) {
    const long row = event.GetIndex();
    if (list_ && row >= 0 && row < list_->GetItemCount()) {
        SetRowChecked(static_cast<int>(row), list_->IsItemChecked(row));
    }
}

// The group tree's questions about protocol items: a new item is linked to
// the protocol of its name and takes the protocol's box; a deleted one is
// unlinked; a toggled one sets the protocol's box (and so its other items).
// Items whose name no protocol has stay unlinked.
void CDlgTypeFilter::OnTreeNotify(void* owner, omCheckTreeNotify& notify) {
    auto* page = static_cast<CDlgTypeFilter*>(owner);
    auto* data = reinterpret_cast<CProtocolListUserData*>(notify.ownerData);
    switch (notify.code) {
        case omCheckTreeNotify::kInsertItem: {
            auto found = notify.text ? page->nameMap_.find(notify.text) : page->nameMap_.end();
            if (found == page->nameMap_.end()) {
                notify.ownerData = 0;
                break;
            }
            CProtocolListUserData& linked = found->second;
            linked.items.push_back(static_cast<omCheckTreeItem*>(notify.node));
            notify.ownerData = reinterpret_cast<intptr_t>(&linked);
            const auto& rows = page->model_.Rows();
            if (linked.row >= 0 && static_cast<size_t>(linked.row) < rows.size()) {
                notify.checkState = rows[static_cast<size_t>(linked.row)].checked ? 1 : 0;
            }
            break;
        }
        case omCheckTreeNotify::kItemDeleted:
            if (data) std::erase(data->items, static_cast<omCheckTreeItem*>(notify.node));
            break;
        case omCheckTreeNotify::kItemChecked:
            if (data) page->SetRowChecked(data->row, notify.checkState != 0);
            break;
        default:
            break;
    }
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

void CDlgTypeFilter::StoreGlobals() {
    omDir* tree = AppSettingsTree();
    if (!tree) return;
    if (tree->IsNull()) tree->Reset();
    StoreColors(*tree, model_);
    if (!tree_) return;
    tree->RemoveSubDir(CProtocolTypeFilter::kGroupsKey);
    omDir groups = tree->GetOrCreateSubDir(CProtocolTypeFilter::kGroupsKey);
    if (!groups.IsNull()) tree_->SaveToDir(groups, tree_->RootItem());
}

bool CDlgTypeFilter::Validate(bool ok) {
    if (!ok) return true;
    ReadControls();
    StoreGlobals();
    return true;
}

bool CDlgTypeFilter::ApplyChanges() {
    ReadControls();
    model_.Commit();
    StoreGlobals();
    // The page directory keeps what was committed, so the opener's tree
    // names the protocols the filter rejects.
    omDir& settings = SettingsDir();
    if (!settings.IsNull()) model_.SaveChecks(settings);
    return true;
}

void CDlgTypeFilter::SaveToDir(omDir& dir, int flags) {
    dir.Reset();
    ReadControls();
    flags = AskInclusion(GetWindow(), flags, tree_ != nullptr, true, "sv_grp", "sv_col");
    model_.SaveChecks(dir);
    if ((flags & omSettingsPage::kFlagGroups) && tree_) {
        omDir groups = dir.GetOrCreateSubDir(CProtocolTypeFilter::kGroupsKey);
        if (!groups.IsNull()) tree_->SaveToDir(groups, tree_->RootItem());
    }
    if (flags & omSettingsPage::kFlagColors) {
        omDir colors = model_.NewColorsDir();
        if (!colors.IsNull()) dir.InsertSubDir(CProtocolTypeFilter::kColorsKey, colors);
    }
}

void CDlgTypeFilter::LoadFromDir(const omDir& dir, int flags) {
    // A damaged list leaves every box set; the rest of the directory still
    // applies.
    omDir colors;
    omDir groups;
    const bool hasColors = dir.FindSubDir(CProtocolTypeFilter::kColorsKey, colors);
    const bool hasGroups = dir.FindSubDir(CProtocolTypeFilter::kGroupsKey, groups);
    flags = AskInclusion(GetWindow(), flags, hasGroups, hasColors, "ld_grp", "ld_col");
    model_.LoadChecks(dir);
    ShowChecks();
    if ((flags & omSettingsPage::kFlagGroups) && hasGroups) LoadGroups(&groups);
    if ((flags & omSettingsPage::kFlagColors) && hasColors) {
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
        context->UpdateAllDocumentViews(nullptr, viewhint::kProtocolColorChanged, nullptr);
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
