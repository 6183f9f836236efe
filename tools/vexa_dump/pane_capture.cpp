/*
 * Captures what the detail panes stream into a rich-text control that has no window. If StreamIn
 * is not at the end of the stream, it drops what was kept, which starts a new frame. It then
 * either appends the source's plain text, or reads the whole document in 4096-byte chunks, adds
 * its line ends to a count and closes the document with a newline. LineCount answers from that
 * count, or counts the lines of the kept text.
 */
#include "tools/vexa_dump/pane_capture.h"

#include <span>

#include "richtext/rtf_reader.h"

void PaneCapture::StreamIn(rtfctrlstream& source, bool atEnd) {
    if (!atEnd) {
        kept_.clear();
        documentLineEnds_ = 0;
    }
    if (!wholeDocuments_) {
        kept_ += source.Text();
        return;
    }
    const size_t start = kept_.size();
    constexpr size_t kChunk = 4096;
    for (;;) {
        const size_t used = kept_.size();
        kept_.resize(used + kChunk);
        const size_t n = source.ReadForControl(std::span<char>(kept_.data() + used, kChunk));
        kept_.resize(used + n);
        if (n == 0) break;
    }
    documentLineEnds_ += CountRtfLines(std::string_view(kept_).substr(start)) - 1;
    kept_ += '\n';
}

// Bodies are counted only when asked: the dump itself never asks.
int PaneCapture::LineCount() const {
    return wholeDocuments_ ? documentLineEnds_ + 1 : CountRtfLines(kept_);
}
