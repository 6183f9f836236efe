/*
 * Creates the MDI child frame of a load-over-time window at its default size with the capture menu
 * bar, then fills it with the given view, or a new CTimeStatView when none is given.
 */
#include "stats/reports/gui/time_stat_frame.h"

#include "capture/gui/capture_doc_menu.h"
#include "foundation/ui/gui/window_view.h"
#include "stats/reports/gui/time_stat_view.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTimeStatFrame, wxDocMDIChildFrame);

bool CTimeStatFrame::Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title,
                            omWindowView* view) {
    // The base frame is made without a view; FillFrameWithView attaches one afterwards.
    if (!wxDocMDIChildFrame::Create(document, nullptr, parent, wxID_ANY, title, wxDefaultPosition,
                                    wxSize(kWidth, kHeight))) {
        return false;
    }
    SetMenuBar(CreateCaptureDocMenuBar({.emptyBuffer = false, .properties = false}));
    return FillFrameWithView(*this, document, view, wxCLASSINFO(CTimeStatView));
}

// Null when the frame's view is not a CTimeStatView.
CTimeStatView* CTimeStatFrame::GetTimeStatView() const {
    return dynamic_cast<CTimeStatView*>(GetView());
}
