/*
 * Loads an image from the program's embedded PNG resources as a bitmap.
 */
#include "foundation/ui/gui/resource_bitmap.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdint>
#include <span>

#include "resources/image_resources.h"

wxBitmap LoadResourceBitmap(int imageId) {
    std::span<const uint8_t> png = FindImageResource(static_cast<uint32_t>(imageId));
    // A missing resource and an undecodable PNG both give an invalid bitmap.
    if (png.empty()) return wxBitmap();
    wxMemoryInputStream in(png.data(), png.size());
    wxImage image;
    if (!image.LoadFile(in, wxBITMAP_TYPE_PNG)) return wxBitmap();
    return wxBitmap(image);
}
