#pragma once

#include <cstddef>
#include <cstdint>

// The table that the build generates from resources/images/<id>_<name>.png.
struct omEmbeddedImage {
    uint32_t id;
    const unsigned char* data;
    size_t size;
};

extern const omEmbeddedImage kEmbeddedImages[];
extern const size_t kEmbeddedImageCount;
