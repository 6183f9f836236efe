// Writes the program's generated images into a folder (resources/images):
//   make_images <folder>
// The bar bitmaps are grey rounded bars on pure white: bar cells tint every
// grey pixel with their colour and turn white into the cell background.

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
    int width;
    int height;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel

    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 255) {}
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
};

bool WritePng(const Image& img, const std::string& path, bool alpha) {
    png_image out;
    std::memset(&out, 0, sizeof(out));
    out.version = PNG_IMAGE_VERSION;
    out.width = img.width;
    out.height = img.height;
    out.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgb;
    const void* pixels = img.rgba.data();
    if (!alpha) {
        out.format = PNG_FORMAT_RGB;
        for (size_t i = 0; i < img.rgba.size(); i += 4) {
            rgb.insert(rgb.end(), {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]});
        }
        pixels = rgb.data();
    }
    if (!png_image_write_to_file(&out, path.c_str(), 0, pixels, 0, nullptr)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), out.message);
        return false;
    }
    return true;
}

// A horizontal bar with round ends of radius h/2, lit from the top.
Image MakeBar(int width, int height) {
    Image img(width, height);
    const double r = height / 2.0;
    for (int y = 0; y < height; ++y) {
        const double cy = y + 0.5 - r;
        // Light at the top, darker towards the bottom; never pure white.
        const int shade = 250 - (150 * y) / (height - 1);
        for (int x = 0; x < width; ++x) {
            double cx = 0;
            if (x + 0.5 < r) cx = r - (x + 0.5);
            if (x + 0.5 > width - r) cx = x + 0.5 - (width - r);
            if (std::sqrt(cx * cx + cy * cy) > r) continue;  // stays white
            const auto s = static_cast<uint8_t>(shade);
            img.Set(x, y, s, s, s);
        }
    }
    return img;
}

// 16 x 16 application icon: three rising bars on a dark blue tile.
Image MakeIcon() {
    Image img(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool corner = (x == 0 || x == 15) && (y == 0 || y == 15);
            img.Set(x, y, 0x1E, 0x3C, 0x78, corner ? 0 : 255);
        }
    }
    const int heights[] = {5, 8, 11};
    for (int bar = 0; bar < 3; ++bar) {
        for (int y = 13 - heights[bar]; y < 13; ++y) {
            for (int x = 3 + bar * 4; x < 5 + bar * 4; ++x) img.Set(x, y, 0x7F, 0xD8, 0xFF);
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_images <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = WritePng(MakeBar(64, 12), dir + "/214_horz_bar.png", false);
    ok = WritePng(MakeBar(48, 10), dir + "/230_horz_bar_thin.png", false) && ok;
    ok = WritePng(MakeIcon(), dir + "/103_main_icon.png", true) && ok;
    return ok ? 0 : 1;
}
