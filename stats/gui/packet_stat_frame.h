#pragma once

#include "foundation/ui/gui/max_mdi_child_frame.h"

class CPacketStatView;

// The MDI child frame of a statistics window: one statistics view over the
// whole client area.
class CPacketStatFrame : public omMaxMDIChildWnd {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;

    CPacketStatFrame() = default;

    // Makes the frame and its view of `document`; false when either fails
    // (the frame is then destroyed by the caller).
    bool Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title);

    CPacketStatView* GetStatView() const;

  private:
    wxDECLARE_DYNAMIC_CLASS(CPacketStatFrame);
};
