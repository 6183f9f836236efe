#include "addressdb/address_menu_hook.h"

#include <atomic>

namespace {

std::atomic<IF_AddressContextMenu*>& InstalledMenu() {
    static std::atomic<IF_AddressContextMenu*> menu{nullptr};
    return menu;
}

}  // namespace

void SetAddressContextMenu(IF_AddressContextMenu* menu) {
    InstalledMenu().store(menu, std::memory_order_release);
}

void ShowAddressContextMenu(IF_AddressInfo& info, AddrScreenPoint where) {
    if (IF_AddressContextMenu* menu = InstalledMenu().load(std::memory_order_acquire)) {
        menu->Show(info, where);
    }
}
