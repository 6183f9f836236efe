/*
 * Builds the main window in Create: the menu bar, two wxAui toolbars docked on the top row, a
 * four-field status bar, and the bindings that send every frame command to OnCommand and
 * OnUpdateCommand by the command id mapped back from its wx id. Idle events keep the lock-key
 * fields and the title current. Each toolbar's buttons and texts live in toolbars_, while whether
 * it shows lives in its dock pane; SetToolbars rebuilds a bar through FillToolbar from the
 * customize command list. LoadState and SaveState point profiles_ at the given store for the
 * duration of the call, then restore or store the docking perspective, placement, Topmost and
 * HideMin. The tray icon appears on minimise when hideMin_ is set, and goes on a double click or
 * close.
 */
#include "shell/gui/main_frame.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "addressdb/gui/addr_db_file_commands.h"
#include "capture/gui/capture_app_context.h"
#include "decode/decode_module_manager.h"
#include "foundation/ui/gui/greyed_item_reason.h"
#include "foundation/ui/gui/size_control_bar.h"
#include "resources/command_ids.h"
#include "resources/image_resources.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/main_frame_menu.h"
#include "shell/gui/mdi_tab_position.h"
#include "shell/gui/vexa_customize_manager.h"
#include "shell/gui/vexa_help.h"
#include "shell/main_frame_state.h"

using namespace appcmd;

namespace {

// Highest tip number: NextTipNumber wraps past it back to 1.
constexpr int kLastTip = 10;
// Why File > Print Setup is greyed.
constexpr uint32_t kIdsNothingPrints = 3055;
// Setting names: ShowTip is read in Create and written when the command toggles it; Tip is written
// each time ShowStartupTip moves on.
constexpr const char* kShowTipValue = "ShowTip";
constexpr const char* kTipValue = "Tip";
// Commands reach wx as ids made by cmd::WxIdFromCommand; the handlers map them back with
// CommandFromWxId, so both directions must agree.
int WxId(int command) { return cmd::WxIdFromCommand(command); }

// The same name both adds a pane in DockToolbar and looks it up later; a lookup under another name
// gives a pane that is not IsOk.
wxString PaneName(int id) { return omSizeControlBar::PaneName(id); }

// The text of a menu item without its mnemonic and its shortcut key.
wxString PlainLabel(const wxMenuItem& item) {
    // BeforeFirst('\t') cuts off the shortcut and GetLabelText drops the mnemonic, so
    // "&Open...\tCtrl+O" becomes "Open...".
    return wxMenuItem::GetLabelText(item.GetItemLabel().BeforeFirst('\t'));
}

// Art of the buttons the program's toolbars start with; other commands get
// a plain button image.
wxArtID ArtOf(int command) {
    // The standard toolbar's buttons are searched before the packet list's; the first match wins.
    for (auto buttons : {StandardToolbarButtons(), PacketListToolbarButtons()}) {
        for (const ToolbarButton& b : buttons) {
            if (b.command == command) return b.art;
        }
    }
    return wxART_EXECUTABLE_FILE;
}

// Copies only the commands, in order, as the button list; the layout's other fields keep their
// default values.
CToolbarLayout DefaultLayout(int id, const char* name, std::span<const ToolbarButton> buttons) {
    CToolbarLayout layout;
    layout.id = id;
    layout.name = name;
    for (const ToolbarButton& b : buttons) layout.buttons.push_back(b.command);
    return layout;
}

// Gives an empty icon when the resource does not load; the copy assumes image.rgb holds width ×
// height × 3 bytes, the size of a wxImage's RGB data.
wxIcon MainIcon() {
    omRgbImage image;
    if (!LoadImageResource(res::kIconMainFrame, image)) return wxIcon();
    wxImage wx(image.width, image.height);
    std::copy(image.rgb.begin(), image.rgb.end(), wx.GetData());
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(wx));
    return icon;
}

}  // namespace

// Examples: tip 3 gives 4, tip 10 gives 1, and tip 0 (never shown) or a negative tip gives 1.
// Returning tip unchanged is how ShowStartupTip learns that no tip is wanted.
int NextTipNumber(int tip, bool automaticMode, bool showTip) {
    if (automaticMode || !showTip) return tip;
    return tip >= kLastTip || tip < 0 ? 1 : tip + 1;
}

// The notification-area icon: a double click brings the frame back.
class CMainFrame::TrayIcon : public wxTaskBarIcon {
  public:
    // Holds a reference to the frame, which owns it through tray_ and drops it in
    // SetTrayIcon(false), also called from the destructor.
    explicit TrayIcon(CMainFrame& frame) : frame_(frame) {
        Bind(wxEVT_TASKBAR_LEFT_DCLICK,
             [this](wxTaskBarIconEvent&) { frame_.OnTrayDoubleClick(); });
    }

  private:
    CMainFrame& frame_;
};

CMainFrame::CMainFrame(IF_MainFrameOwner& owner) : owner_(owner) {}

CMainFrame::~CMainFrame() { SetTrayIcon(false); }

bool CMainFrame::Create(wxDocManager* manager, const wxString& title) {
    // Until a placement is stored the window fills the primary screen's work
    // area: beside the docked Packet Sources window, a document window then
    // has room for its columns at their default widths.
    const wxRect workArea = wxDisplay().GetClientArea();
    if (!omMDIComboDocFrame::Create(manager, nullptr, wxID_ANY, title, workArea.GetPosition(),
                                    workArea.GetSize())) {
        return false;
    }
    baseTitle_ = title;
    // Puts the default state's tabs in place before any stored state is loaded.
    SetTabbedMdi(tabbedMdi_);
    // The owner's store and path; LoadState and SaveState exchange this for one on their own store
    // only while they run.
    profiles_ = std::make_unique<CCustomizeProfiles>(owner_.GetRegistryStore(),
                                                     owner_.GetRegistryBasePath());
    SetIcon(MainIcon());
    // Clears any client-size minimum so that only the frame-size hint of kMinWidth × kMinHeight
    // applies.
    SetMinClientSize(wxSize(-1, -1));
    SetSizeHints(wxSize(kMinWidth, kMinHeight));
    highColor_ = wxDisplayDepth() > 8;

    BuildMenuBar();
    if (!CreateToolbars()) return false;
    // Field 0 carries messages and stretches (width -1); fields 1 to 3 are 40 pixels each for CAP,
    // NUM and SCRL, which UpdateKeyIndicators expects.
    wxStatusBar* status = CreateStatusBar(4, wxSTB_DEFAULT_STYLE);
    if (!status) return false;
    const int widths[] = {-1, 40, 40, 40};
    status->SetStatusWidths(4, widths);
    status->SetStatusText("Ready", 0);
    // The key-state panes show their text while the key's lock is on.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        // Skip lets other idle handlers run as well.
        event.Skip();
        UpdateKeyIndicators();
        UpdateFrameTitle();
    });

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_ICONIZE, &CMainFrame::OnIconize, this);
    Bind(wxEVT_CONTEXT_MENU, &CMainFrame::OnContextMenu, this);
    Bind(wxEVT_SIZE, &CMainFrame::OnSizeOrMove, this);
    Bind(wxEVT_MOVE, &CMainFrame::OnSizeOrMove, this);
    // Gives GetPlacement a normal rectangle before the first size or move event arrives.
    normalRect_ = GetRect();
    // Commands this frame does not handle are skipped in OnCommand and OnUpdateCommand, so the
    // active document's handlers can still take them.
    for (int command : FrameCommands()) {
        Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, WxId(command));
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this, WxId(command));
    }
    // Greyed unless the active document takes them (its handlers come first):
    // Save and Save As; and always the window arrangements, which tabbed
    // document windows do not have, and the print set-up of a program that
    // prints nothing, which says so.
    for (int command : {cmd::kFileSave, cmd::kFileSaveAs, cmd::kWindowCascade, kCmdWindowTile,
                        kCmdWindowArrange}) {
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, WxId(command));
    }
    // EnableOrSayWhy greys Print Setup together with the reason from the string table.
    Bind(
        wxEVT_UPDATE_UI,
        [](wxUpdateUIEvent& event) {
            EnableOrSayWhy(event, false, LoadResString(kIdsNothingPrints));
        },
        WxId(kCmdFilePrintSetup));
    ShowGreyedItemReasons(*this);

    // ShowTip counts as on when never stored; with tips off, tip_ stays 0, which ShowStartupTip
    // leaves alone anyway.
    showTip_ = owner_.ReadSetting(kShowTipValue, 1) != 0;
    if (showTip_) tip_ = owner_.ReadSetting(kTipValue, 0);
    return true;
}

void CMainFrame::BuildMenuBar() {
    // The menu bar comes first so that SetShortcutKeys finds its items to label.
    SetMenuBar(CreateMainMenuBar());
    SetShortcutKeys(DefaultShortcutKeys());
}

wxMenu* CMainFrame::GetFileMenu() const {
    wxMenuBar* bar = GetMenuBar();
    // The File menu is taken to be the first one; null when there is no bar or it has no menus.
    return bar && bar->GetMenuCount() > 0 ? bar->GetMenu(0) : nullptr;
}

std::vector<CCustomizeCommand> CMainFrame::GetCustomizeCommands() const {
    std::vector<CCustomizeCommand> commands;
    // Also the commands of the document windows' menus, which the main
    // window's own bar lacks: their toolbar buttons and keys reach the
    // active document.
    const std::unique_ptr<wxMenuBar> bar(CreateAllMenusBar());
    // The bar belongs to the unique_ptr and is deleted on return; each menu's label becomes the
    // category of its items.
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        const std::string category = bar->GetMenuLabelText(m).utf8_string();
        for (const wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            // Only a menu's direct items are gathered: entries that open submenus are skipped, and
            // so are the items inside those submenus.
            if (item->IsSeparator() || item->IsSubMenu()) continue;
            const int command = cmd::CommandFromWxId(item->GetId());
            // The recent files are no commands of their own.
            if (IsRecentFileCommand(command)) continue;
            commands.push_back({command, category, PlainLabel(*item).utf8_string(),
                                item->GetHelp().utf8_string()});
        }
    }
    return commands;
}

void CMainFrame::SetShortcutKeys(const std::vector<CShortcutKey>& keys) {
    // The owner hears last, so other windows get the same list that the menus and accelerators now
    // use.
    keys_ = keys;
    // The menus show each command's key; the accelerator table also serves
    // commands that are in no menu.
    if (wxMenuBar* bar = GetMenuBar()) ApplyShortcutLabels(*bar, keys_);
    SetAcceleratorTable(MakeAccelerators(keys_));
    owner_.OnShortcutKeysChanged(keys_);
}

wxAuiToolBar* CMainFrame::ToolbarOf(int id) const {
    // Only the two toolbars have a wxAuiToolBar; for any other id the result is null and
    // SetToolbars skips that layout.
    if (id == mainbar::kStandardToolbar) return standardBar_;
    if (id == mainbar::kPacketListToolbar) return packetListBar_;
    return nullptr;
}

void CMainFrame::SetTabbedMdi(const CTabbedMdiState& state) {
    tabbedMdi_ = state;
    // The kTabStyleBottom bit alone picks bottom over top.
    SetMdiTabPosition(*this, (state.style & kTabStyleBottom) != 0);
}

std::vector<CToolbarLayout> CMainFrame::GetToolbars() const {
    // The result is a copy whose visible flag comes from the pane; pane lookup needs the non-const
    // dock manager, hence the const_cast.
    std::vector<CToolbarLayout> bars = toolbars_;
    for (CToolbarLayout& bar : bars) {
        wxAuiPaneInfo& pane =
            const_cast<CMainFrame*>(this)->GetDockManager().GetPane(PaneName(bar.id));
        bar.visible = pane.IsOk() && pane.IsShown();
    }
    return bars;
}

void CMainFrame::SetToolbars(const std::vector<CToolbarLayout>& bars) {
    // Edits are matched to the frame's layouts by id; unknown ids and ids without a toolbar are
    // ignored. The frame's own name is kept, so an edit never renames a bar.
    for (const CToolbarLayout& edited : bars) {
        auto it = std::find_if(toolbars_.begin(), toolbars_.end(),
                               [&](const CToolbarLayout& bar) { return bar.id == edited.id; });
        wxAuiToolBar* toolbar = ToolbarOf(edited.id);
        if (it == toolbars_.end() || !toolbar) continue;
        const std::string name = it->name;
        *it = edited;
        it->name = name;
        FillToolbar(*toolbar, *it);
        wxAuiPaneInfo& pane = GetDockManager().GetPane(PaneName(edited.id));
        if (pane.IsOk()) {
            // The button count or texts may have changed, so the pane's best size is taken from
            // the refilled bar.
            pane.BestSize(toolbar->GetBestSize());
            pane.Show(edited.visible);
        }
    }
    // One Update after all panes are changed rather than one for each.
    GetDockManager().Update();
}

void CMainFrame::FillToolbar(wxAuiToolBar& bar, const CToolbarLayout& layout) {
    // The bar is emptied and rebuilt every time; wxAUI_TB_TEXT is set or cleared to match
    // showText.
    bar.ClearTools();
    long style = bar.GetWindowStyleFlag();
    style = layout.showText ? (style | wxAUI_TB_TEXT) : (style & ~wxAUI_TB_TEXT);
    bar.SetWindowStyleFlag(style);
    const wxSize size(20, 20);
    // The command list is built once per fill, since building it creates a bar holding all menus.
    const std::vector<CCustomizeCommand> commands = GetCustomizeCommands();
    for (int command : layout.buttons) {
        if (command == 0) {
            bar.AddSeparator();
            continue;
        }
        // A command missing from the menus falls back to its number as text, e.g. "32769". The
        // loop does not break, so a later match overrides an earlier one.
        wxString text = wxString::Format("%d", command);
        wxString help;
        for (const CCustomizeCommand& c : commands) {
            if (c.id != command) continue;
            text = wxString::FromUTF8(c.text);
            help = wxString::FromUTF8(c.description);
        }
        bar.AddTool(WxId(command), text,
                    wxArtProvider::GetBitmap(ArtOf(command), wxART_TOOLBAR, size), text,
                    wxITEM_NORMAL);
        if (!help.empty()) bar.SetToolLongHelp(WxId(command), help);
    }
    bar.Realize();
}

CRegistryKey& CMainFrame::GetSettingsKey() { return owner_.GetSettingsKey(); }

IF_FontSettingsTarget& CMainFrame::GetFontTarget() { return owner_.GetFontTarget(); }

CVexaCustomizeManager* CMainFrame::OpenCustomizeDialog() {
    // customizeDlg_ goes by reference so that Open can make the dialog once and reuse it.
    return CVexaCustomizeManager::Open(this, *this, kCustomizeStartPage, customizeDlg_);
}

wxAuiToolBar* CMainFrame::MakeToolbar(int id, const wxString& title) {
    // The frame is the parent, so wx destroys the bar together with the frame.
    auto* bar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
    bar->SetToolBitmapSize(wxSize(20, 20));
    bar->SetName(title);
    // A toolbar takes its right-clicks itself: they open the bars' menu.
    bar->Bind(wxEVT_AUITOOLBAR_RIGHT_CLICK,
              [this](wxAuiToolBarEvent&) { ShowBarsMenu(wxGetMousePosition()); });
    return bar;
}

void CMainFrame::DockToolbar(wxAuiToolBar* bar, int id, const wxString& title, int position) {
    // Both bars share the top dock's row 0; position puts Standard (0) ahead of Packet List (1).
    bar->Realize();
    GetDockManager().AddPane(bar, wxAuiPaneInfo()
                                      .Name(PaneName(id))
                                      .Caption(title)
                                      .ToolbarPane()
                                      .Top()
                                      .Row(0)
                                      .Position(position));
}

bool CMainFrame::CreateToolbars() {
    standardBar_ = MakeToolbar(mainbar::kStandardToolbar, "Standard");
    packetListBar_ = MakeToolbar(mainbar::kPacketListToolbar, "Packet List");
    if (!standardBar_ || !packetListBar_) return false;
    // Create fills toolbars_[0] and toolbars_[1] by index, so this order must match.
    toolbars_ = {
        DefaultLayout(mainbar::kStandardToolbar, "Standard", StandardToolbarButtons()),
        DefaultLayout(mainbar::kPacketListToolbar, "Packet List", PacketListToolbarButtons())};
    FillToolbar(*standardBar_, toolbars_[0]);
    FillToolbar(*packetListBar_, toolbars_[1]);
    DockToolbar(standardBar_, mainbar::kStandardToolbar, "Standard", 0);
    DockToolbar(packetListBar_, mainbar::kPacketListToolbar, "Packet List", 1);
    GetDockManager().Update();
    return true;
}

wxString CMainFrame::FrameTitle() const {
    // A child that is not a wxDocMDIChildFrame, or one without a document, leaves the base title.
    const auto* child = dynamic_cast<const wxDocMDIChildFrame*>(GetActiveChild());
    wxDocument* doc = child ? child->GetDocument() : nullptr;
    if (!doc) return baseTitle_;
    // The window's own title tells one window of a document from another.
    return baseTitle_ + " - " + child->GetTitle();
}

void CMainFrame::UpdateFrameTitle() {
    const wxString title = FrameTitle();
    // Comparing first avoids retitling the frame on every idle event.
    if (GetTitle() != title) SetTitle(title);
}

void CMainFrame::ShowStartupTip() {
    const int next = NextTipNumber(tip_, owner_.IsAutomaticMode(), showTip_);
    // With tips on, the number always changes, so equality here means no tip is wanted. The new
    // number is stored before showing, so the next start moves on even if the help book is
    // missing.
    if (next == tip_) return;
    tip_ = next;
    owner_.WriteSetting(kTipValue, tip_);
    // The tips are pages of the help book. Without the book the start-up
    // goes on with a note in the status bar rather than a message box.
    if (!owner_.ShowTipOfTheDay(tip_)) {
        if (wxStatusBar* status = GetStatusBar()) {
            status->SetStatusText("No tip of the day: the help file is not installed.", 0);
        }
    }
}

bool CMainFrame::SetTrayIcon(bool show) {
    // Removing always succeeds; showing when already shown changes nothing and reports true.
    if (!show) {
        if (tray_) {
            tray_->RemoveIcon();
            tray_.reset();
        }
        trayShown_ = false;
        return true;
    }
    if (trayShown_) return true;
    if (!wxTaskBarIcon::IsAvailable()) return false;
    tray_ = std::make_unique<TrayIcon>(*this);
    // The tooltip is the title cut to 63 characters, or "Vexa" when the title is empty.
    wxString tip = GetTitle().Left(63);
    if (tip.empty()) tip = "Vexa";
    // If the icon cannot be set, the object is dropped and trayShown_ stays false, so callers keep
    // the window visible.
    if (!tray_->SetIcon(MainIcon(), tip)) {
        tray_.reset();
        return false;
    }
    trayShown_ = true;
    return true;
}

void CMainFrame::SetTopmost(bool on) {
    topmost_ = on;
    long style = GetWindowStyleFlag();
    style = on ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP);
    SetWindowStyleFlag(style);
}

void CMainFrame::UpdateKeyIndicators() {
    wxStatusBar* status = GetStatusBar();
    // Fewer than four fields means the status bar does not have the layout that Create gave it.
    if (!status || status->GetFieldsCount() < 4) return;
    const struct {
        int pane;
        wxKeyCode key;
        const char* text;
    } indicators[] = {{1, WXK_CAPITAL, "CAP"}, {2, WXK_NUMLOCK, "NUM"}, {3, WXK_SCROLL, "SCRL"}};
    for (const auto& i : indicators) {
        const wxString text = wxGetKeyState(i.key) ? i.text : "";
        // Writes only on change, so idle events do not redraw the fields each time.
        if (status->GetStatusText(i.pane) != text) status->SetStatusText(text, i.pane);
    }
}

void CMainFrame::ShowAsStored() {
    // showCommand_ comes from LoadState; every value except kShowMaximized shows the frame
    // normally.
    if (showCommand_ == kShowMaximized) Maximize(true);
    Show(true);
}

void CMainFrame::OnTrayDoubleClick() {
    // The frame is shown, restored and raised before the icon goes, so the window is never left
    // without either.
    Show(true);
    Iconize(false);
    Raise();
    SetTrayIcon(false);
}

void CMainFrame::OnIconize(wxIconizeEvent& event) {
    event.Skip();
    // Acts only on minimising, and only when HideMin is on; Skip keeps the default handling.
    if (!event.IsIconized() || !hideMin_) return;
    // Without a tray icon the window stays where the user can find it.
    if (SetTrayIcon(true)) Hide();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    // The owner saves its data file before the documents close; Clear forces the close when the
    // event cannot be vetoed.
    owner_.OnMainFrameCloseBegins();
    owner_.OnMainFrameClosing();
    wxDocManager* manager = GetDocumentManager();
    if (manager && !manager->Clear(!event.CanVeto())) {
        // A cancelled save question keeps the frame open, and the owner is told the close was
        // called off.
        owner_.OnMainFrameCloseCalledOff();
        event.Veto();
        return;
    }
    SetTrayIcon(false);
    Destroy();
}

std::vector<CMainFrame::BarEntry> CMainFrame::ControlBars() {
    std::vector<BarEntry> bars;
    // Entries come in this fixed order: the status bar only when it exists, and each other bar
    // only when the dock manager has its pane.
    for (int id : {mainbar::kStandardToolbar, mainbar::kPacketListToolbar, mainbar::kStatusBar,
                   mainbar::kPacketSources}) {
        if (id == mainbar::kStatusBar) {
            if (GetStatusBar()) bars.push_back({id, "Status Bar", GetStatusBar()->IsShown()});
            continue;
        }
        wxAuiPaneInfo& pane = GetDockManager().GetPane(PaneName(id));
        if (pane.IsOk()) bars.push_back({id, pane.caption, pane.IsShown()});
    }
    return bars;
}

bool CMainFrame::IsControlBarShown(int id) {
    if (id == mainbar::kStatusBar) return GetStatusBar() && GetStatusBar()->IsShown();
    wxAuiPaneInfo& pane = GetDockManager().GetPane(PaneName(id));
    return pane.IsOk() && pane.IsShown();
}

bool CMainFrame::ToggleControlBar(int id) {
    if (id == mainbar::kStatusBar) {
        if (!GetStatusBar()) return false;
        GetStatusBar()->Show(!GetStatusBar()->IsShown());
        // SendSizeEvent lays out the client area again once the status bar appears or goes.
        SendSizeEvent();
        return true;
    }
    wxAuiPaneInfo& pane = GetDockManager().GetPane(PaneName(id));
    if (!pane.IsOk()) return false;
    pane.Show(!pane.IsShown());
    GetDockManager().Update();
    return true;
}

bool CMainFrame::ToggleSetting(const char* name, bool fallback) {
    // The stored value is inverted: 0 turns the switch on. A value never stored reads as the
    // fallback, so EasyStats (fallback true) reads 1 and the first toggle writes 0, matching the
    // check OnUpdateCommand shows.
    const bool on = owner_.ReadSetting(name, fallback ? 1 : 0) == 0;
    owner_.WriteSetting(name, on ? 1 : 0);
    return on;
}

void CMainFrame::OnContextMenu(wxContextMenuEvent& event) {
    // The bars' menu is for a right-click on the status bar or the frame
    // around the bars (the docked windows' captions); a document window or
    // pane without a menu of its own gets none.
    const wxObject* source = event.GetEventObject();
    if (source == this || dynamic_cast<const wxStatusBar*>(source)) {
        ShowBarsMenu(event.GetPosition());
    }
}

void CMainFrame::ShowBarsMenu(const wxPoint& screen) {
    wxMenu menu;
    const std::vector<BarEntry> bars = ControlBars();
    for (const BarEntry& bar : bars) {
        // Item ids are the bars' ids through WxId, so a choice arrives in OnCommand like the View
        // menu's bar commands.
        menu.AppendCheckItem(WxId(bar.id), bar.title)->Check(bar.shown);
    }
    if (!bars.empty()) menu.AppendSeparator();
    menu.Append(WxId(kCmdCustomize), "Customize...");
    // The menu opens at the given screen point converted to client coordinates.
    PopupMenu(&menu, ScreenToClient(screen));
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
    const int command = cmd::CommandFromWxId(event.GetId());
    switch (command) {
        case kCmdCustomize:
            OpenCustomizeDialog();
            break;
        case kCmdQuickstartHelp:
            owner_.ShowHelpContext(kQuickstartHelpContext);
            break;
        case kCmdAlwaysOnTop:
            SetTopmost(!topmost_);
            break;
        case kCmdHideWhenMinimized:
            // HideMin changes only in memory here; SaveState stores it.
            hideMin_ = !hideMin_;
            break;
        case kCmdEasyStatistics:
            ToggleSetting("EasyStats", true);
            break;
        case kCmdAutoUpdateAddressDb:
            ToggleSetting("AutoAddrUpdate", true);
            break;
        case kCmdToggleAutoStart:
            ToggleSetting("AutoStart", true);
            break;
        case kCmdShowTipOfTheDay:
            showTip_ = !showTip_;
            // ShowTip is written at once, unlike HideMin.
            owner_.WriteSetting(kShowTipValue, showTip_ ? 1 : 0);
            break;
        case kCmdTogglePacketSources:
            ToggleControlBar(mainbar::kPacketSources);
            break;
        case kCmdExportAddressDb:
            OnExportAddressDb();
            break;
        case kCmdImportAddressDb:
            OnImportAddressDb();
            break;
        case mainbar::kStandardToolbar:
        case mainbar::kStatusBar:
        case mainbar::kPacketListToolbar:
            ToggleControlBar(command);
            break;
        default:
            event.Skip();
            break;
    }
}

void CMainFrame::OnExportAddressDb() {
    // Without a capture context nothing happens. The local dialogs are used only when no addrDbUi_
    // is set, and they live until the call returns.
    CCaptureAppContext* context = GetCaptureAppContext();
    if (!context) return;
    CAddrDbFileDialogs dialogs;
    ExportAddressDb(this, context->GetDecodeModuleManager().AddrDatabase(),
                    addrDbUi_ ? *addrDbUi_ : dialogs);
}

void CMainFrame::OnImportAddressDb() {
    CCaptureAppContext* context = GetCaptureAppContext();
    if (!context) return;
    CAddrDbFileDialogs dialogs;
    ImportAddressDb(this, context->GetDecodeModuleManager().AddrDatabase(),
                    addrDbUi_ ? *addrDbUi_ : dialogs);
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
    const int command = cmd::CommandFromWxId(event.GetId());
    switch (command) {
        case kCmdAlwaysOnTop:
            event.Check(topmost_);
            break;
        case kCmdHideWhenMinimized:
            event.Check(hideMin_);
            break;
        case kCmdEasyStatistics:
            // The fallback 1 here matches ToggleSetting's fallback true, so a setting never stored
            // shows as checked.
            event.Check(owner_.ReadSetting("EasyStats", 1) != 0);
            break;
        case kCmdAutoUpdateAddressDb:
            event.Check(owner_.ReadSetting("AutoAddrUpdate", 1) != 0);
            break;
        case kCmdToggleAutoStart:
            event.Check(owner_.ReadSetting("AutoStart", 1) != 0);
            break;
        case kCmdShowTipOfTheDay:
            event.Check(showTip_);
            break;
        case kCmdTogglePacketSources:
            // The Packet Sources command is greyed unless its pane exists in the dock manager.
            event.Enable(GetDockManager().GetPane(PaneName(mainbar::kPacketSources)).IsOk());
            event.Check(IsControlBarShown(mainbar::kPacketSources));
            break;
        case mainbar::kStandardToolbar:
        case mainbar::kStatusBar:
        case mainbar::kPacketListToolbar:
            event.Check(IsControlBarShown(command));
            break;
        default:
            event.Skip();
            break;
    }
}

void CMainFrame::OnSizeOrMove(wxEvent& event) {
    event.Skip();
    // Only the normal state is recorded, so a maximised or minimised frame still stores the
    // rectangle it restores to.
    if (!IsMaximized() && !IsIconized() && IsShown()) normalRect_ = GetRect();
}

tagWINDOWPLACEMENT CMainFrame::GetPlacement() const {
    // Right and bottom are one past the edge, while wxRect's GetRight is the last pixel: left 0
    // and width 800 give GetRight 799 and normalRight 800. LoadState subtracts the 1 again.
    tagWINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = IsIconized()    ? kShowMinimized
                        : IsMaximized() ? kShowMaximized
                                        : kShowNormal;
    placement.minPositionX = placement.minPositionY = -1;
    placement.maxPositionX = placement.maxPositionY = -1;
    placement.normalLeft = normalRect_.GetLeft();
    placement.normalTop = normalRect_.GetTop();
    placement.normalRight = normalRect_.GetRight() + 1;
    placement.normalBottom = normalRect_.GetBottom() + 1;
    return placement;
}

void CMainFrame::LoadState(const omDir& root, const CRegistryKey& settings,
                           platform::RegistryStore& store, std::string_view basePath) {
    // The customize profiles first, then the docking layout over them.
    {
        // While this runs, GetCustomizeProfiles reads the given store. The keys are loaded, then
        // the document windows' keys are added, then the toolbars are applied; the owner's
        // profiles come back afterwards.
        auto own = std::exchange(
            profiles_, std::make_unique<CCustomizeProfiles>(store, std::string(basePath)));
        LoadCustomizeState(*this);
        SetShortcutKeys(WithDocumentWindowKeys(GetShortcutKeys()));
        SetToolbars(LoadToolbarState(*this));
        profiles_ = std::move(own);
    }
    // The perspective is applied after the toolbars, so the stored docking layout wins;
    // LoadPerspective does not update, hence the explicit Update.
    if (const std::optional<std::string> layout = LoadBarState(store, basePath)) {
        GetDockManager().LoadPerspective(wxString::FromUTF8(*layout), false);
        GetDockManager().Update();
    }
    const CMainFrameState state = LoadMainFrameState(root, settings);
    if (state.placement) {
        // A stored rectangle with zero or negative size is not applied, but its show command is
        // still taken.
        const CPlacementPlan plan = PlanPlacement(*state.placement, IsShown());
        const tagWINDOWPLACEMENT& p = plan.placement;
        const wxRect rect(wxPoint(p.normalLeft, p.normalTop),
                          wxPoint(p.normalRight - 1, p.normalBottom - 1));
        if (rect.GetWidth() > 0 && rect.GetHeight() > 0) {
            SetSize(rect);
            normalRect_ = GetRect();
        }
        showCommand_ = plan.showCommand;
    }
    if (state.topmost) SetTopmost(*state.topmost);
    if (state.hideMin) hideMin_ = *state.hideMin;
}

void CMainFrame::SaveState(omDir& root, CRegistryKey& settings, platform::RegistryStore& store,
                           std::string_view basePath) {
    {
        // The same exchange as in LoadState, so the customize state is written to the given store
        // and path.
        auto own = std::exchange(
            profiles_, std::make_unique<CCustomizeProfiles>(store, std::string(basePath)));
        SaveCustomizeState(*this);
        profiles_ = std::move(own);
    }
    SaveBarState(store, basePath, GetDockManager().SavePerspective().utf8_string());
    SaveMainFrameState(root, settings, GetPlacement(), topmost_, hideMin_);
}
