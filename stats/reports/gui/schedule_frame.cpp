/*
 * Sets up a schedule document's MDI child frame at its default size, gives it the capture menu
 * bar, then fills it with the given view.
 */
#include "stats/reports/gui/schedule_frame.h"

#include "capture/gui/capture_doc_menu.h"
#include "foundation/ui/gui/window_view.h"

wxIMPLEMENT_CLASS(CScheduleFrame, wxDocMDIChildFrame);

bool CScheduleFrame::Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title,
                            omWindowView* view) {
    // A null view fails before the base frame window is made.
    if (!view || !wxDocMDIChildFrame::Create(document, view, parent, wxID_ANY, title,
                                             wxDefaultPosition, wxSize(kWidth, kHeight))) {
        return false;
    }
    // The menu bar leaves out the empty-buffer and properties entries.
    SetMenuBar(CreateCaptureDocMenuBar({.emptyBuffer = false, .properties = false}));
    return FillFrameWithView(*this, document, view, nullptr);
}
