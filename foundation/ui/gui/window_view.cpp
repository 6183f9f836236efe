/*
 * Ties wx document/view views to one window each. CreateInParent records the frame and document
 * and asks the subclass for its window, which is held through a weak reference, so a window wx has
 * already destroyed is not destroyed again. Documents send an int code and a pointer wrapped in
 * omViewHint, which OnUpdate unwraps for OnUpdateHint. FillFrameWithView creates or adopts a view,
 * links it to an MDI child frame both ways and lets its window fill the frame.
 */
#include "foundation/ui/gui/window_view.h"

#include <wx/docmdi.h>
#include <wx/sizer.h>
#include <wx/window.h>

wxIMPLEMENT_ABSTRACT_CLASS(omWindowView, wxView);

void UpdateAllViewsWithHint(wxDocument* doc, wxView* sender, int hint, void* object) {
    if (!doc) return;
    omViewHint h(hint, object);
    doc->UpdateAllViews(sender, &h);
}

omWindowView::~omWindowView() {
    if (wxWindow* w = window_.get()) w->Destroy();
}

bool omWindowView::CreateInParent(wxWindow* parent, wxWindow* frame, wxDocument* doc) {
    SetFrame(frame);
    if (doc) SetDocument(doc);
    window_ = CreateViewWindow(parent);
    return window_.get() != nullptr;
}

void omWindowView::OnUpdate(wxView* sender, wxObject* hint) {
    const auto* h = dynamic_cast<const omViewHint*>(hint);
    // Any hint that is not an omViewHint, null included, arrives as code 0 with no object.
    OnUpdateHint(sender, h ? h->Code() : 0, h ? h->Object() : nullptr);
}

omWindowView* CreateViewFromContext(const omCreateContext& context, wxWindow* parent,
                                    wxWindow* frame) {
    if (!context.newViewClass) return nullptr;
    wxObject* made = context.newViewClass->CreateObject();
    auto* view = dynamic_cast<omWindowView*>(made);
    // An object of a class that is no omWindowView is deleted rather than leaked.
    if (!view) {
        delete made;
        return nullptr;
    }
    if (!view->CreateInParent(parent, frame, context.currentDoc)) {
        delete view;
        return nullptr;
    }
    return view;
}

bool FillFrameWithView(wxDocMDIChildFrame& frame, wxDocument* document, omWindowView* view,
                       wxClassInfo* viewClass) {
    if (view) {
        if (!view->CreateInParent(&frame, &frame, document)) return false;
    } else {
        view = CreateViewFromContext({viewClass, document}, &frame, &frame);
        if (!view) return false;
    }
    // Both ways: a view that goes takes its frame with it, and the frame
    // forwards no event to a view or document that is gone.
    frame.SetView(view);
    view->SetDocChildFrame(&frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view->GetViewWindow(), 1, wxEXPAND);
    frame.SetSizer(sizer);
    frame.Layout();
    return true;
}
