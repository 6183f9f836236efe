#include "foundation/ui/gui/frame_icon.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/toplevel.h>

#include <cstdint>
#include <span>

#include "resources/image_resources.h"

void SetFrameIcon(wxWindow* frame, int iconId) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(frame);
    if (!top) return;
    std::span<const uint8_t> png = FindImageResource(static_cast<uint32_t>(iconId));
    if (png.empty()) return;
    wxMemoryInputStream in(png.data(), png.size());
    wxImage image;
    if (!image.LoadFile(in, wxBITMAP_TYPE_PNG)) return;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    top->SetIcon(icon);
}
