#pragma once

#include <string>
#include <string_view>

#include "richtext/rtf_ctrl_stream.h"

// A pane without a window for the dump mode: it keeps the rich-text documents
// streamed into it, or only their bodies when the plain text is wanted later
// (the header holds just the font and colour tables, which plain text does
// not show), in a buffer reused from frame to frame.
class PaneCapture : public RtfControl {
  public:
    explicit PaneCapture(bool wholeDocuments) : wholeDocuments_(wholeDocuments) {}

    void StreamIn(rtfctrlstream& source, bool atEnd) override;
    void SetModified(bool) override {}
    int LineCount() const override;

    // Each document streamed in followed by a line end, or the bodies one
    // after the other.
    std::string_view Kept() const { return kept_; }

  private:
    const bool wholeDocuments_;
    std::string kept_;
    int documentLineEnds_ = 0;
};
