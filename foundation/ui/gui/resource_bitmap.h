#pragma once

#include <wx/bitmap.h>

// An image of the program's resources with its transparency; an invalid
// bitmap when the program has no such image.
wxBitmap LoadResourceBitmap(int imageId);
