#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "addressdb/gui/dlg_address_base.h"

class FileByteStream;
class wxChoice;
class wxRadioButton;
class wxStaticText;

// An address filter page: besides the address list, the destination and
// source lists with their modes (Off, Incl, Excl) and link (AND, OR) that
// make one address filter of the page's family for the filter bit the
// settings dialog was opened for, and the group of the selected addresses.
// OK or Apply writes the lists into the page directory and the filter bit's
// state into the address infos and the page key's mask.
class CDlgAddressFilter : public CDlgAddressBase {
  public:
    static constexpr int kGroupLabelId = 1218;
    static constexpr int kGroupComboId = 1217;
    static constexpr int kSourceLabelId = 1022;
    static constexpr int kSourceOffId = 1023;
    static constexpr int kSourceInclId = 1024;
    static constexpr int kSourceExclId = 1025;
    static constexpr int kSourceListId = 1026;
    static constexpr int kAndId = 1036;
    static constexpr int kOrId = 1038;
    static constexpr int kDestLabelId = 1017;
    static constexpr int kDestOffId = 1018;
    static constexpr int kDestInclId = 1019;
    static constexpr int kDestExclId = 1020;
    static constexpr int kDestListId = 1021;
    static constexpr int kToDestId = 1027;
    static constexpr int kFromDestId = 1028;
    static constexpr int kToSourceId = 1029;
    static constexpr int kFromSourceId = 1030;
    static constexpr int kToBothId = 1040;
    static constexpr int kFromBothId = 1042;
    static constexpr const char* kImportFilter = "Address Import files (*.txt;*.csv)|*.txt;*.csv";
    static constexpr const char* kNoGroup = "<no_group>";

    explicit CDlgAddressFilter(const AddressPageDef& def);

    bool SupportsApply() const override { return true; }
    bool SupportsSaveLoad() const override { return true; }
    std::string GetImportFilter() const override { return kImportFilter; }

    void OnInitPage() override;
    void OnActivatePage() override { RefillGroupCombo(); }
    // Reads the controls; the page never refuses.
    bool Validate(bool ok) override;
    bool ApplyChanges() override;
    void SaveToDir(omDir& dir, int flags) override;
    void LoadFromDir(const omDir& dir, int flags) override;
    void ResetSettings() override;
    // Empties both lists: modes Off, link OR.
    void OnResetAll(int flags) override { ClearLists(); }
    // Imports an address text file ("txt" or "csv"); other files are left to
    // the framework.
    bool ImportFile(const std::filesystem::path& path, FileByteStream& file) override;

    void ClearLists();
    void RefillGroupCombo();

    // The list buttons, on the current selections.
    void MoveToDest();
    void MoveToSource();
    void MoveToBoth();
    void RemoveFromDest();
    void RemoveFromSource();
    void RemoveFromBoth();
    // The group combo's choice for the selected addresses (0: no group).
    void ChooseGroup(int item);

    wxListCtrl* GetDestList() const { return destList_; }
    wxListCtrl* GetSourceList() const { return sourceList_; }
    wxChoice* GetGroupCombo() const { return groupCombo_; }
    wxRadioButton* GetModeRadio(bool destination, int mode) const;
    wxRadioButton* GetLinkRadio(int link) const { return link == 0 ? and_ : or_; }

  protected:
    void LayoutPage(wxPanel& panel, wxBoxSizer* addressPart) override;
    bool DestroyWindow() override;
    void OnAddressSelection() override;
    void OnUserNameChanged(int row) override;

  private:
    // The radios into the model, and back.
    void ReadControls();
    void ShowModes();
    void FillFilterLists();
    void FillFilterList(wxListCtrl* list, const std::vector<AddressRow>& rows);
    // The destination and source lists' column of raw addresses.
    static constexpr int kFilterRawColumn = 1;
    wxBoxSizer* MakeSide(wxPanel& panel, bool destination);

    wxListCtrl* destList_ = nullptr;
    wxListCtrl* sourceList_ = nullptr;
    wxChoice* groupCombo_ = nullptr;
    wxStaticText* groupLabel_ = nullptr;
    wxStaticText* sourceLabel_ = nullptr;
    wxRadioButton* destModes_[3] = {};
    wxRadioButton* sourceModes_[3] = {};
    wxRadioButton* and_ = nullptr;
    wxRadioButton* or_ = nullptr;
    std::vector<wxWindow*> destinationOnly_;
    std::vector<CAddrGroupInfo*> comboGroups_;
};

// The seven family pages.
class CDlgMacAddressFilter : public CDlgAddressFilter {
  public:
    CDlgMacAddressFilter();
};
class CDlgIp4AddressFilter : public CDlgAddressFilter {
  public:
    CDlgIp4AddressFilter();
};
class CDlgIp6AddressFilter : public CDlgAddressFilter {
  public:
    CDlgIp6AddressFilter();
};
class CDlgOsiSysIdFilter : public CDlgAddressFilter {
  public:
    CDlgOsiSysIdFilter();
};
class CDlgNovellAddressFilter : public CDlgAddressFilter {
  public:
    CDlgNovellAddressFilter();
};
class CDlgNetBIOSAddressFilter : public CDlgAddressFilter {
  public:
    CDlgNetBIOSAddressFilter();
};
class CDlgVLanIdFilter : public CDlgAddressFilter {
  public:
    CDlgVLanIdFilter();
};

// The address groups page: edits the group entries; defines no filter.
class CDlgAddressGroups : public CDlgAddressBase {
  public:
    CDlgAddressGroups();
};

// New objects of the eight address pages, in registration order.
std::vector<std::unique_ptr<omSettingsPage>> NewAddressPages();
