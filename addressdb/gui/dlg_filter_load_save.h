#pragma once

#include <string>

#include "foundation/ui/gui/settings_page_wx.h"
#include "foundation/ui/named_settings_sets.h"

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

// The "fltio" page: named filter sets, snapshots of every page the settings
// dialog shows, kept in "fls" of the application's settings tree and made,
// overwritten, renamed, deleted and loaded with one click; export, import
// and reset of the shown pages; and whether protocol groups and colours
// travel with these operations.
class CDlgFilterLoadSave : public omSettingsWxPage {
  public:
    static constexpr int kTemplateId = 155;
    static constexpr const char* kKey = "fltio";
    static constexpr const char* kStoreName = "fls";
    static constexpr int kExportId = 1062;
    static constexpr int kImportId = 1063;
    static constexpr int kResetAllId = 1065;
    static constexpr int kCreateId = 1053;
    static constexpr int kLoadId = 1057;
    static constexpr int kOverwriteId = 1068;
    static constexpr int kDeleteId = 1060;
    static constexpr int kQuickLoadLabelId = 1051;
    static constexpr int kStatusId = 1091;
    static constexpr int kListId = 1052;
    static constexpr int kIncludeGroupsId = 1054;
    static constexpr int kIncludeColorsId = 1055;

    CDlgFilterLoadSave();

    std::string GetKey() const override { return kKey; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;

    void OnInitPage() override;
    // Stores the two check boxes in "fls".
    bool Validate(bool ok) override;

    void CreateEntry();
    void OverwriteEntry();
    void DeleteEntry();
    // False when the set keeps its name.
    bool RenameEntry(long row, const std::string& newName);
    void LoadEntry(long row);
    bool ExportPages();
    bool ImportPages();
    void ResetAllPages();

    wxListCtrl* GetList() const { return list_; }
    wxStaticText* GetStatus() const { return status_; }
    wxCheckBox* GetIncludeGroups() const { return includeGroups_; }
    wxCheckBox* GetIncludeColors() const { return includeColors_; }
    wxButton* GetLoadButton() const { return load_; }
    // The flags of the check boxes.
    int InclusionFlags() const;

  protected:
    void CreateControls(wxPanel& panel) override;
    bool DestroyWindow() override;

  private:
    omNamedSettingsSets Sets() const;
    long SelectedRow() const;
    std::string RowName(long row) const;
    void ShowStatus(const std::string& message, const std::string& name = {});
    void UpdateButtons();
    void OnEndLabelEdit(wxListEvent& event);

    wxListCtrl* list_ = nullptr;
    wxStaticText* status_ = nullptr;
    wxCheckBox* includeGroups_ = nullptr;
    wxCheckBox* includeColors_ = nullptr;
    wxButton* load_ = nullptr;
    wxButton* overwrite_ = nullptr;
    wxButton* delete_ = nullptr;
};
