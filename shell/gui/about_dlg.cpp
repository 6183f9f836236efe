/*
 * Builds the about box in code with wxWidgets. The constructor first computes the version text and
 * the system lines and keeps them in members for the getters. It then creates one control per
 * item, stacks them in a vertical sizer above an OK button and sets up the keyboard handling.
 * GuiLibraryVersions adds the toolkit lines after the system line and the headless-library lines.
 * GetLink finds a link control by its id once construction is done.
 */
#include "shell/gui/about_dlg.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/platinfo.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "shell/app_registry.h"
#include "shell/build_info.h"

namespace {

// Reads the view's bytes as UTF-8 with an explicit length, so the view need not end in a null
// character.
wxString Text(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

std::vector<std::string> GuiLibraryVersions() {
    std::vector<std::string> lines;
    // The wxWidgets version string always comes first.
    lines.push_back(wxGetLibraryVersionInfo().GetVersionString().utf8_string());
    const wxPlatformInfo& platform = wxPlatformInfo::Get();
    // A toolkit line is added only when the major version is above zero: port "X", major 3, minor
    // 24 gives "X 3.24".
    if (platform.GetToolkitMajorVersion() > 0) {
        lines.push_back(wxString::Format("%s %d.%d", platform.GetPortIdShortName(),
                                         platform.GetToolkitMajorVersion(),
                                         platform.GetToolkitMinorVersion())
                            .utf8_string());
    }
    return lines;
}

CAboutDlg::CAboutDlg(wxWindow* parent)
    : omContextHelpDialog(kTemplateId, parent, "About " + Text(kApplicationTitle)) {
    const CBuildInfo& build = GetBuildInfo();
    version_ = FormatAboutVersion(build.major, build.minor, build.buildDate);
    systemLines_.push_back("System: " + RunningSystemText());
    for (const std::string& line : HeadlessLibraryVersions()) systemLines_.push_back(line);
    for (const std::string& line : GuiLibraryVersions()) systemLines_.push_back(line);

    auto* product =
        new wxHyperlinkCtrl(this, kProductLinkId, Text(kProductName), Text(kProductWebPage));
    product->SetFont(product->GetFont().Bold().Scaled(1.3f));
    auto* version = new wxStaticText(this, kVersionId, version_);
    auto* legal = new wxStaticText(this, kLegalId, Text(kLegalNotice));
    std::string systemText;
    // Joins the lines with newlines and no trailing newline: lines "a" and "b" give "a\nb".
    for (const std::string& line : systemLines_)
        systemText += (systemText.empty() ? "" : "\n") + line;
    auto* system = new wxStaticText(this, kSystemId, wxString::FromUTF8(systemText));
    auto* maker = new wxHyperlinkCtrl(this, kMakerLinkId, Text(kMakerWebPage), Text(kMakerWebPage));
    auto* mail = new wxHyperlinkCtrl(this, kMailLinkId, "E-Mail: " + Text(kSupportMailAddress),
                                     wxString::FromUTF8(SupportMailLink(build.major, build.minor)));

    auto* all = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{product, version, legal, system, maker, mail}) {
        // Each item gets a 10-pixel margin on the left, right and top. Only OK gets one on all
        // sides, so its bottom margin closes the box.
        all->Add(w, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    }
    auto* ok = new wxButton(this, wxID_OK, "OK");
    all->Add(ok, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(all);
    // Enter and Escape close the box: OK is the default button and holds the
    // focus, so that a link opens only when the user clicks it or tabs to it.
    SetAffirmativeId(wxID_OK);
    SetEscapeId(wxID_OK);
    ok->SetDefault();
    Bind(wxEVT_INIT_DIALOG, [ok](wxInitDialogEvent& event) {
        // Skip lets the dialog's own init handling run as well; the focus is then moved to OK.
        event.Skip();
        ok->SetFocus();
    });
    CentreOnParent();
}

wxHyperlinkCtrl* CAboutDlg::GetLink(int id) const {
    // Null when no child has this id or the child is not a hyperlink; kVersionId finds a static
    // text and so gives null.
    return dynamic_cast<wxHyperlinkCtrl*>(FindWindow(id));
}
