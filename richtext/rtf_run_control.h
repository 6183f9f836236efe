#pragma once

#include <string>

#include "richtext/rtf_ctrl_stream.h"
#include "richtext/rtf_reader.h"

// A text control without a window: it keeps what is streamed into it as
// styled runs. Tools and tests use it where the GUI uses its panes, and the
// panes draw the same runs.
class RtfRunControl : public RtfControl {
  public:
    void StreamIn(rtfctrlstream& source, bool atEnd) override;
    void SetModified(bool modified) override { modified_ = modified; }
    int LineCount() const override { return document_.lineCount; }

    bool Modified() const { return modified_; }
    const RtfDocument& Document() const { return document_; }
    std::string PlainText() const { return document_.PlainText(); }
    void Clear() { document_.Clear(); }

  private:
    RtfDocument document_;
    std::string received_;  // kept for its capacity
    bool modified_ = false;
};
