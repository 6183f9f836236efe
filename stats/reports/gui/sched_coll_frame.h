#pragma once

#include "foundation/ui/gui/max_mdi_child_frame.h"

class omWindowView;

// The MDI child frame of a scheduled collector: its message view over the
// whole client area.
class CSchedCollFrame : public omMaxMDIChildWnd {
  public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 300;
    static constexpr uint32_t kHelpId = 8;

    CSchedCollFrame() = default;

    // Makes the frame and shows `view` (made by the template) in it; false
    // when either fails (the caller then destroys the frame).
    bool Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title,
                omWindowView* view);
    uint32_t GetHelpId() const override { return kHelpId; }

  private:
    wxDECLARE_DYNAMIC_CLASS(CSchedCollFrame);
};
