#include "resources/image_resources.h"

#include <png.h>

#include <cstring>

#include "resources/embedded_images.h"

std::span<const uint8_t> FindImageResource(uint32_t id) {
    for (size_t i = 0; i < kEmbeddedImageCount; ++i) {
        if (kEmbeddedImages[i].id == id) return {kEmbeddedImages[i].data, kEmbeddedImages[i].size};
    }
    return {};
}

bool LoadImageResource(uint32_t id, omRgbImage& out) {
    std::span<const uint8_t> bytes = FindImageResource(id);
    if (bytes.empty()) return false;

    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGB;
    const png_color white = {255, 255, 255};
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, &white, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb = std::move(pixels);
    return true;
}
