/*
 * Base MDI document frame. Both constructors bind F1 help to the frame's help context and turn on
 * greyed item reasons. ActivateFrame maximizes the first frame that opens.
 */
#include "foundation/ui/gui/max_mdi_child_frame.h"

#include <wx/cshelp.h>

#include "foundation/ui/gui/greyed_item_reason.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/help_context.h"

omMaxMDIChildWnd::omMaxMDIChildWnd() {
    BindHelp();
    ShowGreyedItemReasons(*this);
}

omMaxMDIChildWnd::omMaxMDIChildWnd(wxDocument* doc, wxView* view, wxMDIParentFrame* parent,
                                   wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxDocMDIChildFrame(doc, view, parent, id, title, pos, size, style) {
    BindHelp();
    ShowGreyedItemReasons(*this);
}

uint32_t omMaxMDIChildWnd::GetHelpContext() const { return FrameHelpContext(GetHelpId()); }

void omMaxMDIChildWnd::BindHelp() {
    Bind(wxEVT_HELP, [this](wxHelpEvent& e) {
        omHelpService* help = GetAppHelpService();
        // With no help service, the event is skipped and goes on to other handlers.
        if (!help) {
            e.Skip();
            return;
        }
        help->ShowContext(GetHelpContext());
    });
}

void omMaxMDIChildWnd::ActivateFrame(int show) {
    wxMDIParentFrame* parent = GetMDIParent();
    // Maximizes only for the default show command, and only when the parent has no active child
    // yet.
    if (show == -1 && parent && !parent->GetActiveChild()) Maximize();
    Show();
    Activate();
}
