#include "stats/reports/gui/time_stat_frame.h"

#include <wx/sizer.h>

#include "stats/reports/gui/time_stat_view.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTimeStatFrame, wxDocMDIChildFrame);

bool CTimeStatFrame::Create(wxDocument* document, wxMDIParentFrame* parent, const wxString& title,
                            omWindowView* view) {
    if (!wxDocMDIChildFrame::Create(document, nullptr, parent, wxID_ANY, title, wxDefaultPosition,
                                    wxSize(kWidth, kHeight))) {
        return false;
    }
    if (view) {
        if (!view->CreateInParent(this, this, document)) return false;
    } else {
        omCreateContext context{wxCLASSINFO(CTimeStatView), document};
        view = CreateViewFromContext(context, this, this);
        if (!view) return false;
    }
    SetView(view);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view->GetViewWindow(), 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    return true;
}

CTimeStatView* CTimeStatFrame::GetTimeStatView() const {
    return dynamic_cast<CTimeStatView*>(GetView());
}
