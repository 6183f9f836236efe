#pragma once

// Menu commands as a user clicks them: only an item that is in a frame's
// menus and enabled is sent.

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "resources/command_ids.h"

// Whether `frame` shows the command in its menus, and enabled.
inline bool MenuHas(wxFrame* frame, int command) {
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    return bar && bar->FindItem(cmd::WxIdFromCommand(command)) != nullptr;
}
inline bool MenuEnabled(wxFrame* frame, int command) {
    if (!MenuHas(frame, command)) return false;
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return frame->GetMenuBar()->IsEnabled(cmd::WxIdFromCommand(command));
}

// A click on the command's item in `frame`'s menus. An item that is missing
// or greyed out fails the test and sends nothing.
inline void SendCommand(wxFrame* frame, int command) {
    if (!MenuEnabled(frame, command)) {
        ADD_FAILURE() << "menu command " << command
                      << (MenuHas(frame, command) ? " is greyed out" : " is not in the menus");
        return;
    }
    wxCommandEvent event(wxEVT_MENU, cmd::WxIdFromCommand(command));
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}
