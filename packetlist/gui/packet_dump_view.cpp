/*
 * The decoded-text pane of a packet-view container. It takes the container's text slot and stream
 * and names the container's hex view as its partner. Its context menu finds the address that a
 * right-clicked line shows, through the line tags and the decode modules. When no line shows one,
 * the event is left to the usual handling.
 */
#include "packetlist/gui/packet_dump_view.h"

#include <wx/event.h>

#include "addressdb/address_info.h"
#include "capture/gui/capture_app_context.h"
#include "decode/address_line_tag.h"
#include "decode/decode_module_manager.h"
#include "packetlist/gui/vexa_doc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketDumpView, CVexaRtfView);

CVexaRtfView* CPacketDumpView::Partner() const {
    CPacketViewContainer* container = ViewContainer();
    // Null when there is no container or its hex view is not an rtf view.
    return container ? dynamic_cast<CVexaRtfView*>(container->hexView) : nullptr;
}

wxView*& CPacketDumpView::ContainerSlot(CPacketViewContainer& container) const {
    return container.textView;
}

rtfctrlstream& CPacketDumpView::ContainerStream(CPacketViewContainer& container) const {
    return container.textStream;
}

wxWindow* CPacketDumpView::CreateViewWindow(wxWindow* parent) {
    wxWindow* window = CVexaRtfView::CreateViewWindow(parent);
    window->Bind(wxEVT_CONTEXT_MENU, &CPacketDumpView::OnContextMenu, this);
    return window;
}

IF_AddressInfo* CPacketDumpView::AddressAt(const wxPoint& point) const {
    CRtfPane* pane = Pane();
    CCaptureAppContext* app = GetCaptureAppContext();
    if (!pane || !app) return nullptr;
    const int line = pane->LineAt(point);
    // A negative line means the point lies on no line of text.
    if (line < 0) return nullptr;
    // A line that shows more than one address offers the first.
    for (const RtfLineTag& tag : pane->LineTags()) {
        if (tag.line != line) continue;
        if (IF_AddressInfo* info = FindTaggedAddress(app->GetDecodeModuleManager(), tag)) {
            return info;
        }
    }
    return nullptr;
}

void CPacketDumpView::OnContextMenu(wxContextMenuEvent& event) {
    CRtfPane* pane = Pane();
    // A menu asked for from the keyboard has no point: it names no line.
    const wxPoint screen = event.GetPosition();
    // The event gives screen coordinates, while the pane's lines are found by client coordinates.
    IF_AddressInfo* info =
        pane && screen != wxDefaultPosition ? AddressAt(pane->ScreenToClient(screen)) : nullptr;
    if (!info) {
        // Skip passes the event on, so the usual menu handling still runs.
        event.Skip();
        return;
    }
    // The menu opens at the pointer's screen position.
    info->ShowContextMenu({screen.x, screen.y});
}
