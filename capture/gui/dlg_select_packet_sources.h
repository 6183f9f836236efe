#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/gui/settings_page_wx.h"

class wxListCtrl;
class wxTextCtrl;

// The "psources" settings page of every capture document: which adapters the
// document listens to and, for a new document, the size of its packet buffer
// in megabytes. OK also keeps the choice as the application-wide default
// ("sps" in the application's settings tree) for the next new document.
class CDlgSelectPacketSources : public omSettingsWxPage {
  public:
    static constexpr int kTemplateId = 112;
    static constexpr int kListId = 1009;
    static constexpr int kInfoId = 1011;
    static constexpr int kBufferSizeId = 1067;
    static constexpr const char* kKey = "psources";
    static constexpr const char* kDefaultsKey = "sps";
    static constexpr uint32_t kMsgNoSourceSelected = 3003;

    CDlgSelectPacketSources();

    std::string GetKey() const override { return kKey; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    bool SupportsSaveLoad() const override { return true; }

    void ResetSettings() override;
    void OnInitPage() override;
    bool Validate(bool ok) override;
    void SaveToDir(omDir& dir, int flags) override;
    void LoadFromDir(const omDir& dir, int flags) override;
    void OnResetAll(int flags) override;
    void OnCloseManager() override { resetDone_ = false; }

    wxListCtrl* GetList() const { return list_; }
    wxTextCtrl* GetInfo() const { return info_; }
    wxTextCtrl* GetBufferSizeEdit() const { return bufferSize_; }
    bool IsBufferSizeEditable() const { return bufferEditable_; }

  protected:
    void CreateControls(wxPanel& panel) override;

  private:
    // The buffer size the edit shows (0 when it holds no number).
    int32_t ReadBufferSize() const;
    // Fits the name column to the room the key and condition columns leave
    // in the list's width, and the condition column to its words.
    void FitColumns();
    void ShowBufferSize(int32_t megabytes);

    int32_t bufferMegabytes_ = 4;
    bool bufferEditable_ = false;
    bool resetDone_ = false;
    wxListCtrl* list_ = nullptr;
    // The sources' whole names, by row; the list shows them fitted.
    std::vector<wxString> names_;
    wxTextCtrl* info_ = nullptr;
    wxTextCtrl* bufferSize_ = nullptr;
};
