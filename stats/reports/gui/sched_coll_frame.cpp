/*
 * Builds the scheduled collector's MDI child frame at its default size and fills its client area
 * with the view's window through a vertical box sizer.
 */
#include "stats/reports/gui/sched_coll_frame.h"

#include <wx/sizer.h>

#include "foundation/ui/gui/window_view.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSchedCollFrame, wxDocMDIChildFrame);

bool CSchedCollFrame::Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title,
                             omWindowView* view) {
    if (!view || !wxDocMDIChildFrame::Create(document, view, parent, wxID_ANY, title,
                                             wxDefaultPosition, wxSize(kWidth, kHeight))) {
        return false;
    }
    // The view's window exists only after CreateInParent, so the sizer follows it.
    if (!view->CreateInParent(this, this, document)) return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view->GetViewWindow(), 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    return true;
}
