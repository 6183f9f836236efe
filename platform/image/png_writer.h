#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/image/image.h"

namespace platform {

// PNG files through libpng. A 24-bit image is written as RGB, with the given
// colour marked transparent when there is one; a palette image keeps its
// depth (1, 4 or 8 bits) and marks its transparent entry. A resolution above
// 0 is written as the physical pixel size. Empty when the image is invalid or
// libpng fails.
std::string EncodePng(const RgbImage& image, std::optional<RgbColour> transparent = std::nullopt);
std::string EncodePng(const IndexedImage& image);

// Writes the file through a temporary file renamed into place; false when the
// image cannot be encoded or the file cannot be written (an old file then stays).
bool WritePng(const std::filesystem::path& path, const RgbImage& image,
              std::optional<RgbColour> transparent = std::nullopt);
bool WritePng(const std::filesystem::path& path, const IndexedImage& image);

}  // namespace platform
