#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "decode/detail_decode.h"
#include "decode/dump_writer.h"
#include "decode/libraries/lan.h"
#include "decode/packet.h"
#include "packetlist/gui/packet_dump_view.h"
#include "packetlist/gui/packet_hex_view.h"
#include "packetlist/gui/vexa_doc.h"
#include "platform/packet_record_header.h"
#include "richtext/rtf_run_control.h"
#include "tests/gui_test_runner.h"
#include "tests/packetlist/gui/docs_test_app.h"
#include "tests/shared_captures.h"

namespace {

uint32_t Le32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first `limit` frames of a little-endian classic pcap file, each behind
// a zeroed record header as the buffers keep them.
std::vector<std::vector<uint8_t>> ReadPcapRecords(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::vector<std::vector<uint8_t>> records;
    if (file.size() < 24 || Le32(file.data()) != 0xA1B2C3D4u) return records;
    size_t pos = 24;
    while (records.size() < limit && file.size() - pos >= 16) {
        const uint32_t captured = Le32(file.data() + pos + 8);
        pos += 16;
        if (captured > file.size() - pos) break;
        std::vector<uint8_t> record(kPacketRecordHeaderBytes, 0);
        record.insert(record.end(), file.begin() + static_cast<long>(pos),
                      file.begin() + static_cast<long>(pos + captured));
        records.push_back(std::move(record));
        pos += captured;
    }
    return records;
}

struct PacketDeleter {
    void operator()(CLanPacket* p) const { delete p; }
};

void DumpFrame(std::vector<uint8_t>& record, CDumpWriter& writer) {
    std::unique_ptr<CLanPacket, PacketDeleter> packet(
        CLanPacket::Create(record.data(), static_cast<uint32_t>(record.size()), nullptr));
    ASSERT_NE(packet, nullptr);
    RunDetailDecode(*packet, writer, DecodeLan::dump_Ethernet);
}

// Writes `lines` numbered lines into a pane's stream and hands them over.
void FillLines(rtfctrlstream& stream, int lines, const char* word, bool append = false) {
    for (int i = 0; i < lines; ++i) {
        stream << word << " " << i;
        if (i + 1 < lines) stream << "\\par ";
    }
    if (append) {
        stream.Append(false);
    } else {
        stream.Replace(false);
    }
}

// The two panes side by side in a frame, registered in a view container as
// the packet-list frame does.
class RtfViewsTest : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "panes", wxDefaultPosition, wxSize(1000, 320));
        text_ = new CPacketDumpView();
        hex_ = new CPacketHexView();
        ASSERT_TRUE(text_->CreateInParent(frame_, frame_, nullptr));
        ASSERT_TRUE(hex_->CreateInParent(frame_, frame_, nullptr));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(text_->GetViewWindow(), 1, wxEXPAND);
        sizer->Add(hex_->GetViewWindow(), 1, wxEXPAND);
        frame_->SetSizer(sizer);
        text_->SetViewContainer(&container_);
        hex_->SetViewContainer(&container_);
        text_->OnInitialUpdate();
        hex_->OnInitialUpdate();
        frame_->Show();
        frame_->Layout();
        PumpEvents();
    }

    void TearDown() override {
        delete text_;
        delete hex_;
        frame_->Destroy();
        PumpEvents();
    }

    CRtfPane& TextPane() { return *text_->Pane(); }
    CRtfPane& HexPane() { return *hex_->Pane(); }

    CPacketViewContainer container_;
    wxFrame* frame_ = nullptr;
    CPacketDumpView* text_ = nullptr;
    CPacketHexView* hex_ = nullptr;
};

TEST_F(RtfViewsTest, ViewsBindTheContainersStreamsAndFindEachOther) {
    EXPECT_EQ(container_.textView, text_);
    EXPECT_EQ(container_.hexView, hex_);
    EXPECT_EQ(container_.textStream.Control(), text_->Control());
    EXPECT_EQ(container_.hexStream.Control(), hex_->Control());
    EXPECT_EQ(text_->Partner(), hex_);
    EXPECT_EQ(hex_->Partner(), text_);

    // A view that goes away leaves no stream pointing at its pane.
    delete hex_;
    hex_ = nullptr;
    EXPECT_EQ(container_.hexView, nullptr);
    EXPECT_EQ(container_.hexStream.Control(), nullptr);
    EXPECT_EQ(text_->Partner(), nullptr);
    FillLines(container_.textStream, 3, "still");  // no partner: nothing to follow
    EXPECT_EQ(TextPane().LineCount(), 3);
}

TEST_F(RtfViewsTest, RealFrameShowsWhatTheRunControlsHold) {
    ASSERT_TRUE(SharedCapturesPresent());
    auto records = ReadPcapRecords(SharedCapture("EIGRP_adjacency.pcap"), 3);
    ASSERT_EQ(records.size(), 3u);

    RtfRunControl textRuns;
    RtfRunControl hexRuns;
    rtfctrlstream textStream(&textRuns);
    rtfctrlstream hexStream(&hexRuns);
    CDumpWriter reference(textStream, hexStream);

    for (auto& record : records) {
        DumpFrame(record, reference);
        DumpFrame(record, container_.DumpWriter());
        EXPECT_GT(textRuns.LineCount(), 10);
        EXPECT_EQ(TextPane().PlainText(), textRuns.PlainText());
        EXPECT_EQ(HexPane().PlainText(), hexRuns.PlainText());
        EXPECT_EQ(TextPane().LineCount(), HexPane().LineCount());
        EXPECT_EQ(TextPane().LineCount(), textRuns.LineCount());
        EXPECT_EQ(TextPane().Document().fonts, textRuns.Document().fonts);
    }
    EXPECT_FALSE(TextPane().IsModified());

    // The worker thread streams at the end of its job: the line counts are
    // right at once, the text once the UI thread has taken it.
    std::thread worker([&] { DumpFrame(records[0], container_.DumpWriter()); });
    worker.join();
    DumpFrame(records[0], reference);
    EXPECT_EQ(TextPane().LineCount(), textRuns.LineCount());
    EXPECT_EQ(HexPane().LineCount(), hexRuns.LineCount());
    PumpEvents();
    EXPECT_EQ(TextPane().PlainText(), textRuns.PlainText());
    EXPECT_EQ(HexPane().PlainText(), hexRuns.PlainText());

    SaveScreenshot(frame_, "rtf_views_frame.png");
}

TEST_F(RtfViewsTest, AppendKeepsTheTextReplaceDropsIt) {
    container_.textStream << "first\\par second";
    container_.textStream.Replace(true);
    EXPECT_TRUE(TextPane().IsModified());
    container_.textStream << "third\\par fourth";
    container_.textStream.Append(false);
    EXPECT_FALSE(TextPane().IsModified());
    EXPECT_EQ(TextPane().PlainText(), "first\nsecondthird\nfourth");
    EXPECT_EQ(TextPane().LineCount(), 3);

    container_.textStream << "fifth";
    container_.textStream.Replace(false);
    EXPECT_EQ(TextPane().PlainText(), "fifth");
    EXPECT_EQ(TextPane().LineCount(), 1);

    // A stream destroyed with unshown text replaces its control's text.
    {
        rtfctrlstream last(text_->Control());
        last << "sixth";
    }
    EXPECT_EQ(TextPane().PlainText(), "sixth");
}

TEST_F(RtfViewsTest, ScrollingOnePaneMovesTheOther) {
    FillLines(container_.textStream, 200, "text");
    FillLines(container_.hexStream, 200, "0000:");
    PumpEvents();
    ASSERT_EQ(TextPane().FirstVisibleLine(), 0);

    TextPane().Scroll(-1, 50);  // as the user's scroll bar or keys do
    PumpEvents();
    EXPECT_EQ(TextPane().FirstVisibleLine(), 50);
    EXPECT_EQ(HexPane().FirstVisibleLine(), 50);

    // A wheel notch towards the user moves three lines, in both panes.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    HexPane().GetEventHandler()->ProcessEvent(wheel);
    PumpEvents();
    EXPECT_EQ(HexPane().FirstVisibleLine(), 53);
    EXPECT_EQ(TextPane().FirstVisibleLine(), 53);

    // Past the end: the pane whose range ends first decides for both.
    TextPane().Scroll(-1, 10000);
    PumpEvents();
    EXPECT_GT(TextPane().FirstVisibleLine(), 150);
    EXPECT_EQ(HexPane().FirstVisibleLine(), TextPane().FirstVisibleLine());

    // New text is shown from its top in both panes.
    FillLines(container_.textStream, 200, "new");
    FillLines(container_.hexStream, 200, "0010:");
    PumpEvents();
    EXPECT_EQ(TextPane().FirstVisibleLine(), 0);
    EXPECT_EQ(HexPane().FirstVisibleLine(), 0);

    // Appended text keeps the place.
    HexPane().Scroll(-1, 20);
    PumpEvents();
    FillLines(container_.textStream, 5, "more", true);
    EXPECT_EQ(TextPane().FirstVisibleLine(), 20);

    // Panes that do not match line for line are left alone.
    FillLines(container_.textStream, 200, "text");
    FillLines(container_.hexStream, 150, "0000:");
    PumpEvents();
    TextPane().Scroll(-1, 40);
    PumpEvents();
    EXPECT_EQ(TextPane().FirstVisibleLine(), 40);
    EXPECT_EQ(HexPane().FirstVisibleLine(), 0);
}

}  // namespace
