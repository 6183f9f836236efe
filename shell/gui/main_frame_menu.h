#pragma once

#include <wx/accel.h>
#include <wx/artprov.h>

#include <span>
#include <vector>

#include "resources/command_ids.h"
#include "shell/customize_profiles.h"

class wxMenuBar;

// The menu bar of the main window (menu resource 103), its items carrying
// wx ids of the commands.
wxMenuBar* CreateMainMenuBar();
// Every menu of the program's windows, in their order: the main window's
// with those a packet list's window adds (Edit, Capture, Packet List, New
// Window), the fullest document menu bar. The customize pages offer its
// commands by menu.
wxMenuBar* CreateAllMenusBar();
// The shortcut keys the program starts with, also of commands in no menu
// (Ctrl+W) and of the document windows' menus.
std::vector<CShortcutKey> DefaultShortcutKeys();
// Keys stored before the document windows' commands were among the shortcut
// keys hold none of them: those commands keep their starting keys, each
// where no stored command took it. Keys that hold any of them are returned
// as they are.
std::vector<CShortcutKey> WithDocumentWindowKeys(std::vector<CShortcutKey> keys);
// Shows each command's key in the menu bar's items (none for a command
// without one); the recent files keep their labels.
void ApplyShortcutLabels(wxMenuBar& bar, const std::vector<CShortcutKey>& keys);
// An accelerator table of shortcut keys; texts that are no key, or a key that
// types or moves without Ctrl or Alt, are left out (see NormaliseAccelerator).
wxAcceleratorTable MakeAccelerators(const std::vector<CShortcutKey>& keys);
// The commands the frame itself handles.
std::span<const int> FrameCommands();

// A toolbar button (command 0: a separator).
struct ToolbarButton {
    int command;
    const char* tip;
    wxArtID art;
};
std::span<const ToolbarButton> StandardToolbarButtons();
std::span<const ToolbarButton> PacketListToolbarButtons();
