/*
 * Builds and runs the address filter settings pages: a destination list and a source list, each
 * with Off/Incl/Excl radios, joined by AND/OR radios, plus a group combo for the addresses
 * selected in the base page's address list. Every button, double-click and combo choice follows
 * one pattern: ReadControls pushes the radios into Model(), the model is changed, and then
 * FillFilterLists and ShowModes redraw the lists and radios from the model. LayoutPage must run
 * before OnInitPage, which returns early while no window has been built. DestroyWindow nulls every
 * control pointer so later calls find nothing to touch. The seven family pages and the groups page
 * differ only in the page def key they pass.
 */
#include "addressdb/gui/dlg_address_filter.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "addressdb/addr_group_info.h"
#include "addressdb/address_import.h"
#include "addressdb/filter_bit_registry.h"
#include "addressdb/gui/address_app_context.h"
#include "foundation/ui/gui/list_column_fit.h"
#include "foundation/ui/gui/list_cut_text_tip.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "resources/view_hints.h"

namespace {

// Line numbers a refusal message names at most.
constexpr size_t kListedRefusals = 10;

wxString Utf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// One message for all refused lines of an import: the first line's reason
// and the numbers of the refused lines.
std::string RefusalSummary(const std::vector<AddressRefusal>& refused, uint32_t lines) {
    // refused must not be empty; the one caller checks this before calling. Only the first
    // refusal's reason is shown, since it stands for all of them.
    std::string text = CDlgAddressBase::RefusalText(refused.front());
    text += "\n\nLines not imported: ";
    for (size_t i = 0; i < refused.size() && i < kListedRefusals; ++i) {
        if (i) text += ", ";
        text += std::to_string(refused[i].lineNumber);
    }
    // Past the cap the total count is added, so 14 refused lines read as the first ten line
    // numbers, then ", ... (14 lines)".
    if (lines > kListedRefusals) text += ", ... (" + std::to_string(lines) + " lines)";
    return text;
}

// Dereferences the lookup, so every key passed in must name a registered page def.
const AddressPageDef& PageDef(const char* key) { return *FindAddressPageDef(key); }

}  // namespace

CDlgAddressFilter::CDlgAddressFilter(const AddressPageDef& def) : CDlgAddressBase(def) {}

wxBoxSizer* CDlgAddressFilter::MakeSide(wxPanel& panel, bool destination) {
    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(&panel, destination ? kDestLabelId : kSourceLabelId,
                                   destination ? "Destination Filter:" : "Source Filter:");
    side->Add(label, 0, wxBOTTOM, 2);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    // The radios are stored by mode index: 0 Off, 1 Incl, 2 Excl. ReadControls and ShowModes use
    // the same numbering.
    wxRadioButton** modes = destination ? destModes_ : sourceModes_;
    // The ids are firstId + mode, so each side's Off, Incl and Excl ids must stay consecutive.
    const int firstId = destination ? kDestOffId : kSourceOffId;
    const char* names[] = {"Off", "Incl", "Excl"};
    for (int mode = 0; mode < 3; ++mode) {
        // wxRB_GROUP on the Off radio starts a new group, so the three radios of each side exclude
        // one another but not the other side's.
        modes[mode] = new wxRadioButton(&panel, firstId + mode, names[mode], wxDefaultPosition,
                                        wxDefaultSize, mode == 0 ? wxRB_GROUP : 0);
        header->Add(modes[mode], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    }
    side->Add(header, 0, wxEXPAND | wxBOTTOM, 4);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* to = new wxButton(&panel, destination ? kToDestId : kToSourceId, "-->", wxDefaultPosition,
                            wxSize(44, -1));
    auto* from = new wxButton(&panel, destination ? kFromDestId : kFromSourceId, "<--",
                              wxDefaultPosition, wxSize(44, -1));
    buttons->Add(to, 0, wxBOTTOM, 4);
    buttons->Add(from, 0);
    row->Add(buttons, 0, wxRIGHT, 4);
    auto* list = new wxListCtrl(&panel, destination ? kDestListId : kSourceListId,
                                wxDefaultPosition, wxSize(100, 80), wxLC_REPORT);
    constexpr int kFilterRows = 5;
    list->SetMinSize(wxSize(80, ListHeightForRows(*list, kFilterRows)));
    ShowCutListTextsInTips(*list);
    row->Add(list, 1, wxEXPAND);
    side->Add(row, 1, wxEXPAND);

    if (destination) {
        destList_ = list;
        // This assignment replaces the vector. LayoutPage builds the destination side first and
        // appends the link controls only afterwards; the reverse order would lose them.
        destinationOnly_ = {label, to, from, list, modes[0], modes[1], modes[2]};
        to->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveToDest(); });
        from->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveFromDest(); });
    } else {
        sourceList_ = list;
        sourceLabel_ = label;
        to->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveToSource(); });
        from->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveFromSource(); });
    }
    // A double-click removes that one row from its own list. Row indexes match the model's rows
    // because FillFilterList inserts them in model order.
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, destination](wxListEvent& event) {
        ReadControls();
        const std::vector<int> row = {static_cast<int>(event.GetIndex())};
        if (destination) {
            Model().RemoveFromDest(row);
        } else {
            Model().RemoveFromSource(row);
        }
        FillFilterLists();
    });
    return side;
}

void CDlgAddressFilter::LayoutPage(wxPanel& panel, wxBoxSizer* addressPart) {
    auto* groupRow = new wxBoxSizer(wxHORIZONTAL);
    groupLabel_ = new wxStaticText(&panel, kGroupLabelId, "Group:");
    groupCombo_ = new wxChoice(&panel, kGroupComboId);
    groupRow->Add(groupLabel_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    groupRow->Add(groupCombo_, 1);
    addressPart->Add(groupRow, 0, wxEXPAND | wxTOP, 4);

    auto* sides = new wxBoxSizer(wxHORIZONTAL);
    sides->Add(MakeSide(panel, true), 1, wxEXPAND | wxRIGHT, 8);
    sides->Add(MakeSide(panel, false), 1, wxEXPAND);
    auto* linkRow = new wxBoxSizer(wxHORIZONTAL);
    and_ = new wxRadioButton(&panel, kAndId, "AND", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    or_ = new wxRadioButton(&panel, kOrId, "OR");
    auto* toBoth = new wxButton(&panel, kToBothId, "==>", wxDefaultPosition, wxSize(44, -1));
    auto* fromBoth = new wxButton(&panel, kFromBothId, "<==", wxDefaultPosition, wxSize(44, -1));
    linkRow->Add(toBoth, 0, wxRIGHT, 4);
    linkRow->Add(fromBoth, 0, wxRIGHT, 12);
    linkRow->Add(and_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    linkRow->Add(or_, 0, wxALIGN_CENTER_VERTICAL);
    destinationOnly_.insert(destinationOnly_.end(), {and_, or_, toBoth, fromBoth});

    addressPart->Add(sides, 1, wxEXPAND | wxTOP, 8);
    addressPart->Add(linkRow, 0, wxTOP, 4);
    panel.SetSizer(addressPart);

    toBoth->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveToBoth(); });
    fromBoth->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveFromBoth(); });
    groupCombo_->Bind(wxEVT_CHOICE,
                      [this](wxCommandEvent& event) { ChooseGroup(event.GetSelection()); });
    // A double-click in the address list leaves it to the model where the address goes. The radios
    // are then redrawn from the model.
    addressList_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
        ReadControls();
        Model().AddByDoubleClick(static_cast<int>(event.GetIndex()));
        FillFilterLists();
        ShowModes();
    });
}

bool CDlgAddressFilter::DestroyWindow() {
    // The windows die with the page panel. Nulling the pointers makes the null checks in the fill,
    // read and show methods skip the controls from now on.
    destList_ = sourceList_ = nullptr;
    groupCombo_ = nullptr;
    groupLabel_ = sourceLabel_ = nullptr;
    std::fill(std::begin(destModes_), std::end(destModes_), nullptr);
    std::fill(std::begin(sourceModes_), std::end(sourceModes_), nullptr);
    and_ = or_ = nullptr;
    destinationOnly_.clear();
    comboGroups_.clear();
    return CDlgAddressBase::DestroyWindow();
}

wxRadioButton* CDlgAddressFilter::GetModeRadio(bool destination, int mode) const {
    if (mode < 0 || mode > 2) return nullptr;
    return destination ? destModes_[mode] : sourceModes_[mode];
}

void CDlgAddressFilter::OnInitPage() {
    CDlgAddressBase::OnInitPage();
    // No window has been built yet, so there are no controls to set up.
    if (!destList_) return;
    if (Def().singleSided) {
        sourceLabel_->SetLabel("Filter");
        // A single-sided page keeps only the source list, relabelled, and hides the destination
        // list, its radios and buttons, the link radios and the both-sides buttons.
        for (wxWindow* window : destinationOnly_) window->Hide();
    }
    // The address beside its name, as the address list shows it: two names
    // alike still read apart.
    for (wxListCtrl* list : {destList_, sourceList_}) {
        list->DeleteAllColumns();
        // The names widen their column as entries come, up to a name's width.
        list->AppendColumn("Description", wxLIST_FORMAT_LEFT, RawColumnWidth(*list));
        list->AppendColumn("Raw", wxLIST_FORMAT_LEFT, RawColumnWidth(*list));
    }
    FillFilterLists();
    ShowModes();
    RefillGroupCombo();
    if (GetWindow()) GetWindow()->Layout();
}

void CDlgAddressFilter::FillFilterList(wxListCtrl* list, const std::vector<AddressRow>& rows) {
    // The raw column width is taken from the address list, so neither list can be filled without
    // it.
    if (!list || !addressList_) return;
    // Freeze/Thaw keep the list from redrawing once per inserted row.
    list->Freeze();
    list->DeleteAllItems();
    long item = 0;
    for (const AddressRow& row : rows) {
        const CAddrInfo::Names names = row->Info().GetNames();
        // Column 0 holds the user name and column 1 (kFilterRawColumn) the raw address.
        const long added = list->InsertItem(item++, Utf8(names.user.view()));
        list->SetItem(added, 1, Utf8(names.raw.view()));
    }
    // The raw address whole and as wide as in the address list above, the
    // name beside it as far as it goes.
    FitListColumnsAround(*list, kFilterRawColumn, addressList_->GetColumnWidth(kRawColumn),
                         NameColumnWidth(*list));
    list->Thaw();
}

void CDlgAddressFilter::FillFilterLists() {
    FillFilterList(destList_, Model().DestRows());
    FillFilterList(sourceList_, Model().SourceRows());
}

void CDlgAddressFilter::ReadControls() {
    for (int mode = 0; mode < 3; ++mode) {
        // Only the checked radio of each group sets its mode. If none is checked, the model keeps
        // the mode it had.
        if (destModes_[mode] && destModes_[mode]->GetValue()) Model().SetDestMode(mode);
        if (sourceModes_[mode] && sourceModes_[mode]->GetValue()) Model().SetSourceMode(mode);
    }
    // Link 0 is AND and 1 is OR, matching GetLinkRadio.
    if (and_ && and_->GetValue()) Model().SetLink(0);
    if (or_ && or_->GetValue()) Model().SetLink(1);
}

void CDlgAddressFilter::ShowModes() {
    const auto show = [](wxRadioButton* const* radios, int mode) {
        // A mode outside 0..2 leaves the radios as they are.
        if (mode < 0 || mode > 2 || !radios[mode]) return;
        radios[mode]->SetValue(true);
    };
    show(destModes_, Model().DestMode());
    show(sourceModes_, Model().SourceMode());
    // Any link other than 1 shows as AND.
    if (and_ && or_) (Model().Link() == 1 ? or_ : and_)->SetValue(true);
}

bool CDlgAddressFilter::Validate(bool ok) {
    ReadControls();
    return true;
}

bool CDlgAddressFilter::ApplyChanges() {
    CAddressAppContext* context = Context();
    // False leaves the model uncommitted when there is no context or the model was never
    // initialised.
    if (!context || !Model().IsInitialised()) return false;
    // The radios are read first so the commit uses what is on screen, not the model's last copy.
    ReadControls();
    Model().Commit(context->GetFilterBitRegistry(), static_cast<uint32_t>(GetUserValue()));
    return true;
}

void CDlgAddressFilter::SaveToDir(omDir& dir, int flags) {
    // The radios are read first so the saved modes match what is on screen.
    ReadControls();
    Model().Save(dir);
}

void CDlgAddressFilter::LoadFromDir(const omDir& dir, int flags) {
    // A failed load leaves the model and every control untouched.
    if (!Model().Load(dir)) return;
    FillAddressList();
    FillFilterLists();
    ShowModes();
    OnAddressSelection();
    // Loaded settings can bring new user names, so other views are told to redraw them.
    Broadcast(viewhint::kAddressNamesChanged);
}

void CDlgAddressFilter::ResetSettings() { CAddressFilterModel::ResetPageDir(SettingsDir()); }

void CDlgAddressFilter::ClearLists() {
    Model().ClearLists();
    FillFilterLists();
    ShowModes();
}

bool CDlgAddressFilter::ImportFile(const std::filesystem::path& path, FileByteStream&) {
    // False hands other files back to the framework. From here on the file counts as handled, even
    // when it cannot be read.
    if (!IsAddressImportFile(path)) return false;
    const AddressImportResult result = Model().Import(path);
    if (!result.readable) {
        ShowMessage(std::string(LoadResString(kMsgSettingsOpenFailed)));
        return true;
    }
    // The lists are refreshed only when the import added addresses or named existing ones.
    if (result.added || result.namedExisting) {
        FillAddressList();
        FillFilterLists();
        OnAddressSelection();
        Broadcast(viewhint::kAddressNamesChanged);
    }
    // Refusals are reported after the refresh, so the lists already show what was taken.
    if (!result.refused.empty()) ShowMessage(RefusalSummary(result.refused, result.refusedLines));
    return true;
}

// --- list moves -------------------------------------------------------------------

void CDlgAddressFilter::MoveToDest() {
    ReadControls();
    Model().AddToDest(SelectedItems(addressList_));
    FillFilterLists();
    ShowModes();
}

void CDlgAddressFilter::MoveToSource() {
    ReadControls();
    Model().AddToSource(SelectedItems(addressList_));
    FillFilterLists();
    ShowModes();
}

void CDlgAddressFilter::MoveToBoth() {
    ReadControls();
    Model().AddToBoth(SelectedItems(addressList_));
    FillFilterLists();
    ShowModes();
}

void CDlgAddressFilter::RemoveFromDest() {
    // The remove buttons work on the filter list's own selection and leave the radios alone.
    Model().RemoveFromDest(SelectedItems(destList_));
    FillFilterLists();
}

void CDlgAddressFilter::RemoveFromSource() {
    Model().RemoveFromSource(SelectedItems(sourceList_));
    FillFilterLists();
}

void CDlgAddressFilter::RemoveFromBoth() {
    // Both selections go in one call, so one model change removes from both lists.
    Model().RemoveFromBoth(SelectedItems(destList_), SelectedItems(sourceList_));
    FillFilterLists();
}

// --- groups -----------------------------------------------------------------------

void CDlgAddressFilter::RefillGroupCombo() {
    if (!groupCombo_) return;
    // comboGroups_ stays parallel to the combo: combo item i+1 is comboGroups_[i], and item 0 is
    // kNoGroup.
    comboGroups_ = Model().Groups();
    groupCombo_->Clear();
    groupCombo_->Append(kNoGroup);
    for (CAddrGroupInfo* group : comboGroups_)
        groupCombo_->Append(Utf8(group->GetRawText().view()));
    // The combo was just cleared, so the current selection's group is chosen again.
    OnAddressSelection();
}

void CDlgAddressFilter::OnAddressSelection() {
    CDlgAddressBase::OnAddressSelection();
    if (!groupCombo_) return;
    const std::vector<int> selected = SelectedItems(addressList_);
    // With nothing selected the combo is disabled, since a choice would have no addresses to set.
    groupCombo_->Enable(!selected.empty());
    // An empty optional means the selected addresses share no group, and the combo shows nothing.
    // A null pointer means they all have no group (item 0). A group at comboGroups_[2] shows as
    // item 3.
    const std::optional<CAddrGroupInfo*> group = Model().CommonGroup(selected);
    int item = wxNOT_FOUND;
    if (group) {
        const auto it = std::find(comboGroups_.begin(), comboGroups_.end(), *group);
        item = *group == nullptr          ? 0
               : it != comboGroups_.end() ? static_cast<int>(it - comboGroups_.begin()) + 1
                                          : wxNOT_FOUND;
    }
    groupCombo_->SetSelection(item);
}

void CDlgAddressFilter::ChooseGroup(int item) {
    // Valid items run from 0 to comboGroups_.size(), one more than the groups because of the
    // no-group entry.
    if (item < 0 || static_cast<size_t>(item) > comboGroups_.size()) return;
    const std::vector<int> selected = SelectedItems(addressList_);
    CAddrGroupInfo* group = item == 0 ? nullptr : comboGroups_[static_cast<size_t>(item - 1)];
    // If the model refuses the group, the rows' check marks are left as they are.
    if (!Model().SetGroup(selected, group)) return;
    filling_ = true;
    // Every selected row is checked with filling_ raised, and the flag is lowered again at once.
    for (int row : selected) addressList_->CheckItem(row, true);
    filling_ = false;
}

// The filter lists show user names, so both are refilled whatever row changed.
void CDlgAddressFilter::OnUserNameChanged(int) { FillFilterLists(); }

// --- the pages --------------------------------------------------------------------

CDlgMacAddressFilter::CDlgMacAddressFilter() : CDlgAddressFilter(PageDef("macflt")) {}
CDlgIp4AddressFilter::CDlgIp4AddressFilter() : CDlgAddressFilter(PageDef("ip4flt")) {}
CDlgIp6AddressFilter::CDlgIp6AddressFilter() : CDlgAddressFilter(PageDef("ip6flt")) {}
CDlgOsiSysIdFilter::CDlgOsiSysIdFilter() : CDlgAddressFilter(PageDef("sysidflt")) {}
CDlgNovellAddressFilter::CDlgNovellAddressFilter() : CDlgAddressFilter(PageDef("novflt")) {}
CDlgNetBIOSAddressFilter::CDlgNetBIOSAddressFilter() : CDlgAddressFilter(PageDef("nbiflt")) {}
CDlgVLanIdFilter::CDlgVLanIdFilter() : CDlgAddressFilter(PageDef("vlanflt")) {}
CDlgAddressGroups::CDlgAddressGroups() : CDlgAddressBase(PageDef("agrflt")) {}

// The order of the pushes is the order the pages are registered in.
std::vector<std::unique_ptr<omSettingsPage>> NewAddressPages() {
    std::vector<std::unique_ptr<omSettingsPage>> pages;
    pages.push_back(std::make_unique<CDlgMacAddressFilter>());
    pages.push_back(std::make_unique<CDlgIp4AddressFilter>());
    pages.push_back(std::make_unique<CDlgIp6AddressFilter>());
    pages.push_back(std::make_unique<CDlgOsiSysIdFilter>());
    pages.push_back(std::make_unique<CDlgNovellAddressFilter>());
    pages.push_back(std::make_unique<CDlgNetBIOSAddressFilter>());
    pages.push_back(std::make_unique<CDlgVLanIdFilter>());
    pages.push_back(std::make_unique<CDlgAddressGroups>());
    return pages;
}
