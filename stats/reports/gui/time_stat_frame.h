#pragma once

#include "foundation/ui/gui/max_mdi_child_frame.h"

class CTimeStatView;
class omWindowView;

// The MDI child frame of a load-over-time window: the chart over the whole
// client area.
class CTimeStatFrame : public omMaxMDIChildWnd {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;
    static constexpr uint32_t kHelpId = 2;

    CTimeStatFrame() = default;

    // Makes the frame and a view of `document` in it (`view`: one the
    // document template made, else a new chart view); false when either
    // fails (the caller then destroys the frame).
    bool Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title,
                omWindowView* view = nullptr);

    CTimeStatView* GetTimeStatView() const;
    uint32_t GetHelpId() const override { return kHelpId; }

  private:
    wxDECLARE_DYNAMIC_CLASS(CTimeStatFrame);
};
