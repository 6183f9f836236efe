#pragma once

#include <wx/taskbar.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ui/gui/combo_doc_frame.h"
#include "shell/customize_frame.h"

class CMainFrame;
class CRegistryKey;
class CVexaCustomizeManager;
class IF_AddrDbFileUi;
class IF_FontSettingsTarget;
class omDir;
class wxAuiToolBar;
class wxDocument;
struct tagWINDOWPLACEMENT;

namespace platform {
class RegistryStore;
}

// Ids of the frame's bars (pane names "bar<id>" in the docking layout).
namespace mainbar {
inline constexpr int kStandardToolbar = 0xE800;  // 59392
inline constexpr int kStatusBar = 59393;
inline constexpr int kPacketListToolbar = 59402;
inline constexpr int kPacketSources = 59439;
}  // namespace mainbar

// The next tip of the day after `tip` (1..10, wrapping), or `tip` itself
// when no tip is to be shown (automatic mode, or ShowTip off).
int NextTipNumber(int tip, bool automaticMode, bool showTip);

// What the frame asks of the application: its flags and settings.
class IF_MainFrameOwner {
  public:
    virtual bool IsAutomaticMode() const = 0;
    // Reads and writes a switch or number of the settings key.
    virtual int ReadSetting(const char* name, int fallback) = 0;
    virtual void WriteSetting(const char* name, int value) = 0;
    // The main window begins to close (before anything is stored or closed),
    // and the close was called off (a document's save question cancelled).
    virtual void OnMainFrameCloseBegins() {}
    virtual void OnMainFrameCloseCalledOff() {}
    // The main window is being closed: the application data file is saved.
    virtual void OnMainFrameClosing() {}
    // Where the frame's switches, customize profiles and fonts are kept.
    virtual CRegistryKey& GetSettingsKey() = 0;
    virtual platform::RegistryStore& GetRegistryStore() = 0;
    virtual std::string GetRegistryBasePath() const = 0;
    // Where fonts applied in the customize dialog go.
    virtual IF_FontSettingsTarget& GetFontTarget() = 0;
    // Help on a context (0: the default topic), and the tip of the day n;
    // false when the tip cannot be shown (no help book).
    virtual void ShowHelpContext(uint32_t context) = 0;
    virtual bool ShowTipOfTheDay(int tip) = 0;
    // The keys changed: menus of other windows show them too.
    virtual void OnShortcutKeysChanged(const std::vector<CShortcutKey>& keys) {}

  protected:
    ~IF_MainFrameOwner() = default;
};

// The program's main window: an MDI parent (wx's MDI parent frame, which
// GTK shows as tabs) with docking bars managed by wxAui around it, the
// "Standard" and "Packet List" toolbars, the status bar, the optional tray
// icon while minimised. The application's worker thread runs while the frame
// exists.
//
// The frame is what the customize dialog edits: its commands, shortcut keys,
// toolbars and tabbed-MDI state; the dialog's changes take effect at once and
// are stored in the customize profiles when the frame closes.
class CMainFrame : public omMDIComboDocFrame, public IF_CustomizeFrame {
  public:
    static constexpr int kMinWidth = 420;
    static constexpr int kMinHeight = 100;
    // The customize dialog opens on the commands page.
    static constexpr int kCustomizeStartPage = 4;

    CMainFrame(IF_MainFrameOwner& owner);
    ~CMainFrame() override;

    // Creates the window and its bars. False when a part cannot be made.
    bool Create(wxDocManager* manager, const wxString& title);

    // Shows or removes the tray icon; false when it cannot be shown.
    bool SetTrayIcon(bool show);
    bool IsTrayIconShown() const { return trayShown_; }
    bool IsTopmost() const { return topmost_; }
    void SetTopmost(bool on);
    void SetHideMin(bool on) { hideMin_ = on; }

    // The tip of the day at the end of start-up.
    void ShowStartupTip();
    // The title the window shows: the program's title, and the name of the
    // active document window's document after a dash. Kept current on idle.
    wxString FrameTitle() const;
    void UpdateFrameTitle();

    // Restores the bars' layout, the window placement, Topmost and HideMin
    // (before the frame is first shown); stores them (when it closes).
    void LoadState(const omDir& root, const CRegistryKey& settings, platform::RegistryStore& store,
                   std::string_view basePath);
    void SaveState(omDir& root, CRegistryKey& settings, platform::RegistryStore& store,
                   std::string_view basePath);
    // The placement as stored: the normal rectangle and the show state.
    tagWINDOWPLACEMENT GetPlacement() const;
    // Shows the frame as the stored placement says (maximised or normal).
    void ShowAsStored();

    // The control bars the context menu lists: id, title, shown.
    struct BarEntry {
        int id;
        wxString title;
        bool shown;
    };
    std::vector<BarEntry> ControlBars();
    bool ToggleControlBar(int id);
    bool IsControlBarShown(int id);

    // The customize dialog (command 32769): made once, shown modeless.
    CVexaCustomizeManager* OpenCustomizeDialog();
    CVexaCustomizeManager* GetCustomizeDialog() const { return customizeDlg_; }
    // The menu that lists the recent files.
    wxMenu* GetFileMenu() const;

    // Commands 32795 and 32796: the persistent part of the address database
    // written to a file, and a file merged into the database.
    void OnExportAddressDb();
    void OnImportAddressDb();
    // Who asks the user for those files (null: the program's dialogs).
    void SetAddrDbFileUi(IF_AddrDbFileUi* ui) { addrDbUi_ = ui; }

    // IF_CustomizeFrame
    std::vector<CCustomizeCommand> GetCustomizeCommands() const override;
    std::vector<CShortcutKey> GetShortcutKeys() const override { return keys_; }
    void SetShortcutKeys(const std::vector<CShortcutKey>& keys) override;
    // GTK shows the document windows of an MDI frame as tabs at the top in
    // any case: the state is kept and stored for the customize page only.
    CTabbedMdiState GetTabbedMdi() const override { return tabbedMdi_; }
    // Keeps the state and puts the document windows' tabs where it says.
    void SetTabbedMdi(const CTabbedMdiState& state) override;
    std::vector<CToolbarLayout> GetToolbars() const override;
    void SetToolbars(const std::vector<CToolbarLayout>& bars) override;
    CCustomizeProfiles& GetCustomizeProfiles() override { return *profiles_; }
    CRegistryKey& GetSettingsKey() override;
    IF_FontSettingsTarget& GetFontTarget() override;

  private:
    class TrayIcon;

    bool CreateToolbars();
    wxAuiToolBar* MakeToolbar(int id, const wxString& title);
    void BuildMenuBar();
    void DockToolbar(wxAuiToolBar* bar, int id, const wxString& title, int position);
    wxAuiToolBar* ToolbarOf(int id) const;
    // Gives the toolbar the layout's buttons and button texts.
    void FillToolbar(wxAuiToolBar& bar, const CToolbarLayout& layout);

    void OnClose(wxCloseEvent& event);
    void OnSizeOrMove(wxEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    // The menu of the bars (show or hide each, Customize) at a screen point.
    void ShowBarsMenu(const wxPoint& screen);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnTrayDoubleClick();
    void UpdateKeyIndicators();
    bool ToggleSetting(const char* name, bool fallback);

    IF_MainFrameOwner& owner_;
    wxString baseTitle_;
    wxAuiToolBar* standardBar_ = nullptr;
    wxAuiToolBar* packetListBar_ = nullptr;
    std::unique_ptr<TrayIcon> tray_;
    bool trayShown_ = false;
    bool topmost_ = false;
    bool hideMin_ = false;
    bool showTip_ = true;
    int tip_ = 0;
    bool highColor_ = false;
    std::unique_ptr<CCustomizeProfiles> profiles_;
    CVexaCustomizeManager* customizeDlg_ = nullptr;  // owned by wx while it exists
    std::vector<CShortcutKey> keys_;
    CTabbedMdiState tabbedMdi_;
    IF_AddrDbFileUi* addrDbUi_ = nullptr;
    std::vector<CToolbarLayout> toolbars_;  // buttons and texts; visibility is the pane's
    wxRect normalRect_;    // the frame's last rectangle while neither maximised nor minimised
    int showCommand_ = 1;  // how start-up shows the frame (normal)
};
