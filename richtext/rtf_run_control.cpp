/*
 * Reads the stream in 4096-byte chunks until a read returns nothing, then parses the whole text
 * into the kept document, emptying the document first unless appending.
 */
#include "richtext/rtf_run_control.h"

#include <span>

void RtfRunControl::StreamIn(rtfctrlstream& source, bool atEnd) {
    constexpr size_t kChunk = 4096;
    received_.clear();
    for (;;) {
        const size_t used = received_.size();
        received_.resize(used + kChunk);
        const size_t n = source.ReadForControl(std::span<char>(received_.data() + used, kChunk));
        received_.resize(used + n);
        if (n == 0) break;
    }
    if (!atEnd) document_.Clear();
    AppendRtf(document_, received_);
}
