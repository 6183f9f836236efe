/*
 * Builds one context popup at a time on the single shared instance. Begin drops any unfinished
 * popup and starts an empty wxMenu, and BeginForTarget or BeginWithCallback chooses where the
 * choice goes. The Append calls fill the popup, and Track shows it and consumes it. Command texts
 * come from the menu set by LoadCommandMenu, else from the base menu set by Setup. After Track
 * with kReturnCommand, the routing stays set until OnNotifyCommand or Release clears it.
 */
#include "foundation/ui/gui/ctx_menu.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <optional>

#include "resources/command_ids.h"
#include "resources/menu_table.h"

namespace {

// Cap, in bytes of the UTF-8 text, on a command's label in the popup.
constexpr size_t kMaxCommandText = 99;

wxString Utf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

// A function-local static is built on first use, so the whole program shares this one instance.
omCtxMenu& omCtxMenu::Get() {
    static omCtxMenu menu;
    return menu;
}

omCtxMenu::omCtxMenu() = default;
omCtxMenu::~omCtxMenu() = default;

bool omCtxMenu::Begin(const char* title) {
    // Drops a popup that was begun but never tracked, along with the command menu loaded for it.
    EndPopup();
    popup_ = std::make_unique<wxMenu>();
    if (title) AppendTitle(title);
    return true;
}

bool omCtxMenu::BeginForTarget(omCtxCmdTarget* target, intptr_t userValue, const char* title) {
    if (!Begin(title)) return false;
    target_ = target;
    // Clears any callback left from an earlier popup, so OnNotifyCommand can only reach this
    // target.
    owner_ = nullptr;
    callback_ = nullptr;
    userValue_ = userValue;
    return true;
}

bool omCtxMenu::BeginWithCallback(void* owner, omCtxCallback callback, intptr_t userValue,
                                  const char* title) {
    if (!Begin(title)) return false;
    target_ = nullptr;
    owner_ = owner;
    callback_ = callback;
    userValue_ = userValue;
    return true;
}

bool omCtxMenu::LoadCommandMenu(int menuId) {
    // When the menu does not exist, the menu loaded before stays in place.
    if (!MenuExists(static_cast<uint32_t>(menuId))) return false;
    commandMenuId_ = menuId;
    return true;
}

bool omCtxMenu::AppendCommand(int commandId) {
    if (!popup_) return false;
    std::optional<std::string_view> text;
    if (commandMenuId_) text = FindMenuCommandText(commandMenuId_, commandId);
    // Falls back to the base menu only when the loaded menu lacks the command; an id of zero means
    // that menu is not consulted.
    if (!text && baseMenuId_) text = FindMenuCommandText(baseMenuId_, commandId);
    if (!text) return false;
    popup_->Append(cmd::WxIdFromCommand(commandId), Utf8(text->substr(0, kMaxCommandText)));
    return true;
}

void omCtxMenu::AppendTitle(const char* text) {
    if (!popup_) return;
    // A title gets a fresh id and is greyed, so it shows but can never be chosen or collide with a
    // command's id.
    wxMenuItem* item = popup_->Append(wxWindow::NewControlId(), wxString::FromUTF8(text));
    item->Enable(false);
}

void omCtxMenu::AppendItem(int flags, int commandId, const char* text) {
    if (!popup_) return;
    wxMenuItem* item =
        popup_->Append(cmd::WxIdFromCommand(commandId), wxString::FromUTF8(text), wxString(),
                       (flags & kItemChecked) ? wxITEM_CHECK : wxITEM_NORMAL);
    if (flags & kItemChecked) item->Check(true);
    if (flags & kItemGrayed) item->Enable(false);
}

void omCtxMenu::AppendSeparator() {
    if (popup_) popup_->AppendSeparator();
}

int omCtxMenu::Track(int x, int y, int flags) {
    // Takes ownership first, so the popup is dropped on every return path, including the early
    // ones.
    std::unique_ptr<wxMenu> popup = std::move(popup_);
    commandMenuId_ = 0;
    // An empty or missing popup shows nothing and returns 0; the routing stays set for a later
    // popup.
    if (!popup || popup->GetMenuItemCount() == 0) return 0;
    // wx pops menus up over a window: the one under the point, else the main window.
    const wxPoint at(x, y);
    wxWindow* host = wxFindWindowAtPoint(at);
    if (!host) host = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!host) return 0;
    const int picked = host->GetPopupMenuSelectionFromUser(*popup, host->ScreenToClient(at));
    // Dismissing the popup without a choice gives wxID_NONE, which is reported as 0 and routed to
    // nobody.
    if (picked == wxID_NONE) return 0;
    const int chosen = cmd::CommandFromWxId(picked);
    if (!(flags & kReturnCommand)) OnNotifyCommand(chosen);
    return chosen;
}

void omCtxMenu::OnNotifyCommand(int commandId) {
    // Copies and clears the routing before the call, so a handler that begins another popup keeps
    // that popup's routing, and a repeated notification goes nowhere.
    omCtxCmdTarget* target = target_;
    omCtxCallback callback = callback_;
    void* owner = owner_;
    target_ = nullptr;
    callback_ = nullptr;
    owner_ = nullptr;
    if (target) {
        target->OnCtxCommand(commandId, userValue_);
    } else if (callback) {
        callback(owner, commandId, userValue_);
    }
}

void omCtxMenu::EndPopup() {
    popup_.reset();
    commandMenuId_ = 0;
}

void omCtxMenu::Release() {
    EndPopup();
    target_ = nullptr;
    callback_ = nullptr;
    owner_ = nullptr;
}
