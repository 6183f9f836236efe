#pragma once

#include <wx/panel.h>

#include "foundation/ui/bar_id_allocator.h"
#include "foundation/ui/gui/window_view.h"

class omMDIComboDocChildFrame;

// A docking bar that hosts a frame (and through it a document's views).
// Bars asked for with the shared id 59440 get running ids 59440, 59441, ...
// Bar ids lie above wx's window id range: they name the bar's docking pane,
// while the bar window itself has an id of wx's choosing.
class omSizeControlBar : public wxPanel {
  public:
    static constexpr int kSharedBarId = omBarIdAllocator::kFirstBarId;

    omSizeControlBar() = default;
    ~omSizeControlBar() override;

    // Creates the bar in parent with the title, then the child frame of
    // childFrameClass over the bar's whole area with the create context.
    // False when either cannot be made.
    bool CreateBar(wxWindow* parent, wxClassInfo* childFrameClass, const omCreateContext& context,
                   const wxString& title, const wxRect* rect, int barId);

    omMDIComboDocChildFrame* GetChildFrame() const { return child_; }
    const wxString& GetTitle() const { return title_; }
    int GetBarId() const { return barId_; }
    // The docking pane name of a bar id.
    static wxString PaneName(int barId) { return wxString::Format("bar%d", barId); }

  private:
    static omBarIdAllocator& BarIds();

    omMDIComboDocChildFrame* child_ = nullptr;
    wxString title_;
    int barId_ = 0;

    wxDECLARE_DYNAMIC_CLASS(omSizeControlBar);
};
