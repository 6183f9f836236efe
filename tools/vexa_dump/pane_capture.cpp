#include "tools/vexa_dump/pane_capture.h"

#include <span>

#include "packetlist/rtf_reader.h"

void PaneCapture::StreamIn(rtfctrlstream& source, bool atEnd) {
    if (!atEnd) {
        output_.clear();
        lineEnds_ = 0;
    }
    if (!keepRtf_) {
        // The header holds only the font and colour tables, which the plain
        // text does not show: the body alone gives the same text, without
        // reading the tables again for every frame.
        lineEnds_ += AppendRtfText(output_, source.Text());
        return;
    }
    const size_t start = output_.size();
    constexpr size_t kChunk = 4096;
    for (;;) {
        const size_t used = output_.size();
        output_.resize(used + kChunk);
        const size_t n = source.ReadForControl(std::span<char>(output_.data() + used, kChunk));
        output_.resize(used + n);
        if (n == 0) break;
    }
    lineEnds_ += CountRtfLines(std::string_view(output_).substr(start)) - 1;
    output_ += '\n';
}
