#pragma once

#include "foundation/ui/gui/max_mdi_child_frame.h"

class omWindowView;

// The MDI child frame of a report generator: its message view over the whole
// client area.
class CReportFrame : public omMaxMDIChildWnd {
  public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 300;
    static constexpr uint32_t kHelpId = 3;

    CReportFrame() = default;

    // Makes the frame and shows `view` (made by the template) in it; false
    // when either fails (the caller then destroys the frame).
    bool Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title,
                omWindowView* view);
    uint32_t GetHelpId() const override { return kHelpId; }

  private:
    wxDECLARE_DYNAMIC_CLASS(CReportFrame);
};
