#pragma once

#include "foundation/ui/gui/settings_page_wx.h"

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

// The "wlog" page of the web logger: file prefix, root directory, log type,
// directory structure, file-name format, host name and compression. The web
// logger writes no log, so nothing of the controls is stored or read.
class CDlgWebLogSettings : public omSettingsWxPage {
  public:
    static constexpr int kTemplateId = 251;
    static constexpr int kPrefixId = 1171;
    static constexpr int kRootId = 1175;
    static constexpr int kBrowseId = 1177;
    static constexpr int kLogTypeId = 1181;
    static constexpr int kDirStructureId = 1185;
    static constexpr int kFileNameFormatId = 1187;
    static constexpr int kHostNameId = 1188;
    static constexpr int kCompressId = 1189;
    static constexpr const char* kKey = "wlog";

    CDlgWebLogSettings() : omSettingsWxPage(kTemplateId) {}

    std::string GetKey() const override { return kKey; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    bool SupportsApply() const override { return true; }
    bool SupportsSaveLoad() const override { return true; }

    bool ApplyChanges() override { return true; }
    // Makes sure the application's "wlog" section exists.
    void ResetSettings() override;

    wxTextCtrl* Prefix() const { return prefix_; }
    wxTextCtrl* Root() const { return root_; }

  protected:
    void CreateControls(wxPanel& panel) override;

  private:
    wxTextCtrl* prefix_ = nullptr;
    wxTextCtrl* root_ = nullptr;
};
