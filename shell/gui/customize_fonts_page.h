#pragma once

#include <wx/combobox.h>

#include <functional>
#include <string>

#include "shell/app_registry.h"
#include "shell/gui/customize_manager_dlg.h"

class IF_CustomizeFrame;
class wxCheckBox;

// Font names offered for display text: every font the system has except
// vertical ones (names starting with "@"), sorted.
class CDisplayFontComboBox : public wxComboBox {
  public:
    CDisplayFontComboBox(wxWindow* parent, wxWindowID id);
    // Selects the face; one the list lacks (a family the toolkit does not
    // list, or does not count as fixed-pitch) is added first, so that the
    // box shows the font in use. An empty face selects nothing.
    void SelectFace(const std::string& face);
    std::string GetFace() const;

  protected:
    CDisplayFontComboBox(wxWindow* parent, wxWindowID id, bool fixedOnly);
};

// Only fixed-pitch fonts.
class CFixedFontComboBox : public CDisplayFontComboBox {
  public:
    CFixedFontComboBox(wxWindow* parent, wxWindowID id);
};

// The fonts of the packet lists, the two dump panes and the statistics.
class CCustomizeFontsPage : public COXCustomizePage {
  public:
    static constexpr int kPageId = 20;
    static constexpr int kTemplateId = 210;
    static constexpr int kListFontId = 1077;
    static constexpr int kDumpFontId = 1078;
    static constexpr int kHexFontId = 1079;
    static constexpr int kListSizeId = 1080;
    static constexpr int kDumpSizeId = 1081;
    static constexpr int kListSystemId = 1076;
    static constexpr int kStatsFontId = 1087;
    static constexpr int kStatsSizeId = 1088;
    static constexpr int kStatsSystemId = 1086;

    explicit CCustomizeFontsPage(IF_CustomizeFrame& frame);

    std::string GetTitle() const override { return "Fonts"; }
    std::string GetDescription() const override { return "Customize Fonts for output"; }
    std::string GetGroup() const override { return "Customize"; }
    bool ApplyChanges() override;

    // The fonts as the controls show them; sizes that are not numbers are 0.
    CFontSettings GetEditedFonts() const;
    bool IsLoaded() const { return loaded_; }
    // Replaces the message box that refuses a size (scripted runs).
    void SetMessageSink(std::function<void(const std::string&)> sink) {
        messageSink_ = std::move(sink);
    }

  protected:
    void CreateControls(wxPanel& panel) override;
    void OnActivate() override;
    void OnDestroyWindow() override { loaded_ = false; }

  private:
    void UpdateEnabling();

    IF_CustomizeFrame& frame_;
    CDisplayFontComboBox* listFont_ = nullptr;
    CDisplayFontComboBox* dumpFont_ = nullptr;
    CFixedFontComboBox* hexFont_ = nullptr;
    CDisplayFontComboBox* statsFont_ = nullptr;
    wxComboBox* listSize_ = nullptr;
    wxComboBox* dumpSize_ = nullptr;
    wxComboBox* statsSize_ = nullptr;
    wxCheckBox* listSystem_ = nullptr;
    wxCheckBox* statsSystem_ = nullptr;
    bool loaded_ = false;
    std::function<void(const std::string&)> messageSink_;
};
