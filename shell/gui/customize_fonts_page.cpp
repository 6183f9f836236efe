/*
 * Builds the Fonts page of the customize dialog: one titled group per view, each with a face box,
 * most with an editable size box, two with a "Use System Font" box. CreateControls makes the
 * controls once per page window. OnActivate fills them from the stored settings only on its first
 * run after that, guarded by loaded_, which OnDestroyWindow clears. GetEditedFonts reads the
 * controls back into a CFontSettings. ApplyChanges checks the sizes with FindBadFontSize and
 * either reports the first bad one and focuses its box or hands the settings to ApplyFontSettings.
 */
#include "shell/gui/customize_fonts_page.h"

#include <wx/checkbox.h>
#include <wx/fontenum.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <charconv>

#include "shell/customize_frame.h"
#include "shell/font_settings.h"

namespace {

// Two lists are cached in function statics, one for all faces and one for fixed-pitch faces, and
// each is enumerated on the first call that finds it empty. A system that reports no faces leaves
// the list empty, so it is enumerated again on every later call.
const wxArrayString& FontNames(bool fixedOnly) {
    static wxArrayString all;
    static wxArrayString fixed;
    wxArrayString& names = fixedOnly ? fixed : all;
    if (names.empty()) {
        for (const wxString& face :
             wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, fixedOnly)) {
            // Names beginning with "@" are the vertical forms of fonts and are never offered.
            if (!face.StartsWith("@")) names.push_back(face);
        }
        names.Sort();
    }
    return names;
}

// Gives the point sizes offered in every size box, built on first use. The boxes are editable, so
// any other typed value is still read by ParsePoints.
const wxArrayString& SizeChoices() {
    static wxArrayString sizes;
    if (sizes.empty()) {
        for (int points : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48}) {
            sizes.push_back(wxString::Format("%d", points));
        }
    }
    return sizes;
}

// Trims the text and accepts it only if std::from_chars reads all of it; otherwise returns 0. For
// example, " 12 " gives 12, "12pt" gives 0 (parsing stops at 'p'), "" gives 0, and a number too
// large for int gives 0 (result_out_of_range). A sign such as "-3" parses, and FindBadFontSize has
// to reject it.
int ParsePoints(const wxComboBox* box) {
    const std::string text = box->GetValue().Strip(wxString::both).utf8_string();
    int points = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), points);
    return ec == std::errc() && end == text.data() + text.size() ? points : 0;
}

wxComboBox* SizeBox(wxWindow* parent, wxWindowID id) {
    return new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(70, -1),
                          SizeChoices());
}

}  // namespace

CDisplayFontComboBox::CDisplayFontComboBox(wxWindow* parent, wxWindowID id)
    : CDisplayFontComboBox(parent, id, false) {}

// The read-only style lets the user choose only listed names. wxCB_SORT keeps later appended names
// in sorted order as well.
CDisplayFontComboBox::CDisplayFontComboBox(wxWindow* parent, wxWindowID id, bool fixedOnly)
    : wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                 FontNames(fixedOnly), wxCB_READONLY | wxCB_SORT) {}

void CDisplayFontComboBox::SelectFace(const std::string& face) {
    // An empty face clears the selection, which GetFace turns back into an empty string.
    if (face.empty()) {
        SetSelection(wxNOT_FOUND);
        return;
    }
    const wxString name = wxString::FromUTF8(face);
    int index = FindString(name);
    // With wxCB_SORT, Append inserts in sorted place and returns that index, so the returned index
    // is used rather than the last position.
    if (index == wxNOT_FOUND) index = Append(name);
    SetSelection(index);
}

std::string CDisplayFontComboBox::GetFace() const {
    const int index = GetSelection();
    return index == wxNOT_FOUND ? std::string() : GetString(index).utf8_string();
}

CFixedFontComboBox::CFixedFontComboBox(wxWindow* parent, wxWindowID id)
    : CDisplayFontComboBox(parent, id, true) {}

CCustomizeFontsPage::CCustomizeFontsPage(IF_CustomizeFrame& frame)
    : COXCustomizePage(kPageId), frame_(frame) {}

// The group lambda adds a titled box to the page's column with a 6 px gap below it. The row lambda
// puts the face box (which takes the spare width), then an optional size box and an optional
// checkbox, on one line. Each group's controls are children of its static box.
void CCustomizeFontsPage::CreateControls(wxPanel& panel) {
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto group = [&](const char* title) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, &panel, title);
        all->Add(box, 0, wxEXPAND | wxBOTTOM, 6);
        return box;
    };
    auto row = [&](wxStaticBoxSizer* box, wxWindow* face, wxWindow* size, wxWindow* system) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(face, 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, 6);
        if (size) line->Add(size, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 6);
        if (system) line->Add(system, 0, wxALIGN_CENTER_VERTICAL);
        box->Add(line, 0, wxEXPAND | wxALL, 4);
    };

    wxStaticBoxSizer* list = group("Packet List View Font");
    listFont_ = new CDisplayFontComboBox(list->GetStaticBox(), kListFontId);
    listSize_ = SizeBox(list->GetStaticBox(), kListSizeId);
    listSystem_ = new wxCheckBox(list->GetStaticBox(), kListSystemId, "Use System Font");
    row(list, listFont_, listSize_, listSystem_);

    wxStaticBoxSizer* dump = group("Decode View Font");
    dumpFont_ = new CDisplayFontComboBox(dump->GetStaticBox(), kDumpFontId);
    dumpSize_ = SizeBox(dump->GetStaticBox(), kDumpSizeId);
    row(dump, dumpFont_, dumpSize_, nullptr);

    // The hex group has no size box and no system box, so GetEditedFonts never sets a hex size.
    wxStaticBoxSizer* hex = group("Decode/Hex View Fixed Font");
    hexFont_ = new CFixedFontComboBox(hex->GetStaticBox(), kHexFontId);
    row(hex, hexFont_, nullptr, nullptr);

    wxStaticBoxSizer* stats = group("Statistics View Font");
    statsFont_ = new CDisplayFontComboBox(stats->GetStaticBox(), kStatsFontId);
    statsSize_ = SizeBox(stats->GetStaticBox(), kStatsSizeId);
    statsSystem_ = new wxCheckBox(stats->GetStaticBox(), kStatsSystemId, "Use System Font");
    row(stats, statsFont_, statsSize_, statsSystem_);

    panel.SetSizer(all);
    // Toggling a system box enables or disables that group's face and size boxes at once.
    listSystem_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnabling(); });
    statsSystem_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnabling(); });
}

void CCustomizeFontsPage::OnActivate() {
    // OnActivate runs each time the page is shown. It fills the controls only once per window, so
    // edits survive switching to other pages and back.
    if (loaded_) return;
    // Faces this system lacks show as the fonts drawn in their place.
    const CFontSettings fonts = CFontSettings::Load(frame_.GetSettingsKey()).Installed();
    listFont_->SelectFace(fonts.listFace);
    dumpFont_->SelectFace(fonts.dumpFace);
    hexFont_->SelectFace(fonts.hexFace);
    statsFont_->SelectFace(fonts.statsFace);
    listSize_->SetValue(wxString::Format("%d", fonts.listSize));
    dumpSize_->SetValue(wxString::Format("%d", fonts.dumpSize));
    statsSize_->SetValue(wxString::Format("%d", fonts.statsSize));
    listSystem_->SetValue(fonts.listSystemFont);
    statsSystem_->SetValue(fonts.statsSystemFont);
    // SetValue on a checkbox sends no wxEVT_CHECKBOX event, so the enabling is updated here by
    // hand.
    UpdateEnabling();
    loaded_ = true;
}

// A checked system box greys out that view's face and size. The decode and hex groups have no such
// box and stay enabled.
void CCustomizeFontsPage::UpdateEnabling() {
    listFont_->Enable(!listSystem_->GetValue());
    listSize_->Enable(!listSystem_->GetValue());
    statsFont_->Enable(!statsSystem_->GetValue());
    statsSize_->Enable(!statsSystem_->GetValue());
}

CFontSettings CCustomizeFontsPage::GetEditedFonts() const {
    // Starts from a default CFontSettings. Any field the page has no control for keeps its default
    // value.
    CFontSettings fonts;
    fonts.listFace = listFont_->GetFace();
    fonts.listSize = ParsePoints(listSize_);
    fonts.listSystemFont = listSystem_->GetValue();
    fonts.dumpFace = dumpFont_->GetFace();
    fonts.dumpSize = ParsePoints(dumpSize_);
    fonts.hexFace = hexFont_->GetFace();
    fonts.statsFace = statsFont_->GetFace();
    fonts.statsSize = ParsePoints(statsSize_);
    fonts.statsSystemFont = statsSystem_->GetValue();
    return fonts;
}

bool CCustomizeFontsPage::ApplyChanges() {
    // A page never shown has nothing to apply and does not block closing.
    if (!loaded_) return true;
    const CFontSettings fonts = GetEditedFonts();
    const FontSizeField bad = FindBadFontSize(fonts);
    if (bad != FontSizeField::None) {
        // The reported field chooses the box to focus. Any value other than List or Dump maps to
        // the statistics size.
        wxComboBox* box = bad == FontSizeField::List   ? listSize_
                          : bad == FontSizeField::Dump ? dumpSize_
                                                       : statsSize_;
        const std::string message = "Please enter an integer between " +
                                    std::to_string(kMinFontPoints) + " and " +
                                    std::to_string(kMaxFontPoints) + ".";
        // A message sink set through SetMessageSink takes the refusal instead of a modal box.
        if (messageSink_) {
            messageSink_(message);
        } else {
            wxMessageBox(wxString::FromUTF8(message), "Fonts", wxOK | wxICON_EXCLAMATION,
                         GetWindow());
        }
        box->SetFocus();
        // Returning false makes OnCloseManager refuse an OK close, so the dialog stays on this
        // page.
        return false;
    }
    return ApplyFontSettings(frame_.GetSettingsKey(), fonts, frame_.GetFontTarget());
}
