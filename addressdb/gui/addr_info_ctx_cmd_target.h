#pragma once

#include <cstdint>

#include "addressdb/address_menu_hook.h"
#include "foundation/ui/gui/ctx_menu.h"

class CAddrInfo;

// Receives the command chosen in an address's context menu, with the info the
// menu was opened for as the user value. One for the program.
class CAddrInfoCtxCmdTarget : public omCtxCmdTarget {
  public:
    static CAddrInfoCtxCmdTarget& Get();

    void OnCtxCommand(int commandId, intptr_t userValue) override;

    // Command 32794 (any other does nothing): the edit dialog on the info;
    // OK stores its values and tells every view that names changed. True
    // when the user pressed OK.
    static bool EditInfo(CAddrInfo& info, int commandId);
};

// The context menu of an address ("&Properties"), which the application
// installs as the address infos' menu (SetAddressContextMenu).
class CAddressContextMenu : public IF_AddressContextMenu {
  public:
    static CAddressContextMenu& Get();

    void Show(IF_AddressInfo& info, AddrScreenPoint where) override;

    // Starts the popup for the info (without showing it); false for an
    // address that has no menu (a placeholder).
    static bool Build(IF_AddressInfo& info);
};
