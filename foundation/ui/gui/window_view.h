#pragma once

#include <wx/docview.h>
#include <wx/weakref.h>

// View hints as the program's documents send them: a code and an object
// (a sink, a document, a CDisplayMessage ...). A null wx hint is code 0, the
// initial update.
class omViewHint : public wxObject {
  public:
    omViewHint(int code, void* object) : code_(code), object_(object) {}
    int Code() const { return code_; }
    void* Object() const { return object_; }

  private:
    int code_;
    void* object_;
};

// Sends a hint to every view of a document except the sender.
void UpdateAllViewsWithHint(wxDocument* doc, wxView* sender, int hint, void* object);

// What a frame needs to create its views: the view's class and the document.
struct omCreateContext {
    wxClassInfo* newViewClass = nullptr;
    wxDocument* currentDoc = nullptr;
};

// Base of the program's views: a view shows itself in one window that it
// creates in its frame (or a splitter pane of it). Frames own their views and
// delete them when they close; a view deletes its window with itself.
class omWindowView : public wxView {
  public:
    ~omWindowView() override;

    // Attaches the document and creates the view's window in parent; frame is
    // the frame that shows it (for icons and titles).
    bool CreateInParent(wxWindow* parent, wxWindow* frame, wxDocument* doc);
    wxWindow* GetViewWindow() const { return window_.get(); }

    // The first update after the frame was made: hint 0.
    virtual void OnInitialUpdate() { OnUpdateHint(nullptr, 0, nullptr); }
    virtual void OnUpdateHint(wxView* sender, int hint, void* object) {}

    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC*) override {}

  protected:
    virtual wxWindow* CreateViewWindow(wxWindow* parent) = 0;

  private:
    wxWeakRef<wxWindow> window_;

    wxDECLARE_ABSTRACT_CLASS(omWindowView);
};

// Creates the context's view in parent; null when the class is no
// omWindowView or its window cannot be made.
omWindowView* CreateViewFromContext(const omCreateContext& context, wxWindow* parent,
                                    wxWindow* frame);

class wxDocMDIChildFrame;
// Makes a frame's only view: the given view's window in the frame, or a new
// view of `viewClass` when none is given; it becomes the frame's view and its
// window fills the frame. False when the view cannot be made.
bool FillFrameWithView(wxDocMDIChildFrame& frame, wxDocument* document, omWindowView* view,
                       wxClassInfo* viewClass);
