#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "addressdb/address_filter_page_model.h"
#include "foundation/ui/gui/settings_page_wx.h"

class CAddressAppContext;
class wxBoxSizer;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

// The address list page base: a colour button, an edit for typed addresses
// with its "+" button, and the list of every address of the page's family
// with a check box (ticked: persistent), the user name editable in place.
// The filter pages add the destination and source lists; the groups page
// adds nothing.
class CDlgAddressBase : public omSettingsWxPage {
  public:
    // Sent to the page when a colour was picked (the message's wParam).
    static constexpr int kMsgColorChosen = 3234;

    explicit CDlgAddressBase(const AddressPageDef& def);

    std::string GetKey() const override { return def_.key; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    std::string GetGroupName() const override;
    int GetHelpId() const override { return def_.helpId; }

    void OnInitPage() override;

    const AddressPageDef& Def() const { return def_; }
    CAddressFilterModel& Model() { return model_; }
    wxListCtrl* GetAddressList() const { return addressList_; }
    wxTextCtrl* GetAddressEdit() const { return edit_; }

    // The "+" button: adds the edit's address (white space removed); the
    // row, or -1 when the text was refused (its message shown).
    int AddTypedAddress();
    // A colour picked for the selected addresses.
    void SetSelectedColor(uint32_t color);
    // The user name of an address row edited in place.
    void RenameAddress(int row, const std::string& name);

    // Where messages go; a message box by default (tests record them).
    using MessageSink = std::function<void(const std::string& text)>;
    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }

    // The message text of a refused address.
    static std::string RefusalText(const AddressRefusal& refusal);

  protected:
    void CreateControls(wxPanel& panel) override;
    bool DestroyWindow() override;
    // The filter pages place the address part beside their lists.
    virtual void LayoutPage(wxPanel& panel, wxBoxSizer* addressPart);
    // The selection of the address list changed.
    virtual void OnAddressSelection();
    // A user name changed: the filter pages show it in their lists too.
    virtual void OnUserNameChanged(int row) {}
    // A row was added to the address list.
    virtual void OnAddressAdded(int row) {}

    void FillAddressList();
    // Fits the list's columns to the addresses it shows.
    void FitAddressColumns();
    void AppendAddressItem(int row);
    static std::vector<int> SelectedItems(const wxListCtrl* list);
    // The width of a column of address names in `list`'s font.
    static int NameColumnWidth(wxListCtrl& list);
    // The height of a report list that shows its headings and `rows` rows.
    static int ListHeightForRows(wxListCtrl& list, int rows);
    // The width of a column of raw addresses of up to eight bytes.
    static int RawColumnWidth(wxListCtrl& list);
    // The address list's column of raw addresses on a filter page.
    static constexpr int kRawColumn = 2;
    void ShowMessage(const std::string& text);
    void Broadcast(uint32_t hint);
    static CAddressAppContext* Context();

    CAddressFilterModel model_;
    wxListCtrl* addressList_ = nullptr;
    wxTextCtrl* edit_ = nullptr;
    wxButton* addButton_ = nullptr;
    // Shows the selection's common colour and opens the colour popup.
    wxButton* colorButton_ = nullptr;
    uint32_t shownColor_ = 0;
    // Set while the page fills its lists: check-box events are its own.
    bool filling_ = false;

  private:
    void OnItemChecked(wxListEvent& event, bool checked);
    void OnColorButton();
    void ShowColor(std::optional<uint32_t> color);

    const AddressPageDef& def_;
    MessageSink messageSink_;
};
