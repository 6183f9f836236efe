#pragma once

class IF_AddressInfo;

// A point in screen coordinates, where the context menu of an address opens.
struct AddrScreenPoint {
    int x = 0;
    int y = 0;
};

// The address context menu lives in the GUI; the headless infos reach it
// through this interface, which the GUI installs once it has a main window.
class IF_AddressContextMenu {
  public:
    virtual void Show(IF_AddressInfo& info, AddrScreenPoint where) = 0;

  protected:
    ~IF_AddressContextMenu() = default;
};

// Installs the menu (null removes it); the caller keeps it alive until removed.
void SetAddressContextMenu(IF_AddressContextMenu* menu);

// Opens the menu for the info; does nothing while no menu is installed.
void ShowAddressContextMenu(IF_AddressInfo& info, AddrScreenPoint where);
