/*
 * Turns an image resource into a top-level window's icon; other windows, and bitmaps that fail to
 * load, leave it unchanged.
 */
#include "foundation/ui/gui/frame_icon.h"

#include <wx/icon.h>
#include <wx/toplevel.h>

#include "foundation/ui/gui/resource_bitmap.h"

void SetFrameIcon(wxWindow* frame, int iconId) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(frame);
    if (!top) return;
    const wxBitmap bitmap = LoadResourceBitmap(iconId);
    if (!bitmap.IsOk()) return;
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    top->SetIcon(icon);
}
