/*
 * Drives rtfctrlstream against controls to check how a written document reaches them. Replace
 * hands over the header, body and closing brace as one stream and then clears the writer, while
 * Append adds to what the control already shows. Destruction flushes pending text, and a stream
 * with no control only clears. RecordingControl captures each streamed document, whether it was
 * appended, and every modified flag, so both the content and the order of calls can be compared.
 */
#include "richtext/rtf_ctrl_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/rtf_run_control.h"

namespace {

// Records what a control is given, pulling the document in pieces of a set
// size the way a text control's stream-in callback does.
class RecordingControl : public RtfControl {
  public:
    explicit RecordingControl(size_t chunk = 4096) : chunk_(chunk) {}

    void StreamIn(rtfctrlstream& source, bool atEnd) override {
        std::string document;
        std::vector<char> buffer(chunk_);
        while (const size_t n = source.ReadForControl(buffer)) document.append(buffer.data(), n);
        documents.push_back(document);
        // atEnd is recorded so a test can tell an append from a Replace, which passes false.
        appended.push_back(atEnd);
    }
    void SetModified(bool modified) override { modifiedFlags.push_back(modified); }
    int LineCount() const override { return 0; }

    std::vector<std::string> documents;
    std::vector<bool> appended;
    std::vector<bool> modifiedFlags;

  private:
    size_t chunk_;
};

TEST(RtfCtrlStream, ReplaceStreamsHeaderBodyAndBraceThenClears) {
    // Chunks of 1 and 7 make the control resume reading mid-word and mid-control-word, while 4096
    // takes the whole document in one read.
    for (const size_t chunk : {1u, 7u, 4096u}) {
        RecordingControl control(chunk);
        rtfctrlstream s(&control);
        s << rtfstream::Font("Courier New") << "Hello\\par ";
        const std::string expected = s.Document();
        s.Replace(false);

        ASSERT_EQ(control.documents.size(), 1u);
        EXPECT_EQ(control.documents[0], expected);
        EXPECT_EQ(control.appended[0], false);
        EXPECT_EQ(control.modifiedFlags, std::vector<bool>{false});
        EXPECT_TRUE(s.FontTable().empty());
        // Replace empties the font table, and the body restarts from the default size word.
        EXPECT_EQ(s.Text(), "\\fs20 ");
        EXPECT_TRUE(s.Flushed());
        std::vector<char> buffer(16);
        EXPECT_EQ(s.ReadForControl(buffer), 0u);  // nothing is being streamed
    }
}

TEST(RtfCtrlStream, AppendAddsAfterTheControlsText) {
    RtfRunControl control;
    rtfctrlstream s(&control);
    s << "one\\par ";
    s.Replace(false);
    s << "two\\par ";
    s.Append(true);
    EXPECT_EQ(control.PlainText(), "one\ntwo\n");
    // Two paragraph ends give three lines; the empty line after the last \par counts.
    EXPECT_EQ(control.LineCount(), 3);
    EXPECT_TRUE(control.Modified());

    s << "three";
    s.Replace(false);
    EXPECT_EQ(control.PlainText(), "three");
    EXPECT_EQ(control.LineCount(), 1);
    // The flag given to Replace overwrites the one that Append set.
    EXPECT_FALSE(control.Modified());
}

TEST(RtfCtrlStream, DestructionShowsWhatWasNotFlushed) {
    RecordingControl control;
    {
        rtfctrlstream s(&control);
        s << "pending";
    }
    ASSERT_EQ(control.documents.size(), 1u);
    // The destructor streams the pending body, closed by its brace, and marks the control
    // modified.
    EXPECT_NE(control.documents[0].find("pending}"), std::string::npos);
    EXPECT_EQ(control.modifiedFlags, std::vector<bool>{true});

    {
        rtfctrlstream s(&control);
        s << "shown";
        s.Replace(false);
        s.Reset();  // rewrites the reset's own text only
    }
    // Reset after a Replace leaves only its own default text, which destruction does not stream,
    // so the count stays at two.
    EXPECT_EQ(control.documents.size(), 2u);
}

TEST(RtfCtrlStream, WithoutControlReplaceOnlyClears) {
    rtfctrlstream s;
    s << rtfstream::Font("Arial") << "lost";
    s.Append(true);
    EXPECT_TRUE(s.FontTable().empty());
    EXPECT_EQ(s.Text(), "\\fs20 ");
    EXPECT_TRUE(s.Flushed());
    s << "x";
    // Any new write makes the stream pending again.
    EXPECT_FALSE(s.Flushed());
}

}  // namespace
