#pragma once

#include "packetlist/gui/vexa_rtf_view.h"

// The pane with the offsets and hex bytes of the selected packet, line for
// line beside the decoded text.
class CPacketHexView : public CVexaRtfView {
  public:
    CVexaRtfView* Partner() const override;
    int HelpContextId() const override { return 0x60007; }

  protected:
    wxView*& ContainerSlot(CPacketViewContainer& container) const override;
    rtfctrlstream& ContainerStream(CPacketViewContainer& container) const override;

  private:
    wxDECLARE_DYNAMIC_CLASS(CPacketHexView);
};
