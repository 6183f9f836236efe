#pragma once

#include <wx/button.h>
#include <wx/dialog.h>

#include <cstdint>
#include <string>

class CAddrInfo;
class wxTextCtrl;

// A button that shows a colour and lets the user pick another from the
// colour popup ("Default" is colour 0, the automatic colour).
class CAddrColorButton : public wxButton {
  public:
    CAddrColorButton(wxWindow* parent, int id);

    uint32_t GetColor() const { return color_; }
    void SetColor(uint32_t color);

  private:
    void OnClick(wxCommandEvent& event);
    void ShowColor();

    uint32_t color_ = 0;
};

// "Edit Address Information" (dialog 161): the user name, the system name
// and raw text (shown, never written back) and the colour of one address.
// OK stores the values into the info (Apply); Reset takes back the typed
// name and the colour.
class CDlgEditAddressInfo : public wxDialog {
  public:
    static constexpr int kUserId = 1058;
    static constexpr int kSystemId = 1059;
    static constexpr int kRawId = 1061;
    static constexpr int kColorId = 1045;
    static constexpr int kResetId = 1056;

    // Initialised from the info (may be null: the dialog then edits nothing).
    CDlgEditAddressInfo(wxWindow* parent, CAddrInfo* info);

    // Stores the members into the info: a non-blank user name replaces the
    // info's, the colour is set, and the info becomes persistent unless it
    // is left with the system name and the automatic colour.
    void Apply();
    // Command 1056: the info's current names again and the automatic colour.
    void OnReset();

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    wxTextCtrl* UserCtrl() const { return userCtrl_; }
    wxTextCtrl* SystemCtrl() const { return systemCtrl_; }
    wxTextCtrl* RawCtrl() const { return rawCtrl_; }
    CAddrColorButton* ColorButton() const { return colorButton_; }

  private:
    // Widens the boxes to show the longest IPv6 address and this address
    // whole, as far as the screen allows.
    void FitBoxesToAddress();

    // The members, in the order the controls exchange them.
    uint32_t color_ = 0;
    std::string userText_;
    std::string systemText_;
    std::string rawText_;
    CAddrInfo* info_;

    CAddrColorButton* colorButton_ = nullptr;
    wxTextCtrl* userCtrl_ = nullptr;
    wxTextCtrl* systemCtrl_ = nullptr;
    wxTextCtrl* rawCtrl_ = nullptr;
};
