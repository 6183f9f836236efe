#include "foundation/ui/gui/greyed_item_reason.h"

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The frame whose status bar speaks for `frame`: itself, or the top-level
// window a document window lies in.
wxFrame* StatusFrame(wxFrame& frame) {
    if (frame.GetStatusBar()) return &frame;
    auto* top = dynamic_cast<wxFrame*>(wxGetTopLevelParent(frame.GetParent()));
    return top && top->GetStatusBar() ? top : nullptr;
}

}  // namespace

void EnableOrSayWhy(wxUpdateUIEvent& event, bool enable, std::string_view reason) {
    event.Enable(enable);
    auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject());
    wxMenuItem* item = menu ? menu->FindItem(event.GetId()) : nullptr;
    if (!item) return;
    const wxString help = enable ? wxString() : wxString::FromUTF8(reason.data(), reason.size());
    if (item->GetHelp() != help) item->SetHelp(help);
}

wxString GreyedItemReasons(wxMenu& menu) {
    // Reasons in the order of their first item, each with its items' names.
    std::vector<std::pair<wxString, wxString>> reasons;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator() || item->IsEnabled() || item->GetHelp().empty()) continue;
        // "Save As", not "Save As...": the name ends the reason's list.
        wxString name = item->GetItemLabelText();
        name.EndsWith("...", &name);
        auto same = std::find_if(reasons.begin(), reasons.end(),
                                 [&](const auto& r) { return r.first == item->GetHelp(); });
        if (same == reasons.end()) {
            reasons.emplace_back(item->GetHelp(), name);
        } else {
            same->second += ", " + name;
        }
    }
    wxString text;
    for (const auto& [reason, names] : reasons) {
        text += (text.empty() ? "" : "   ") + names + ": " + reason;
    }
    return text;
}

void ShowGreyedItemReasons(wxFrame& frame) {
    // Whether the status bar shows reasons now (and keeps what it showed).
    auto showing = std::make_shared<bool>(false);
    frame.Bind(wxEVT_MENU_OPEN, [&frame, showing](wxMenuEvent& event) {
        event.Skip();
        wxMenu* menu = event.GetMenu();
        wxFrame* status = StatusFrame(frame);
        if (!menu || !status) return;
        // The items' states of this moment, before the reasons are read.
        frame.DoMenuUpdates(menu);
        const wxString reasons = GreyedItemReasons(*menu);
        if (reasons.empty()) return;
        status->DoGiveHelp(reasons, true);
        *showing = true;
    });
    frame.Bind(wxEVT_MENU_CLOSE, [&frame, showing](wxMenuEvent& event) {
        event.Skip();
        if (!*showing) return;
        *showing = false;
        if (wxFrame* status = StatusFrame(frame)) status->DoGiveHelp(wxString(), false);
    });
}
