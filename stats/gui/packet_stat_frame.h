#pragma once

#include "foundation/ui/gui/max_mdi_child_frame.h"

class CPacketStatView;
class omWindowView;

// The MDI child frame of a statistics window: one statistics view over the
// whole client area.
class CPacketStatFrame : public omMaxMDIChildWnd {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;
    // Help on the frame opens context 0x60001, as on its grid.
    static constexpr uint32_t kHelpId = 1;

    CPacketStatFrame() = default;

    // Makes the frame and a view of `document` in it (`view`: one the
    // document template made, else a new statistics view); false when either
    // fails (the caller then destroys the frame).
    bool Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title,
                omWindowView* view = nullptr);

    CPacketStatView* GetStatView() const;
    uint32_t GetHelpId() const override { return kHelpId; }

  private:
    wxDECLARE_DYNAMIC_CLASS(CPacketStatFrame);
};
