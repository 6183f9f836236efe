/*
 * Encodes both image kinds to PNG in memory through libpng. Each EncodePng first builds in its own
 * frame everything libpng will read: row pointers, packed indices, palette and transparency data.
 * It then fills a plain PngJob with pointers to them and calls RunJob. RunJob makes the libpng
 * structures, sets the header, palette, transparency and resolution, and writes the rows into the
 * output string through AppendData. A libpng error long-jumps back into RunJob, which frees
 * libpng's structures and returns false; the caller then clears any partial output.
 */
#include "platform/image/png_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/image/bmp_writer.h"

namespace platform {
namespace {

// Everything the libpng calls need, prepared before them: libpng reports errors
// by a long jump, which must not pass over objects with destructors.
struct PngJob {
    int width = 0;
    int height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    int dpi = 0;
    // palette, transparentAlphas, transparentColour and rows point into storage of the calling
    // EncodePng, which lasts through RunJob.
    const png_color* palette = nullptr;
    int paletteSize = 0;
    const png_byte* transparentAlphas = nullptr;
    int transparentCount = 0;
    const png_color_16* transparentColour = nullptr;
    // One pointer per row, top row first, each to bytes already in the layout the colour type and
    // bit depth call for.
    png_bytep* rows = nullptr;
    std::string* out = nullptr;
};

void AppendData(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the string given to png_set_write_fn, so every chunk libpng emits is
    // appended to the caller's output.
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Output goes to memory, so there is nothing to flush.
void FlushData(png_structp) {}

// Warnings are dropped; with no error function given, libpng's default handler long-jumps to the
// setjmp in RunJob.
void SilentWarning(png_structp, png_const_charp) {}

// No C++ objects live in this frame: a libpng error jumps back into it.
bool RunJob(const PngJob& job) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, SilentWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns nonzero when a later libpng call fails; the structures are freed before
    // returning false, so it must come before any call that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, job.out, AppendData, FlushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(job.width),
                 static_cast<png_uint_32>(job.height), job.bitDepth, job.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job.palette) png_set_PLTE(png, info, job.palette, job.paletteSize);
    // tRNS carries either per-entry alphas for a palette image or one colour key for an RGB image,
    // whichever the job holds.
    if (job.transparentAlphas || job.transparentColour) {
        png_set_tRNS(png, info, job.transparentAlphas, job.transparentCount, job.transparentColour);
    }
    if (job.dpi > 0) {
        const auto ppm = static_cast<png_uint_32>(DpiToPixelsPerMetre(job.dpi));
        png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    // Reads `height` rows through job.rows.
    png_write_image(png, job.rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string EncodePng(const RgbImage& image, std::optional<RgbColour> transparent) {
    std::string out;
    if (!image.Valid()) return out;
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    // libpng takes row pointers as non-const.
    auto* base = const_cast<png_bytep>(image.pixels.data());
    for (int y = 0; y < image.height; ++y) {
        // RGB rows are already unpadded red, green, blue triples, so they are passed without
        // copying.
        rows[y] = base + static_cast<size_t>(y) * image.width * 3;
    }
    // key is declared here so that the pointer stored in job stays valid through RunJob.
    png_color_16 key{};
    PngJob job;
    job.width = image.width;
    job.height = image.height;
    job.dpi = image.dpi;
    if (transparent) {
        key.red = RedOf(*transparent);
        key.green = GreenOf(*transparent);
        key.blue = BlueOf(*transparent);
        job.transparentColour = &key;
    }
    job.rows = rows.data();
    job.out = &out;
    // On failure any bytes libpng already appended are dropped, so the result is empty.
    if (!RunJob(job)) out.clear();
    return out;
}

std::string EncodePng(const IndexedImage& image) {
    std::string out;
    if (!image.Valid()) return out;
    const int bits = image.bitsPerPixel;
    // PNG rows are packed to whole bytes with no further padding: width 5 at 4 bits is (20 + 7) /
    // 8 = 3 bytes.
    const size_t rowBytes = (static_cast<size_t>(image.width) * bits + 7) / 8;
    std::vector<png_byte> packed(rowBytes * static_cast<size_t>(image.height), 0);
    // Valid guarantees a non-empty palette, so this does not wrap.
    const auto lastIndex = static_cast<uint8_t>(image.palette.size() - 1);
    for (int y = 0; y < image.height; ++y) {
        png_byte* row = packed.data() + static_cast<size_t>(y) * rowBytes;
        const uint8_t* p = image.indices.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            // An index past the palette is clamped to the last entry: with 3 entries, index 7
            // becomes 2.
            const uint8_t index = std::min(p[x], lastIndex);
            const size_t bit = static_cast<size_t>(x) * bits;
            // Pixels fill each byte from its high bits: at 1 bit, x = 3 is shifted by 8 - 1 - 3 =
            // 4.
            row[bit / 8] |= static_cast<png_byte>(index << (8 - bits - bit % 8));
        }
    }
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[y] = packed.data() + static_cast<size_t>(y) * rowBytes;

    std::vector<png_color> palette(image.palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {RedOf(image.palette[i]), GreenOf(image.palette[i]), BlueOf(image.palette[i])};
    }
    // Alpha values up to the transparent entry: only it is clear.
    std::vector<png_byte> alphas;
    if (image.transparentIndex >= 0 &&
        static_cast<size_t>(image.transparentIndex) < image.palette.size()) {
        // Entries past the tRNS list count as opaque, so the list stops at the transparent entry:
        // index 2 gives 255, 255, 0. An out-of-range index sets no transparency.
        alphas.assign(static_cast<size_t>(image.transparentIndex) + 1, 255);
        alphas.back() = 0;
    }
    PngJob job;
    job.width = image.width;
    job.height = image.height;
    job.dpi = image.dpi;
    job.colourType = PNG_COLOR_TYPE_PALETTE;
    // The image's 1, 4 or 8 bits, matching the packing above.
    job.bitDepth = bits;
    job.palette = palette.data();
    job.paletteSize = static_cast<int>(palette.size());
    if (!alphas.empty()) {
        job.transparentAlphas = alphas.data();
        job.transparentCount = static_cast<int>(alphas.size());
    }
    job.rows = rows.data();
    job.out = &out;
    if (!RunJob(job)) out.clear();
    return out;
}

bool WritePng(const std::filesystem::path& path, const RgbImage& image,
              std::optional<RgbColour> transparent) {
    const std::string bytes = EncodePng(image, transparent);
    // Empty bytes mean encoding failed, so nothing is written.
    return !bytes.empty() && WriteFileAtomically(path, bytes);
}

bool WritePng(const std::filesystem::path& path, const IndexedImage& image) {
    const std::string bytes = EncodePng(image);
    return !bytes.empty() && WriteFileAtomically(path, bytes);
}

}  // namespace platform
