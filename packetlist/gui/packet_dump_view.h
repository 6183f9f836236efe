#pragma once

#include "packetlist/gui/vexa_rtf_view.h"

// The pane with the decoded text of the selected packet: a horizontal scroll
// bar and no vertical one (the hex pane beside it carries that).
class CPacketDumpView : public CVexaRtfView {
  public:
    CVexaRtfView* Partner() const override;
    int HelpContextId() const override { return 0x60006; }

  protected:
    wxView*& ContainerSlot(CPacketViewContainer& container) const override;
    rtfctrlstream& ContainerStream(CPacketViewContainer& container) const override;
    bool HasVerticalBar() const override { return false; }

  private:
    wxDECLARE_DYNAMIC_CLASS(CPacketDumpView);
};
