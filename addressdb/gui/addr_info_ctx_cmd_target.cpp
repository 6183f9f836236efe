/*
 * Connects an address's context menu to its edit dialog. CAddressContextMenu::Build opens the
 * shared popup for CAddrInfoCtxCmdTarget, passing the info's address as the user value. When a
 * command is chosen, OnCtxCommand turns that value back into the info and hands it to EditInfo.
 * Both objects are function-local statics.
 */
#include "addressdb/gui/addr_info_ctx_cmd_target.h"

#include "addressdb/address_info.h"
#include "addressdb/gui/address_app_context.h"
#include "addressdb/gui/dlg_edit_address_info.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "resources/view_hints.h"

CAddrInfoCtxCmdTarget& CAddrInfoCtxCmdTarget::Get() {
    static CAddrInfoCtxCmdTarget target;
    return target;
}

void CAddrInfoCtxCmdTarget::OnCtxCommand(int commandId, intptr_t userValue) {
    // The value is the pointer Build stored; a zero value does nothing.
    if (auto* info = reinterpret_cast<CAddrInfo*>(userValue)) EditInfo(*info, commandId);
}

bool CAddrInfoCtxCmdTarget::EditInfo(CAddrInfo& info, int commandId) {
    if (commandId != cmd::kEditProperties) return false;
    // No parent: the dialog is modal over the whole program.
    CDlgEditAddressInfo dialog(nullptr, &info);
    if (dialog.ShowModal() != wxID_OK) return false;
    // Values reach the info only after OK; Cancel leaves it unchanged.
    dialog.Apply();
    if (CAddressAppContext* context = GetAddressAppContext()) {
        context->UpdateAllDocumentViews(nullptr, viewhint::kAddressNamesChanged, nullptr);
    }
    return true;
}

CAddressContextMenu& CAddressContextMenu::Get() {
    static CAddressContextMenu menu;
    return menu;
}

bool CAddressContextMenu::Build(IF_AddressInfo& info) {
    if (info.IsPlaceholder()) return false;
    // Every real info is a database info; the menu edits it.
    auto* edited = dynamic_cast<CAddrInfo*>(&info);
    if (!edited) return false;
    omCtxMenu& menu = omCtxMenu::Get();
    menu.BeginForTarget(&CAddrInfoCtxCmdTarget::Get(), reinterpret_cast<intptr_t>(edited), nullptr);
    menu.LoadCommandMenu(res::kMenuContext);
    // The result of appending the command decides whether Show tracks the popup.
    return menu.AppendCommand(cmd::kEditProperties);
}

void CAddressContextMenu::Show(IF_AddressInfo& info, AddrScreenPoint where) {
    if (Build(info)) omCtxMenu::Get().Track(where.x, where.y);
}
