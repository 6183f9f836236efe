/*
 * Ties the hex pane to its packet-view container: its partner pane is the container's text view,
 * and it fills the container's hex slot and hex stream.
 */
#include "packetlist/gui/packet_hex_view.h"

#include "packetlist/gui/vexa_doc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketHexView, CVexaRtfView);

CVexaRtfView* CPacketHexView::Partner() const {
    CPacketViewContainer* container = ViewContainer();
    // Null when the pane has no container yet, or when the container's text view is not a
    // CVexaRtfView.
    return container ? dynamic_cast<CVexaRtfView*>(container->textView) : nullptr;
}

wxView*& CPacketHexView::ContainerSlot(CPacketViewContainer& container) const {
    return container.hexView;
}

rtfctrlstream& CPacketHexView::ContainerStream(CPacketViewContainer& container) const {
    return container.hexStream;
}
