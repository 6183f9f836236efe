#pragma once

#include "foundation/ui/gui/max_mdi_child_frame.h"

// The MDI child frame of a web logger (no help topic of its own).
class CWebLogFrame : public omMaxMDIChildWnd {
  public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 250;

    CWebLogFrame() = default;

    // Makes the frame for the view the template made; false when it fails
    // (the caller then destroys the frame).
    bool Create(wxDocument* document, wxView* view, wxMDIParentFrame* parent,
                const wxString& title);

  private:
    wxDECLARE_DYNAMIC_CLASS(CWebLogFrame);
};
