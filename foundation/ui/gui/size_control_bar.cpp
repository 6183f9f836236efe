#include "foundation/ui/gui/size_control_bar.h"

#include <wx/aui/framemanager.h>
#include <wx/sizer.h>

#include "foundation/ui/gui/combo_doc_frame.h"

wxIMPLEMENT_DYNAMIC_CLASS(omSizeControlBar, wxPanel);

omBarIdAllocator& omSizeControlBar::BarIds() {
    // One running id for all bars of the program (UI thread only).
    static omBarIdAllocator ids;
    return ids;
}

omSizeControlBar::~omSizeControlBar() {
    // A bar destroyed while its frame lives leaves the docking layout first.
    if (wxAuiManager* dock = wxAuiManager::GetManager(this)) {
        if (dock->GetPane(this).IsOk()) {
            dock->DetachPane(this);
            dock->Update();
        }
    }
}

bool omSizeControlBar::CreateBar(wxWindow* parent, wxClassInfo* childFrameClass,
                                 const omCreateContext& context, const wxString& title,
                                 const wxRect* rect, int barId) {
    barId_ = BarIds().Assign(barId);
    const wxRect r = rect ? *rect : wxRect(wxDefaultPosition, wxDefaultSize);
    if (!Create(parent, wxID_ANY, r.GetPosition(), r.GetSize(),
                wxTAB_TRAVERSAL | wxCLIP_CHILDREN)) {
        return false;
    }
    title_ = title;
    SetName(title);
    SetSizer(new wxBoxSizer(wxVERTICAL));
    wxObject* made = childFrameClass ? childFrameClass->CreateObject() : nullptr;
    child_ = dynamic_cast<omMDIComboDocChildFrame*>(made);
    if (!child_) {
        delete made;
        return false;
    }
    if (!child_->Create(this, context)) {
        // A half-made frame window goes with its parent bar; one never made is deleted here.
        if (!child_->GetHandle()) delete child_;
        child_ = nullptr;
        return false;
    }
    GetSizer()->Add(child_, 1, wxEXPAND);
    Layout();
    return true;
}
