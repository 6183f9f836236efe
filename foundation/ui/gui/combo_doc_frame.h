#pragma once

#include <wx/docmdi.h>
#include <wx/panel.h>

#include <memory>
#include <vector>

#include "foundation/ui/gui/window_view.h"

class wxAuiManager;

// The main frame's base: an MDI parent frame (tabbed) whose docking bars any
// side of the frame can take; wxAui manages the bars around the MDI area.
class omMDIComboDocFrame : public wxDocMDIParentFrame {
  public:
    omMDIComboDocFrame();
    ~omMDIComboDocFrame() override;

    bool Create(wxDocManager* manager, wxFrame* parent, wxWindowID id, const wxString& title,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_FRAME_STYLE);

    wxAuiManager& GetDockManager() { return *dock_; }
    // Docks a bar on the left as the pane paneName; it can be moved to any
    // side or float.
    void DockBarLeft(wxWindow* bar, const wxString& paneName, const wxString& title,
                     const wxSize& size);

  private:
    std::unique_ptr<wxAuiManager> dock_;
};

// The frame inside a docking bar: it holds the views of the bar's document
// and owns them (they are deleted with it).
class omMDIComboDocChildFrame : public wxPanel {
  public:
    omMDIComboDocChildFrame() = default;
    ~omMDIComboDocChildFrame() override;

    bool Create(wxWindow* bar, const omCreateContext& context);
    // The first update of every view, after the document is ready.
    void InitialUpdateFrame(wxDocument* doc, bool makeVisible);

    void AddView(omWindowView* view) { views_.push_back(view); }
    const std::vector<omWindowView*>& GetViews() const { return views_; }

  protected:
    // Makes the frame's views; by default one view of the context's class
    // over the whole frame.
    virtual bool OnCreateClient(const omCreateContext& context);

  private:
    std::vector<omWindowView*> views_;

    wxDECLARE_DYNAMIC_CLASS(omMDIComboDocChildFrame);
};
