/*
 * Checks that DecodeRequestDetail runs the link protocol's dump over a request's packet, picks how
 * the bytes the dump left undecoded are captioned from the dump's return code, and releases the
 * request every time. The fixture builds each packet from a 16-byte header plus a frame and gives
 * it the LinkSource, or no source at all. The dump prints one title line and skips `g_consumed`
 * bytes, so the text control shows exactly what follows. A request without a source or without a
 * writer yields -1 and no text.
 */
#include "capture/packet_decode_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/packet_source_base.h"
#include "decode/decode_data_elem.h"
#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "richtext/rtf_run_control.h"

namespace {

// A packet source whose link protocol's dump prints one title line, takes
// `consumed` bytes and returns the chosen code.
int g_result = 0;
// Set by each case before filling the request, so DumpTitle skips that many frame bytes and
// returns `g_result`.
size_t g_consumed = 0;

int DumpTitle(CPacket* packet, CDumpWriter* writer) {
    writer->PrintTitle("Link");
    EXPECT_TRUE(writer->Skip(packet, g_consumed));
    return g_result;
}

class LinkSource : public CPacketSourceBase {
  public:
    // Registers the descriptor whose dump is DumpTitle, so every decode of a packet from this
    // source goes through the globals above.
    LinkSource() : CPacketSourceBase(nullptr, true) {
        link_.dump = DumpTitle;
        SetLinkProtocol(&link_);
    }

  private:
    omDecodeDataElem link_{"LAN", "test link"};
};

class DetailDecode : public ::testing::Test {
  protected:
    DetailDecode() : text_(&textControl_), hex_(&hexControl_), writer_(text_, hex_) {}

    // A request over a 16-byte header and `frame`, taken as a view takes it.
    void Fill(PacketDecodeRequest& request, const std::string& frame, bool withSource) {
        // Each record stays in `records_` for the fixture's lifetime, so the packet built over its
        // bytes keeps pointing at live memory.
        records_.emplace_back(16, 0);
        std::vector<uint8_t>& record = records_.back();
        record.insert(record.end(), frame.begin(), frame.end());
        CLanPacket* packet =
            CLanPacket::Create(record.data(), static_cast<uint32_t>(record.size()), nullptr);
        ASSERT_NE(packet, nullptr);
        // With no source the decode has no link protocol to run, which the second test relies on.
        packet->decodeInfo->source = withSource ? &source_ : nullptr;
        // TryTake must succeed before Set. It marks the request busy, as a view would before
        // handing the request on.
        ASSERT_TRUE(request.TryTake());
        request.Set(packet, "row");
    }

    LinkSource source_;
    RtfRunControl textControl_;
    RtfRunControl hexControl_;
    rtfctrlstream text_;
    rtfctrlstream hex_;
    CDumpWriter writer_;
    std::vector<std::vector<uint8_t>> records_;
};

TEST_F(DetailDecode, DetailDecodeCaptionsUndecodedBytesByResult) {
    struct Case {
        int result;
        size_t consumed;
        const char* text;
    };
    const Case cases[] = {
        {2, 2, "Link\n\nUser Data\nCDEF\n\n\n"},
        {3, 2, "Link\n\nRemaining Data\nCDEF\n\n\n"},
        {4, 2, "Link\nCDEF\n\n\n"},
        {5, 2, "Link\n\n\n"},
        // Decoded to the end: only the two closing lines.
        {2, 6, "Link\n\n\n"},
    };
    for (const Case& c : cases) {
        g_result = c.result;
        g_consumed = c.consumed;
        PacketDecodeRequest request;
        Fill(request, "ABCDEF", true);
        // The dump's return code is passed through unchanged as the function's result.
        EXPECT_EQ(DecodeRequestDetail(&request, &writer_), c.result);
        EXPECT_EQ(textControl_.PlainText(), c.text) << "result " << c.result;
        // The request is released whatever the result, so the next Fill can take it again.
        EXPECT_FALSE(request.IsBusy()) << "released";
        EXPECT_EQ(request.Packet(), nullptr);
    }
}

TEST_F(DetailDecode, RequestWithoutSourceOrWriterIsReleasedWithoutOutput) {
    PacketDecodeRequest noSource;
    Fill(noSource, "ABCDEF", false);
    // A packet without a source gives -1 and still releases the request.
    EXPECT_EQ(DecodeRequestDetail(&noSource, &writer_), -1);
    EXPECT_FALSE(noSource.IsBusy());
    EXPECT_EQ(noSource.Packet(), nullptr);

    PacketDecodeRequest noWriter;
    Fill(noWriter, "ABCDEF", true);
    EXPECT_EQ(DecodeRequestDetail(&noWriter, nullptr), -1);
    EXPECT_FALSE(noWriter.IsBusy());
    // Neither failing request printed anything, not even the title line.
    EXPECT_EQ(textControl_.PlainText(), "");
}

}  // namespace
