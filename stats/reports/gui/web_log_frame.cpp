/*
 * Creates the web logger's MDI child frame with no window id of its own, at the default position
 * and a fixed 400 x 250 size.
 */
#include "stats/reports/gui/web_log_frame.h"

wxIMPLEMENT_DYNAMIC_CLASS(CWebLogFrame, wxDocMDIChildFrame);

bool CWebLogFrame::Create(wxDocument* document, wxView* view, wxMDIParentFrame* parent,
                          const wxString& title) {
    return wxDocMDIChildFrame::Create(document, view, parent, wxID_ANY, title, wxDefaultPosition,
                                      wxSize(kWidth, kHeight));
}
