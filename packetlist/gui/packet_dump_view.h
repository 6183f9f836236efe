#pragma once

#include "packetlist/gui/vexa_rtf_view.h"

class IF_AddressInfo;
class wxContextMenuEvent;

// The pane with the decoded text of the selected packet: a horizontal scroll
// bar and no vertical one (the hex pane beside it carries that). A right-click
// on a line that shows an address opens that address's menu at the pointer.
class CPacketDumpView : public CVexaRtfView {
  public:
    CVexaRtfView* Partner() const override;
    int HelpContextId() const override { return 0x60006; }

    // The database entry of the address the line at a point of the pane
    // shows; null where no line shows one the database holds.
    IF_AddressInfo* AddressAt(const wxPoint& point) const;

  protected:
    wxView*& ContainerSlot(CPacketViewContainer& container) const override;
    rtfctrlstream& ContainerStream(CPacketViewContainer& container) const override;
    bool HasVerticalBar() const override { return false; }
    wxWindow* CreateViewWindow(wxWindow* parent) override;

  private:
    void OnContextMenu(wxContextMenuEvent& event);

    wxDECLARE_DYNAMIC_CLASS(CPacketDumpView);
};
