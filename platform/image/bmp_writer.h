#pragma once

#include <filesystem>
#include <string>

#include "platform/image/image.h"

namespace platform {

// Windows bitmap files: a 14-byte file header, a 40-byte information header,
// the palette (blue, green, red, 0 per entry) and the rows bottom to top, each
// padded to a multiple of 4 bytes; all numbers little-endian. The resolution is
// written in pixels per metre (0 when not set). Empty for an invalid image.
std::string EncodeBmp(const RgbImage& image);
std::string EncodeBmp(const IndexedImage& image);

// Writes the file through a temporary file renamed into place; false when the
// image is invalid or the file cannot be written (an old file then stays).
bool WriteBmp(const std::filesystem::path& path, const RgbImage& image);
bool WriteBmp(const std::filesystem::path& path, const IndexedImage& image);

// Pixels per metre for a resolution in dots per inch (0 stays 0).
int32_t DpiToPixelsPerMetre(int dpi);

}  // namespace platform
