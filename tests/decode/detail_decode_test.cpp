/*
 * Checks RunDetailDecode, which runs a link-layer dump function over a whole frame and then
 * captions the bytes it left according to the result code. The fixture builds a record of 16 zero
 * bytes followed by the 25 letters A to Y, so the frame holds those letters. Output goes through a
 * CDumpWriter into two RTF run controls, whose plain text and line counts the tests compare. The
 * dump functions read their result and logical length from globals that Run sets before each
 * decode.
 */
#include "decode/detail_decode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "richtext/rtf_run_control.h"

namespace {

struct PacketDeleter {
    void operator()(CLanPacket* p) const { delete p; }
};

// Link-layer dumps that print one line over the first two bytes and end with
// a chosen result; the logical end may be set below the frame end.
int g_result = 0;
long g_logicalLength = -1;  // -1: leave the logical end alone

// The field reads 'A' and 'B' as 0x4142, printed as 16706. A non-negative g_logicalLength then
// counts from the cursor at frame offset 2, so 3 leaves only C, D and E.
int DumpTwoBytes(CPacket* p, CDumpWriter* w) {
    w->PrintTitle("Header");
    EXPECT_TRUE(w->PrintField16(p, "Word", 0));
    if (g_logicalLength >= 0) p->SetLogicalLength(static_cast<size_t>(g_logicalLength));
    return g_result;
}

class DetailDecode : public ::testing::Test {
  protected:
    DetailDecode() : text_(&textControl_), hex_(&hexControl_), writer_(text_, hex_) {}

    int Run(omDumpFunc dump, int result, long logicalLength = -1) {
        g_result = result;
        g_logicalLength = logicalLength;
        record_.assign(16, 0);
        for (int i = 0; i < 25; ++i) record_.push_back(static_cast<uint8_t>('A' + i));
        packet_.reset(
            CLanPacket::Create(record_.data(), static_cast<uint32_t>(record_.size()), nullptr));
        packet_->Advance(7);  // the decode starts at the frame's first byte whatever the cursor
        return RunDetailDecode(*packet_, writer_, dump);
    }

    RtfRunControl textControl_;
    RtfRunControl hexControl_;
    rtfctrlstream text_;
    rtfctrlstream hex_;
    CDumpWriter writer_;
    std::vector<uint8_t> record_;
    std::unique_ptr<CLanPacket, PacketDeleter> packet_;
};

TEST_F(DetailDecode, UndecodedBytesGetTheirCaptionByResult) {
    struct Case {
        int result;
        long logicalLength;
        const char* text;
        const char* hex;
    };
    // Hex offsets are decimal: the user data starts at 0002, and its second row, 20 bytes on, at
    // 0022. Result 4 shows the leftover bytes with no caption or blank line. Result 5 shows none.
    const Case cases[] = {
        {2, -1, "Header\nWord 16706\n\nUser Data\nCDEFGHIJKL  MNOPQRSTUV\nWXY\n\n\n",
         "\n0000: 41 42\n\n\n0002: 43 44 45 46 47 48 49 4A 4B 4C   4D 4E 4F 50 51 52 53 54 55 "
         "56\n0022: 57 58 59\n\n\n"},
        {1, 3, "Header\nWord 16706\n\nRemaining Data\nCDE\n\n\n",
         "\n0000: 41 42\n\n\n0002: 43 44 45\n\n\n"},
        {4, 3, "Header\nWord 16706\nCDE\n\n\n", "\n0000: 41 42\n0002: 43 44 45\n\n\n"},
        {5, -1, "Header\nWord 16706\n\n\n", "\n0000: 41 42\n\n\n"},
        {2, 0, "Header\nWord 16706\n\n\n", "\n0000: 41 42\n\n\n"},  // at the logical end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(DumpTwoBytes, c.result, c.logicalLength), c.result);
        EXPECT_EQ(textControl_.PlainText(), c.text) << c.result;
        EXPECT_EQ(hexControl_.PlainText(), c.hex) << c.result;
        EXPECT_EQ(textControl_.LineCount(), hexControl_.LineCount());
    }
}

TEST_F(DetailDecode, CaptionColours) {
    Run(DumpTwoBytes, 2);
    bool blue = false;
    for (const RtfRun& run : textControl_.Document().runs) {
        if (run.text.find("User Data") != std::string::npos) blue = run.color == 0xFF0000;
    }
    EXPECT_TRUE(blue);
    Run(DumpTwoBytes, 0);
    bool red = false;
    for (const RtfRun& run : textControl_.Document().runs) {
        if (run.text.find("Remaining Data") != std::string::npos) red = run.color == 0x0000FF;
        if (run.text.find("CDE") != std::string::npos) {
            EXPECT_EQ(run.color, 0u);
        }
    }
    EXPECT_TRUE(red);
}

TEST_F(DetailDecode, WithoutDumpFunctionTheWholeFrameIsRemainingData) {
    // With no dump function the decode returns 0, and the caption covers all 25 bytes from offset
    // 0, not only those past the advanced cursor.
    EXPECT_EQ(Run(nullptr, 5), 0);
    EXPECT_EQ(textControl_.PlainText(), "\nRemaining Data\nABCDEFGHIJ  KLMNOPQRST\nUVWXY\n\n\n");
    EXPECT_EQ(textControl_.LineCount(), hexControl_.LineCount());
}

// A dump whose text pane runs ahead of its hex pane still ends aligned.
int DumpUnbalanced(CPacket* p, CDumpWriter* w) {
    w->TextPane() << "\\par \\par \\par ";
    EXPECT_TRUE(w->Skip(p, p->BytesLeft()));
    return 5;
}

TEST_F(DetailDecode, PanesEndAligned) {
    // The three extra text lines must be matched by padding on the hex pane, giving six lines on
    // each.
    Run(DumpUnbalanced, 5);
    EXPECT_EQ(textControl_.LineCount(), 6);
    EXPECT_EQ(hexControl_.LineCount(), 6);
}

}  // namespace
