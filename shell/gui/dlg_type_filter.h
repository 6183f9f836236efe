#pragma once

#include <cstdint>
#include <string>

#include "decode/protocol_type_filter.h"
#include "foundation/ui/gui/settings_page_wx.h"

class wxButton;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxListCtrl;
class wxListEvent;

// The "typeflt" page: for the filter bit the dialog was opened for, which
// protocols pass. It lists every protocol the decode libraries know with a
// check box; OK or Apply sets or clears the bit in every descriptor of each
// protocol whose box changed. The colour buttons edit the text and background
// colour of the selected protocols, which are global ("pcol" in the
// application's settings tree).
class CDlgTypeFilter : public omSettingsWxPage {
  public:
    static constexpr int kTemplateId = 138;
    static constexpr const char* kKey = "typeflt";
    static constexpr int kCheckAllId = 1046;
    static constexpr int kUncheckAllId = 1047;
    static constexpr int kProtocolsSeparatorId = 1035;
    static constexpr int kListId = 1044;
    static constexpr int kTextColorId = 1048;
    static constexpr int kBackColorId = 1050;
    // View hint: a protocol's text colour changed.
    static constexpr uint32_t kHintProtocolColor = 5;

    CDlgTypeFilter();

    std::string GetKey() const override { return kKey; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    int GetLargeBitmap() const override { return 194; }
    int GetSmallBitmap() const override { return 203; }
    bool SupportsApply() const override { return true; }
    bool SupportsSaveLoad() const override { return true; }

    void OnInitPage() override;
    // Stores the protocol colours into the application's settings tree.
    bool Validate(bool ok) override;
    // Sets or clears the page's filter bit per protocol.
    bool ApplyChanges() override;
    void SaveToDir(omDir& dir, int flags) override;
    void LoadFromDir(const omDir& dir, int flags) override;
    void ResetSettings() override { SettingsDir().Reset(); }
    // Every box set: the page's "clear".
    void OnResetAll(int flags) override { CheckAll(true); }

    void CheckAll(bool checked);
    wxListCtrl* GetList() const { return list_; }
    wxColourPickerCtrl* GetTextColorButton() const { return textColor_; }
    wxColourPickerCtrl* GetBackColorButton() const { return backColor_; }
    const CProtocolTypeFilter& Model() const { return model_; }

    // What the colour buttons send when a new colour is picked.
    void SetSelectedTextColor(omColor color);
    void SetSelectedBackColor(omColor color);

  protected:
    void CreateControls(wxPanel& panel) override;
    bool DestroyWindow() override;

  private:
    void FillProtocolList();
    // The boxes of the list into the model.
    void ReadControls();
    void ShowChecks();
    void RefreshColorButtons();
    void OnTextColor(wxColourPickerEvent& event);
    void OnBackColor(wxColourPickerEvent& event);

    CProtocolTypeFilter model_;
    wxListCtrl* list_ = nullptr;
    wxButton* checkAll_ = nullptr;
    wxButton* uncheckAll_ = nullptr;
    wxColourPickerCtrl* textColor_ = nullptr;
    wxColourPickerCtrl* backColor_ = nullptr;
};
