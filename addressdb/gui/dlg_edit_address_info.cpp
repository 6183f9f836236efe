/*
 * Provides the dialog that edits one address info's user name and colour. It shows the system name
 * and raw text read-only, and includes a button that draws the chosen colour as a swatch and opens
 * the colour popup. The constructor copies the info's values into member strings and the colour,
 * builds the controls, then fills them through TransferDataToWindow. TransferDataFromWindow reads
 * back only the colour and the user name. Apply, which the caller runs after OK, writes the
 * members into the info. FitBoxesToAddress widens the boxes at construction and again when the
 * dialog is first shown.
 */
#include "addressdb/gui/dlg_edit_address_info.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string_view>

#include "addressdb/address_import.h"
#include "addressdb/address_info.h"
#include "foundation/ui/gui/address_text_width.h"
#include "foundation/ui/gui/colorref_wx.h"
#include "foundation/ui/gui/colour_popup.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

constexpr int kSwatchSize = 14;
// The text boxes never get narrower than this, even when the address text is short.
constexpr int kNameWidth = 260;  // the narrowest the text boxes get
// Room the labels, margins and window frame take beside the text boxes.
constexpr int kRoomBesideText = 160;

wxString Utf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

CAddrColorButton::CAddrColorButton(wxWindow* parent, int id) : wxButton(parent, id, wxString()) {
    Bind(wxEVT_BUTTON, &CAddrColorButton::OnClick, this);
    ShowColor();
}

void CAddrColorButton::SetColor(uint32_t color) {
    color_ = color;
    ShowColor();
}

void CAddrColorButton::ShowColor() {
    // The automatic colour shows as an empty square named "Default".
    wxBitmap swatch(kSwatchSize, kSwatchSize);
    {
        // The DC lives in its own scope so the bitmap is released from it before SetBitmap uses
        // it.
        wxMemoryDC dc(swatch);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        // Colour 0 draws an empty, outlined square and adds the "Default" label. Any other colour
        // fills the square and drops the label.
        dc.SetBrush(color_ ? wxBrush(ColourFromColorref(color_)) : *wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, kSwatchSize, kSwatchSize);
    }
    SetBitmap(swatch);
    SetLabel(color_ ? wxString() : Utf8(LoadResString(kStrDefaultColour)));
}

void CAddrColorButton::OnClick(wxCommandEvent&) {
    // The popup is placed against the button's rectangle in screen coordinates. The chosen colour
    // is shown at once through SetColor.
    const wxRect screen(ClientToScreen(wxPoint(0, 0)), GetSize());
    ShowColourPopup(this, screen, color_, 0, [this](COLORREF chosen) { SetColor(chosen); });
}

CDlgEditAddressInfo::CDlgEditAddressInfo(wxWindow* parent, CAddrInfo* info)
    : wxDialog(parent, wxID_ANY, "Edit Address Information"), info_(info) {
    // With a null info the members stay empty and colour 0, and Apply later does nothing.
    if (info_) {
        const CAddrInfo::Names names = info_->GetNames();
        userText_ = names.user.view();
        systemText_ = names.system.view();
        rawText_ = names.raw.view();
        color_ = info_->GetColor();
        // Opened from a label that names two addresses, the title tells which
        // one is edited.
        if (!rawText_.empty()) SetTitle(GetTitle() + " - " + Utf8(rawText_));
    }

    // A flex grid column is as wide as its widest item, so widening the raw box widens the user
    // and system boxes too.
    auto* fields = new wxFlexGridSizer(2, 6, 8);
    fields->AddGrowableCol(1);
    auto addRow = [this, fields](const char* label, wxWindow* control) {
        fields->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(control, 1, wxEXPAND);
    };
    userCtrl_ =
        new wxTextCtrl(this, kUserId, wxString(), wxDefaultPosition, wxSize(kNameWidth, -1));
    systemCtrl_ = new wxTextCtrl(this, kSystemId, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY);
    rawCtrl_ =
        new wxTextCtrl(this, kRawId, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    colorButton_ = new CAddrColorButton(this, kColorId);
    addRow("User:", userCtrl_);
    addRow("System:", systemCtrl_);
    addRow("Raw:", rawCtrl_);
    fields->Add(new wxStaticText(this, wxID_ANY, "Color:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(colorButton_, 0);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* reset = new wxButton(this, kResetId, "Reset");
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
    buttons->Add(reset, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(fields, 0, wxEXPAND | wxALL, 10);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(all);
    FitBoxesToAddress();
    // The toolkit knows the boxes' inner margins for sure only once they are
    // on screen.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) FitBoxesToAddress();
    });
    userCtrl_->SetFocus();
    // Runs last, once every control the transfer writes to exists.
    TransferDataToWindow();
}

void CDlgEditAddressInfo::FitBoxesToAddress() {
    // If the dialog's display cannot be found, the first display's work area is used.
    const int display = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
    const int screenWidth = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display))
                                .GetClientArea()
                                .width;
    // The width fits both the longest IPv6 address and this address's raw text, whichever is
    // wider.
    const int textWidth = std::max(Ipv6TextWidth(*rawCtrl_, rawCtrl_->GetFont()),
                                   rawCtrl_->GetTextExtent(Utf8(rawText_)).x);
    // On a 1920-pixel work area the width is capped at 1760. On a screen too small for that, the
    // width stays at kNameWidth.
    const int width = std::clamp(rawCtrl_->GetSizeFromTextSize(textWidth).x, kNameWidth,
                                 std::max(kNameWidth, screenWidth - kRoomBesideText));
    // An unchanged width returns early, so the show handler does not refit the dialog for nothing.
    if (rawCtrl_->GetMinSize().x == width) return;
    // Only wider: the boxes keep the height of a line.
    rawCtrl_->SetMinSize(wxSize(width, userCtrl_->GetSize().y));
    // Fit grows the dialog around the wider boxes.
    Fit();
}

bool CDlgEditAddressInfo::TransferDataToWindow() {
    colorButton_->SetColor(color_);
    userCtrl_->ChangeValue(Utf8(userText_));
    systemCtrl_->ChangeValue(Utf8(systemText_));
    rawCtrl_->ChangeValue(Utf8(rawText_));
    return true;
}

bool CDlgEditAddressInfo::TransferDataFromWindow() {
    color_ = colorButton_->GetColor();
    // The system and raw boxes are read-only, so only the user name is read back.
    userText_ = userCtrl_->GetValue().utf8_string();
    return true;
}

void CDlgEditAddressInfo::OnReset() {
    if (info_) {
        // This takes back the typed name only; the info itself keeps its names until Apply.
        userText_ = info_->GetUserName().view();
        systemText_ = info_->GetSystemName().view();
    }
    color_ = 0;
    TransferDataToWindow();
}

void CDlgEditAddressInfo::Apply() {
    if (!info_) return;
    // A typed name follows the rules of the names a file gives.
    userText_ = ImportedAddressName(userText_);
    if (!userText_.empty()) {
        info_->SetUserName(userText_);
    } else {
        // A cleared name keeps the info's user name.
        userText_ = info_->GetSystemName().view();
    }
    info_->SetColor(color_);
    // An info left with its system name and colour 0 is not made persistent. This return never
    // turns persistence off.
    if (userText_ == info_->GetSystemName().view() && info_->GetColor() == 0) return;
    info_->SetPersistent(true);
}
