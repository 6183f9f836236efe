#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "decode/protocol_type_filter.h"
#include "foundation/ui/gui/settings_page_wx.h"

class CProtocolTypeListCtrl;
class CProtocolTypeTreeCtrl;
class omCheckTreeItem;
struct omCheckTreeNotify;
class wxButton;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxListCtrl;
class wxListEvent;

// What the page knows of one protocol beside its row: the row, and the
// items of the group tree that stand for it (kept in step with its box).
struct CProtocolListUserData {
    int row = -1;
    std::vector<omCheckTreeItem*> items;
};

// The "typeflt" page: for the filter bit the dialog was opened for, which
// protocols pass. It lists every protocol the decode libraries know with a
// check box; OK or Apply sets or clears the bit in every descriptor of each
// protocol whose box changed. Beside the list, the protocol groups: a check
// tree of user-made groups into which protocols are dragged, whose boxes
// check or uncheck all their protocols at once. The colour buttons edit the
// text and background colour of the selected protocols. Groups and colours
// are global ("pgrp" and "pcol" in the application's settings tree).
class CDlgTypeFilter : public omSettingsWxPage {
  public:
    static constexpr int kTemplateId = 138;
    static constexpr const char* kKey = "typeflt";
    static constexpr int kCheckAllId = 1046;
    static constexpr int kUncheckAllId = 1047;
    static constexpr int kProtocolsSeparatorId = 1035;
    static constexpr int kGroupsSeparatorId = 1039;
    static constexpr int kTreeId = 1041;
    static constexpr int kListId = 1044;
    static constexpr int kTextColorId = 1048;
    static constexpr int kBackColorId = 1050;

    CDlgTypeFilter();

    std::string GetKey() const override { return kKey; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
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
    wxListCtrl* GetList() const;
    CProtocolTypeListCtrl* GetProtocolList() const { return list_; }
    CProtocolTypeTreeCtrl* GetTree() const { return tree_; }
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
    // The boxes of the list, and the tree items of every protocol, from the
    // model.
    void ShowChecks();
    // The groups from a stored tree, or the two starting groups when none.
    void LoadGroups(const omDir* groups);
    // The groups and colours into the application's settings tree.
    void StoreGlobals();
    // A row's box changed (in the list or through a tree item): the model
    // and the protocol's other tree items follow.
    void SetRowChecked(int row, bool checked);
    void SyncTreeItems(const CProtocolListUserData& data, bool checked);
    void OnListCheck(wxListEvent& event);
    static void OnTreeNotify(void* owner, omCheckTreeNotify& notify);
    void RefreshColorButtons();
    void OnTextColor(wxColourPickerEvent& event);
    void OnBackColor(wxColourPickerEvent& event);

    CProtocolTypeFilter model_;
    // Protocol name to what the page knows of it; rebuilt by FillProtocolList.
    std::map<std::string, CProtocolListUserData> nameMap_;
    CProtocolTypeListCtrl* list_ = nullptr;
    CProtocolTypeTreeCtrl* tree_ = nullptr;
    wxButton* checkAll_ = nullptr;
    wxButton* uncheckAll_ = nullptr;
    wxColourPickerCtrl* textColor_ = nullptr;
    wxColourPickerCtrl* backColor_ = nullptr;
};
