#pragma once

#include <string>
#include <string_view>

#include "packetlist/rtf_ctrl_stream.h"

// A pane without a window for the dump mode: it keeps what is streamed into it
// as plain text, or as the rich-text documents themselves, in buffers that are
// reused from frame to frame, so that it stops allocating once it has held
// its largest dump.
class PaneCapture : public RtfControl {
  public:
    explicit PaneCapture(bool keepRtf) : keepRtf_(keepRtf) {}

    void StreamIn(rtfctrlstream& source, bool atEnd) override;
    void SetModified(bool) override {}
    int LineCount() const override { return lineEnds_ + 1; }

    // The plain text of the pane, or each document streamed in followed by a
    // line end.
    std::string_view Output() const { return output_; }

  private:
    const bool keepRtf_;
    std::string output_;
    int lineEnds_ = 0;
};
