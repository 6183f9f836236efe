#pragma once

#include "foundation/ui/gui/max_mdi_child_frame.h"

class omWindowView;

// The MDI child frame of a schedule document (a report generator or a
// scheduled collector): its message view over the whole client area.
class CScheduleFrame : public omMaxMDIChildWnd {
  public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 300;

    explicit CScheduleFrame(uint32_t helpId) : helpId_(helpId) {}

    // Makes the frame and shows `view` (made by the template) in it; false
    // when either fails (the caller then destroys the frame).
    bool Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title,
                omWindowView* view);
    uint32_t GetHelpId() const override { return helpId_; }

  private:
    uint32_t helpId_;

    wxDECLARE_CLASS(CScheduleFrame);
};
