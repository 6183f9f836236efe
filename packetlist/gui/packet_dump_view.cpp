#include "packetlist/gui/packet_dump_view.h"

#include "packetlist/gui/vexa_doc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketDumpView, CVexaRtfView);

CVexaRtfView* CPacketDumpView::Partner() const {
    CPacketViewContainer* container = ViewContainer();
    return container ? dynamic_cast<CVexaRtfView*>(container->hexView) : nullptr;
}

wxView*& CPacketDumpView::ContainerSlot(CPacketViewContainer& container) const {
    return container.textView;
}

rtfctrlstream& CPacketDumpView::ContainerStream(CPacketViewContainer& container) const {
    return container.textStream;
}
