#pragma once

#include <string>
#include <vector>

#include "foundation/ui/gui/context_help_dlg.h"

class wxHyperlinkCtrl;

// The about box: the product (a link to its page), the version and build
// date, the legal notice, the maker's page and the support address, and what
// the program runs on: the kernel and the libraries.
class CAboutDlg : public omContextHelpDialog {
  public:
    static constexpr int kTemplateId = 100;
    static constexpr int kMakerLinkId = 1000;
    static constexpr int kProductLinkId = 1001;
    static constexpr int kLegalId = 1002;
    static constexpr int kVersionId = 1003;
    static constexpr int kMailLinkId = 1211;
    static constexpr int kSystemId = 1212;

    explicit CAboutDlg(wxWindow* parent);

    // The texts shown: the version line, and the system and library lines.
    const std::string& GetVersionText() const { return version_; }
    const std::vector<std::string>& GetSystemLines() const { return systemLines_; }
    wxHyperlinkCtrl* GetLink(int id) const;

  private:
    std::string version_;
    std::vector<std::string> systemLines_;
};

// The libraries of the windows: the toolkit and its GUI library.
std::vector<std::string> GuiLibraryVersions();
