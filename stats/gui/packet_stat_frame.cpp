/*
 * Builds a statistics child frame inside the MDI parent, with the capture document's menu bar plus
 * an Edit menu after File holding only Copy, and fills it with one statistics view that
 * GetStatView can fetch back.
 */
#include "stats/gui/packet_stat_frame.h"

#include <wx/menu.h>

#include "capture/gui/capture_doc_menu.h"
#include "foundation/ui/gui/window_view.h"
#include "resources/command_ids.h"
#include "stats/gui/packet_stat_view.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketStatFrame, wxDocMDIChildFrame);

bool CPacketStatFrame::Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title,
                              omWindowView* view) {
    // The frame starts at kWidth by kHeight (640 by 400), and it gets no menus when the base
    // create fails.
    if (!wxDocMDIChildFrame::Create(document, nullptr, parent, wxID_ANY, title, wxDefaultPosition,
                                    wxSize(kWidth, kHeight))) {
        return false;
    }
    auto* edit = new wxMenu;
    edit->Append(cmd::WxIdFromCommand(cmd::kEditCopy), "&Copy\tCtrl+C");
    wxMenuBar* bar = CreateCaptureDocMenuBar({.emptyBuffer = true, .properties = false});
    InsertMenuAfterFile(*bar, edit, "&Edit");
    SetMenuBar(bar);
    return FillFrameWithView(*this, document, view, wxCLASSINFO(CPacketStatView));
}

CPacketStatView* CPacketStatFrame::GetStatView() const {
    // Null when the frame has no view or its view is of another class.
    return dynamic_cast<CPacketStatView*>(GetView());
}
