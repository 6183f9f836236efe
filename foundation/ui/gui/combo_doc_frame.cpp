#include "foundation/ui/gui/combo_doc_frame.h"

#include <wx/aui/framemanager.h>
#include <wx/sizer.h>

#include "foundation/ui/gui/greyed_item_reason.h"

omMDIComboDocFrame::omMDIComboDocFrame() : dock_(std::make_unique<wxAuiManager>()) {}

omMDIComboDocFrame::~omMDIComboDocFrame() { dock_->UnInit(); }

bool omMDIComboDocFrame::Create(wxDocManager* manager, wxFrame* parent, wxWindowID id,
                                const wxString& title, const wxPoint& pos, const wxSize& size,
                                long style) {
    if (!wxDocMDIParentFrame::Create(manager, parent, id, title, pos, size, style)) return false;
    // Takes the MDI client area as the centre pane. A docked bar may take up
    // to half the frame's width, so that a window at its default size shows
    // a bar's texts whole.
    dock_->SetManagedWindow(this);
    dock_->SetDockSizeConstraint(0.5, 0.5);
    dock_->Update();
    ShowGreyedItemReasons(*this);
    return true;
}

void omMDIComboDocFrame::DockBarLeft(wxWindow* bar, const wxString& paneName, const wxString& title,
                                     const wxSize& size) {
    dock_->AddPane(bar, wxAuiPaneInfo()
                            .Name(paneName)
                            .Caption(title)
                            .Left()
                            .BestSize(size)
                            .FloatingSize(size)
                            .Dockable(true));
    // Laid out once the frame has the size it starts with: the first layout
    // of a dock fixes its width, which may not exceed a share of the frame's.
    CallAfter([this] { dock_->Update(); });
}

wxIMPLEMENT_DYNAMIC_CLASS(omMDIComboDocChildFrame, wxPanel);

omMDIComboDocChildFrame::~omMDIComboDocChildFrame() {
    // Views go before the windows: each view destroys its own window.
    std::vector<omWindowView*> views;
    views.swap(views_);
    for (omWindowView* view : views) delete view;
}

bool omMDIComboDocChildFrame::Create(wxWindow* bar, const omCreateContext& context) {
    if (!wxPanel::Create(bar, wxID_ANY, wxDefaultPosition, bar->GetClientSize(),
                         wxTAB_TRAVERSAL | wxCLIP_CHILDREN)) {
        return false;
    }
    SetSizer(new wxBoxSizer(wxVERTICAL));
    return OnCreateClient(context);
}

bool omMDIComboDocChildFrame::OnCreateClient(const omCreateContext& context) {
    omWindowView* view = CreateViewFromContext(context, this, this);
    if (!view) return false;
    AddView(view);
    Layout();
    return true;
}

void omMDIComboDocChildFrame::InitialUpdateFrame(wxDocument*, bool makeVisible) {
    for (omWindowView* view : views_) view->OnInitialUpdate();
    if (makeVisible) Show();
}
