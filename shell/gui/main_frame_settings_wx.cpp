/*
 * Converts between a wx top-level window and the stored tagWINDOWPLACEMENT form, and switches its
 * stay-on-top style. TakeWindowPlacement records the current rectangle and show state;
 * ApplyWindowPlacement restores size, maximised state and visibility from a CPlacementPlan.
 */
#include "shell/gui/main_frame_settings_wx.h"

#include <wx/toplevel.h>

tagWINDOWPLACEMENT TakeWindowPlacement(const wxTopLevelWindow& frame) {
    tagWINDOWPLACEMENT placement{};
    placement.length = sizeof(tagWINDOWPLACEMENT);
    placement.showCmd = frame.IsIconized()   ? kShowMinimized
                        : frame.IsMaximized() ? kShowMaximized
                                              : kShowNormal;
    // The toolkit does not tell a maximised window's restored rectangle: a
    // maximised window is stored with the rectangle it fills.
    const wxRect rect = frame.GetRect();
    placement.normalLeft = rect.GetLeft();
    placement.normalTop = rect.GetTop();
    // The stored right and bottom are exclusive while wxRect's are the last pixel: a window 100
    // wide at left 10 has GetRight 109 and stores right 110.
    placement.normalRight = rect.GetRight() + 1;
    placement.normalBottom = rect.GetBottom() + 1;
    return placement;
}

void ApplyWindowPlacement(wxTopLevelWindow& frame, const CPlacementPlan& plan) {
    const tagWINDOWPLACEMENT& p = plan.placement;
    const int width = p.normalRight - p.normalLeft;
    const int height = p.normalBottom - p.normalTop;
    // An empty or inverted stored rectangle leaves the window's size alone.
    if (width > 0 && height > 0) frame.SetSize(p.normalLeft, p.normalTop, width, height);
    // A hidden stored state takes its show state from the plan's showCommand, and the window is
    // then not shown here.
    const int32_t show = p.showCmd == kShowHide ? plan.showCommand : p.showCmd;
    frame.Maximize(show == kShowMaximized);
    if (p.showCmd != kShowHide && !frame.IsShown()) frame.Show();
}

bool IsTopmost(const wxTopLevelWindow& frame) { return frame.HasFlag(wxSTAY_ON_TOP); }

void SetTopmost(wxTopLevelWindow& frame, bool topmost) {
    long style = frame.GetWindowStyleFlag();
    style = topmost ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP);
    frame.SetWindowStyleFlag(style);
}
