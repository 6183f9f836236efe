#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "richtext/rtf_stream.h"

class rtfctrlstream;

// What a stream needs of the rich-text control that shows it: the control
// pulls one document from the stream (rtfctrlstream::ReadForControl until it
// yields 0) and either replaces its text with it or inserts it at the end of
// its text. The GUI panes implement it; RtfRunControl is the headless one.
class RtfControl {
  public:
    virtual ~RtfControl() = default;
    virtual void StreamIn(rtfctrlstream& source, bool atEnd) = 0;
    virtual void SetModified(bool modified) = 0;
    // Lines of the control's text: its line ends plus one.
    virtual int LineCount() const = 0;
};

// An rtfstream bound to a control (or to none): Replace and Append hand the
// collected document to the control and start the stream afresh.
class rtfctrlstream : public rtfstream {
  public:
    explicit rtfctrlstream(RtfControl* control = nullptr) : control_(control) {}
    // A control that still has unshown text written to it gets it now; the
    // control must outlive the stream.
    ~rtfctrlstream() override;

    RtfControl* Control() const { return control_; }
    void SetControl(RtfControl* control) { control_ = control; }

    // The control's text becomes header + body + "}"; its modified flag is
    // set as given. The stream is cleared (font table too) in every case.
    void Replace(bool modified);
    // As Replace, but the document is inserted after the control's text.
    void Append(bool modified);

    // Serves the document being streamed into the control: header, body,
    // closing brace, in as many pieces as the control asks for. Returns the
    // number of bytes copied, 0 once all of it was served.
    size_t ReadForControl(std::span<char> out);

    // True when nothing was written since the last Replace or Append.
    bool Flushed() const { return flushed_ && Size() == flushedSize_; }

  private:
    enum class Phase { Header, Body, ClosingBrace, Done };

    void Flush(bool atEnd, bool modified);
    std::string_view PhaseText() const;

    RtfControl* control_;
    Phase phase_ = Phase::Done;
    size_t readPos_ = 0;
    std::string header_;       // kept for its capacity
    bool headerMade_ = false;  // header_ holds the header of the document being served
    bool flushed_ = false;
    size_t flushedSize_ = 0;  // body size right after the flush (the reset's size word)
};
