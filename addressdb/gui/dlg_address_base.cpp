/*
 * Builds the address list page shared by the address filter pages and the groups page, and keeps
 * its list, edit and colour button in step with CAddressFilterModel. OnInitPage sets up the
 * columns, initialises the model from the database and the page settings, and fills the list. User
 * actions then go to the model: ticking, renaming, colouring and adding typed addresses. Each
 * change that views must see is broadcast through the application context. While the page itself
 * ticks or inserts rows, the filling_ flag is set, so the list's own check events don't feed back
 * into the model. DestroyWindow clears the control pointers, and the handlers that test them do
 * nothing afterwards.
 */
#include "addressdb/gui/dlg_address_base.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

#include <cctype>
#include <cstdio>

#include "addressdb/gui/address_app_context.h"
#include "addressdb/gui/dlg_edit_address_info.h"
#include "foundation/ui/gui/address_text_width.h"
#include "foundation/ui/gui/colorref_wx.h"
#include "foundation/ui/gui/colour_popup.h"
#include "foundation/ui/gui/list_column_fit.h"
#include "foundation/ui/gui/list_cut_text_tip.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "resources/view_hints.h"

namespace {

constexpr int kAddressesLabelId = 1034;
constexpr int kAddressListId = 1015;
constexpr int kEditId = 1031;
constexpr int kAddId = 1032;
constexpr int kGroupsLabelId = 1212;
constexpr int kGroupsListId = 1213;
constexpr int kGroupsColorId = 1214;
constexpr int kGroupsEditId = 1215;
constexpr int kGroupsAddId = 1216;

// The address edit's mask as a character filter: only characters that
// some position of the mask accepts, its literal characters and blanks (typed
// addresses lose their white space before they are read).
class AddressMaskValidator : public wxValidator {
  public:
    explicit AddressMaskValidator(std::string mask) : mask_(std::move(mask)) {
        Bind(wxEVT_CHAR, &AddressMaskValidator::OnChar, this);
    }
    wxObject* Clone() const override { return new AddressMaskValidator(mask_); }
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }
    bool Validate(wxWindow*) override { return true; }

  private:
    bool Accepts(int key) const {
        if (key == ' ' || key == '\t') return true;
        // Control codes and DEL are refused here (OnChar lets most of them through before asking).
        // Any code of 0x80 and above is accepted.
        if (key < 0x20 || key > 0x7E) return key >= 0x80;  // non-ASCII text: group names
        const char c = static_cast<char>(key);
        for (size_t i = 0; i < mask_.size(); ++i) {
            const char m = mask_[i];
            if (m == '\\') {
                // A backslash makes the next mask character a literal, and the index steps past it
                // so it is not read as a position code.
                if (i + 1 < mask_.size() && mask_[++i] == c) return true;
            } else if ((m == '~' && std::isxdigit(static_cast<unsigned char>(c))) ||
                       (m == '#' && std::isdigit(static_cast<unsigned char>(c))) ||
                       (m == 'A' && std::isalnum(static_cast<unsigned char>(c)))) {
                return true;
            }
        }
        // Group names are free text.
        return mask_.find('A') != std::string::npos;
    }
    void OnChar(wxKeyEvent& event) {
        const int key = static_cast<int>(event.GetUnicodeKey());
        // Navigation and control keys pass; characters only when the mask takes them.
        if (key == WXK_NONE || key < WXK_SPACE || key == WXK_DELETE || Accepts(key)) event.Skip();
    }

    std::string mask_;
};

// Builds from pointer and length, so the view need not end in a NUL.
wxString Utf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

CDlgAddressBase::CDlgAddressBase(const AddressPageDef& def)
    : omSettingsWxPage(def.templateId), model_(def), def_(def) {
    // The page's own identifierArc is the last arc, so each page definition gets a distinct
    // identifier.
    const uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 1, def.identifierArc};
    Identifier().SetArcs(arcs);
}

int CDlgAddressBase::NameColumnWidth(wxListCtrl& list) {
    return AddressColumnWidth(list, list.GetFont());
}

int CDlgAddressBase::ListHeightForRows(wxListCtrl& list, int rows) {
    // A row and the headings take about a line of text and a few pixels.
    constexpr int kLineRoom = 8;
    // The extra row is for the headings; for 8 rows and a character height of 13 this gives 9 *
    // (13 + 8) = 189 pixels.
    return (rows + 1) * (list.GetCharHeight() + kLineRoom);
}

int CDlgAddressBase::RawColumnWidth(wxListCtrl& list) {
    // Sixteen hex digits are eight bytes; the 16 pixels leave room for the column's margins.
    return list.GetTextExtent("0123456789ABCDEF").x + 16;
}

std::string CDlgAddressBase::GetTitle() const { return std::string(LoadResString(def_.titleId)); }

std::string CDlgAddressBase::GetDescription() const {
    return std::string(LoadResString(def_.descriptionId));
}

std::string CDlgAddressBase::GetGroupName() const {
    return std::string(LoadResString(kStrCommonGroup));
}

CAddressAppContext* CDlgAddressBase::Context() { return GetAddressAppContext(); }

void CDlgAddressBase::CreateControls(wxPanel& panel) {
    // A definition that is not a filter is the groups page, which uses its own control ids
    // throughout.
    const bool groups = !def_.isFilter;
    auto* part = new wxBoxSizer(wxVERTICAL);
    auto* entry = new wxBoxSizer(wxHORIZONTAL);
    const int colorId = groups ? kGroupsColorId : CDlgEditAddressInfo::kColorId;
    colorButton_ = new wxButton(&panel, colorId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT);
    edit_ = new wxTextCtrl(&panel, groups ? kGroupsEditId : kEditId, wxEmptyString,
                           wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    edit_->SetValidator(AddressMaskValidator(def_.editMask));
    addButton_ = new wxButton(&panel, groups ? kGroupsAddId : kAddId, "&+", wxDefaultPosition,
                              wxDefaultSize, wxBU_EXACTFIT);
    entry->Add(colorButton_, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 4);
    entry->Add(edit_, 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, 4);
    entry->Add(addButton_, 0, wxALIGN_CENTER_VERTICAL);
    part->Add(entry, 0, wxEXPAND | wxBOTTOM, 4);
    part->Add(SettingsPageSeparator(panel, groups ? kGroupsLabelId : kAddressesLabelId,
                                    groups ? "Address Groups:" : "Addresses:"),
              0, wxEXPAND | wxBOTTOM, 4);
    addressList_ =
        new wxListCtrl(&panel, groups ? kGroupsListId : kAddressListId, wxDefaultPosition,
                       wxSize(-1, 140), wxLC_REPORT | wxLC_EDIT_LABELS);
    addressList_->EnableCheckBoxes(true);
    // Rows enough to choose from; the page takes what room the dialog has
    // beyond.
    constexpr int kAddressRows = 8;
    addressList_->SetMinSize(wxSize(120, ListHeightForRows(*addressList_, kAddressRows)));
    ShowCutListTextsInTips(*addressList_);
    part->Add(addressList_, 1, wxEXPAND);
    LayoutPage(panel, part);

    addButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddTypedAddress(); });
    edit_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { AddTypedAddress(); });
    // Escape empties the edit and moves focus to the list instead of going on; every other key is
    // skipped on normally.
    edit_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        edit_->Clear();
        addressList_->SetFocus();
    });
    addressList_->Bind(wxEVT_LIST_ITEM_CHECKED,
                       [this](wxListEvent& event) { OnItemChecked(event, true); });
    addressList_->Bind(wxEVT_LIST_ITEM_UNCHECKED,
                       [this](wxListEvent& event) { OnItemChecked(event, false); });
    addressList_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnAddressSelection(); });
    addressList_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnAddressSelection(); });
    addressList_->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& event) {
        // A cancelled in-place edit leaves the name unchanged; RenameAddress also ignores rows
        // outside the model.
        if (event.IsEditCancelled()) return;
        RenameAddress(static_cast<int>(event.GetIndex()), event.GetLabel().utf8_string());
    });
    colorButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnColorButton(); });
    // Nothing is selected yet, so the swatch starts as the empty frame.
    ShowColor(std::nullopt);
}

void CDlgAddressBase::LayoutPage(wxPanel& panel, wxBoxSizer* addressPart) {
    panel.SetSizer(addressPart);
}

bool CDlgAddressBase::DestroyWindow() {
    addressList_ = nullptr;
    edit_ = nullptr;
    addButton_ = nullptr;
    colorButton_ = nullptr;
    return omSettingsWxPage::DestroyWindow();
}

void CDlgAddressBase::OnInitPage() {
    if (addressList_) {
        addressList_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        // The columns are rebuilt on every initialisation, so repeated OnInitPage calls don't
        // stack them. A filter page gets Description, System and Raw (the Raw column is
        // kRawColumn); the groups page gets Description and Base Name.
        addressList_->DeleteAllColumns();
        // Names as long as a MAC address with its vendor's name show whole, and
        // raw addresses of up to eight bytes.
        const int nameWidth = NameColumnWidth(*addressList_);
        const int rawWidth = RawColumnWidth(*addressList_);
        addressList_->AppendColumn("Description", wxLIST_FORMAT_LEFT, nameWidth);
        if (def_.isFilter) {
            addressList_->AppendColumn("System", wxLIST_FORMAT_LEFT, nameWidth);
            addressList_->AppendColumn("Raw", wxLIST_FORMAT_LEFT, rawWidth);
        } else {
            addressList_->AppendColumn("Base Name", wxLIST_FORMAT_LEFT, nameWidth);
        }
    }
    CAddressAppContext* context = Context();
    // Without an application context the model stays uninitialised; the list is still filled from
    // whatever rows it holds, and AddTypedAddress refuses input.
    if (context) model_.Init(context->GetAddrDatabase(), SettingsDir());
    FillAddressList();
    OnAddressSelection();
}

void CDlgAddressBase::FillAddressList() {
    if (!addressList_) return;
    // Set around the refill so the CheckItem calls in AppendAddressItem are not taken as user
    // ticks.
    filling_ = true;
    // Freeze and Thaw keep the list from repainting once per inserted row.
    addressList_->Freeze();
    addressList_->DeleteAllItems();
    for (size_t row = 0; row < model_.Rows().size(); ++row)
        AppendAddressItem(static_cast<int>(row));
    FitAddressColumns();
    addressList_->Thaw();
    filling_ = false;
}

void CDlgAddressBase::FitAddressColumns() {
    // The address itself shows whole, its names as much as the list's width
    // leaves beside it.
    if (def_.isFilter) {
        FitListColumnsAround(*addressList_, kRawColumn, RawColumnWidth(*addressList_),
                             NameColumnWidth(*addressList_));
    } else {
        FitListColumns(*addressList_, NameColumnWidth(*addressList_));
    }
}

void CDlgAddressBase::AppendAddressItem(int row) {
    const CAddrInfo& info = model_.Rows()[static_cast<size_t>(row)]->Info();
    const CAddrInfo::Names names = info.GetNames();
    // The previous value is restored rather than cleared, so this works both inside
    // FillAddressList (already true) and alone from AddTypedAddress (false).
    const bool wasFilling = filling_;
    filling_ = true;
    const long item = addressList_->InsertItem(row, Utf8(names.user.view()));
    if (def_.isFilter) {
        addressList_->SetItem(item, 1, Utf8(names.system.view()));
        addressList_->SetItem(item, 2, Utf8(names.raw.view()));
    } else {
        addressList_->SetItem(item, 1, Utf8(names.raw.view()));
    }
    // The check box mirrors the persistent flag of the row's info.
    addressList_->CheckItem(item, (names.flags & kAddrPersistent) != 0);
    filling_ = wasFilling;
}

std::vector<int> CDlgAddressBase::SelectedItems(const wxListCtrl* list) {
    std::vector<int> items;
    if (!list) return items;
    for (long item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        items.push_back(static_cast<int>(item));
    }
    return items;
}

void CDlgAddressBase::OnItemChecked(wxListEvent& event, bool checked) {
    // Ticks the page makes itself are skipped; only the user's ticks change persistence.
    if (filling_) return;
    model_.SetPersistent(static_cast<int>(event.GetIndex()), checked);
}

void CDlgAddressBase::OnAddressSelection() {
    if (!colorButton_) return;
    const std::vector<int> selected = SelectedItems(addressList_);
    colorButton_->Enable(!selected.empty());
    // CommonColor gives nothing when the selected rows differ, and ShowColor then draws the empty
    // frame.
    ShowColor(model_.CommonColor(selected));
}

void CDlgAddressBase::ShowColor(std::optional<uint32_t> color) {
    // A mixed or empty selection is stored as 0, the same value the popup's Default picks.
    shownColor_ = color.value_or(0);
    // A swatch of the colour; differing colours show an empty frame.
    wxBitmap swatch(24, 12);
    {
        wxMemoryDC dc(swatch);
        dc.SetPen(*wxGREY_PEN);
        dc.SetBrush(color ? wxBrush(ColourFromColorref(*color)) : *wxWHITE_BRUSH);
        dc.DrawRectangle(0, 0, 24, 12);
    }
    colorButton_->SetBitmap(swatch);
}

void CDlgAddressBase::OnColorButton() {
    if (!colorButton_ || SelectedItems(addressList_).empty()) return;
    const wxRect screen(colorButton_->GetScreenPosition(), colorButton_->GetSize());
    // "Default" picks colour 0, the automatic colour.
    ShowColourPopup(colorButton_, screen, shownColor_, 0, [this](COLORREF color) {
        // Picking the colour already shown changes nothing; for a mixed selection that includes
        // choosing Default, since both are 0.
        if (color != shownColor_) SetSelectedColor(color);
    });
}

void CDlgAddressBase::SetSelectedColor(uint32_t color) {
    const std::vector<int> selected = SelectedItems(addressList_);
    // When the model reports no change, nothing is ticked or broadcast.
    if (!model_.SetColor(selected, color)) return;
    filling_ = true;
    // Each coloured row shows as ticked; filling_ keeps these CheckItem calls from reaching
    // OnItemChecked.
    for (int row : selected) addressList_->CheckItem(row, true);
    filling_ = false;
    Broadcast(viewhint::kAddressColorChanged);
    OnAddressSelection();
}

void CDlgAddressBase::RenameAddress(int row, const std::string& name) {
    if (row < 0 || static_cast<size_t>(row) >= model_.Rows().size()) return;
    model_.SetUserName(row, name);
    if (addressList_) {
        filling_ = true;
        // A renamed row shows as ticked; the page's own check event is suppressed as in
        // SetSelectedColor.
        addressList_->CheckItem(row, true);
        filling_ = false;
    }
    OnUserNameChanged(row);
    Broadcast(viewhint::kAddressNamesChanged);
}

int CDlgAddressBase::AddTypedAddress() {
    if (!edit_ || !model_.IsInitialised()) return -1;
    const std::string text = edit_->GetValue().utf8_string();
    // Text of only white space is ignored without a message.
    if (RemoveWhiteSpace(text).empty()) return -1;
    const size_t before = model_.Rows().size();
    const CAddressFilterModel::TypedResult typed = model_.AddTyped(text);
    if (typed.row < 0) {
        // A refusal without details fails silently; with details its message is shown.
        if (typed.refusal) ShowMessage(RefusalText(*typed.refusal));
        return -1;
    }
    // When the row count did not grow, the typed address was already listed; its row is only
    // selected below.
    if (model_.Rows().size() > before) {
        AppendAddressItem(typed.row);
        FitAddressColumns();
        OnAddressAdded(typed.row);
    }
    edit_->Clear();
    const long count = addressList_->GetItemCount();
    // Every other row is deselected, so the typed address ends up as the only selection.
    for (long item = 0; item < count; ++item) {
        addressList_->SetItemState(item, item == typed.row ? wxLIST_STATE_SELECTED : 0,
                                   wxLIST_STATE_SELECTED);
    }
    addressList_->EnsureVisible(typed.row);
    addressList_->SetFocus();
    OnAddressSelection();
    return typed.row;
}

std::string CDlgAddressBase::RefusalText(const AddressRefusal& refusal) {
    // A message id of 0 stands for a failed allocation and has no string-table entry.
    if (refusal.messageId == 0) return "Not enough memory to add the address.";
    const std::string format(LoadResString(refusal.messageId));
    // The argument is formatted in only when the text has a %d; the 256-character buffer cuts
    // longer results short.
    if (format.find("%d") == std::string::npos) return format;
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), refusal.messageArg);
    return text;
}

void CDlgAddressBase::ShowMessage(const std::string& text) {
    // A set sink takes every message, and no box is shown.
    if (messageSink_) {
        messageSink_(text);
        return;
    }
    // The box is parented to the page window's parent, or has none when the page has no window.
    wxMessageBox(wxString::FromUTF8(text), "vexa", wxOK | wxICON_INFORMATION,
                 GetWindow() ? GetWindow()->GetParent() : nullptr);
}

void CDlgAddressBase::Broadcast(uint32_t hint) {
    // Without an application context no view is told.
    if (CAddressAppContext* context = Context()) {
        context->UpdateAllDocumentViews(nullptr, hint, nullptr);
    }
}
