#include "richtext/rtf_ctrl_stream.h"

#include <algorithm>
#include <cstring>

rtfctrlstream::~rtfctrlstream() {
    if (control_ && !Flushed()) Replace(true);
}

void rtfctrlstream::Replace(bool modified) { Flush(false, modified); }

void rtfctrlstream::Append(bool modified) { Flush(true, modified); }

void rtfctrlstream::Flush(bool atEnd, bool modified) {
    if (control_) {
        // Made when the control first reads it: a control that takes only
        // the body (the plain text of a dump) never pays for it.
        headerMade_ = false;
        phase_ = Phase::Header;
        readPos_ = 0;
        control_->StreamIn(*this, atEnd);
        phase_ = Phase::Done;
        control_->SetModified(modified);
    }
    Clear();
    flushed_ = true;
    flushedSize_ = Size();
}

std::string_view rtfctrlstream::PhaseText() const {
    switch (phase_) {
        case Phase::Header:
            return header_;
        case Phase::Body:
            return Text();
        case Phase::ClosingBrace:
            return "}";
        case Phase::Done:
            break;
    }
    return {};
}

size_t rtfctrlstream::ReadForControl(std::span<char> out) {
    if (phase_ == Phase::Header && !headerMade_) {
        header_.clear();
        AppendHeader(header_);
        headerMade_ = true;
    }
    size_t copied = 0;
    while (phase_ != Phase::Done && copied < out.size()) {
        const std::string_view text = PhaseText();
        const size_t n = std::min(text.size() - readPos_, out.size() - copied);
        std::memcpy(out.data() + copied, text.data() + readPos_, n);
        copied += n;
        readPos_ += n;
        if (readPos_ == text.size()) {
            phase_ = static_cast<Phase>(static_cast<int>(phase_) + 1);
            readPos_ = 0;
        }
    }
    return copied;
}
