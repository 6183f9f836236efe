// Cost of the rich-text panes per packet: what a detail dump writes into its
// two streams (offset prefixes and hex bytes on one, labels, values and line
// ends on the other), and the reader that turns a pane back into runs.
#include <benchmark/benchmark.h>

#include <string>

#include "richtext/rtf_ctrl_stream.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_run_control.h"
#include "richtext/rtf_stream.h"

namespace {

constexpr int kFieldsPerFrame = 40;  // a TCP/IP frame at the full detail level

const char* const kLabels[] = {
    "Version",  "Header length", "Total length", "Identification",   "Time to live",
    "Protocol", "Checksum",      "Source port",  "Destination port", "Sequence number"};

// One frame's worth of a detail dump, the way the dump writer fills the panes.
void WriteFrame(rtfstream& text, rtfstream& hex, int frame) {
    static const char kHex[] = "0123456789ABCDEF";
    text.Clear();
    hex.Clear();
    text << rtfstream::Font("Arial");
    text.SetLineSpacing(240);
    hex << rtfstream::Font("Courier New");
    hex.SetLineSpacing(240);
    int offset = 0;
    for (int field = 0; field < kFieldsPerFrame; ++field) {
        if (field % 10 == 0) {
            text << RtfColorBlack << "Internet Protocol"
                 << "\\par\n";
            hex << "\\par\n";
        }
        // The offset prefix "%.4d: ", formatted by hand so that the numbers
        // measure the streams rather than printf.
        const char prefix[] = {static_cast<char>('0' + offset / 1000 % 10),
                               static_cast<char>('0' + offset / 100 % 10),
                               static_cast<char>('0' + offset / 10 % 10),
                               static_cast<char>('0' + offset % 10),
                               ':',
                               ' ',
                               '\0'};
        hex << prefix;
        for (int b = 0; b < 2; ++b) {
            const int byte = (frame + field + b) & 0xFF;
            hex << kHex[byte >> 4] << kHex[byte & 15] << ' ';
        }
        text.Tab(1);
        text << kLabels[field % 10] << ": ";
        if (field % 7 == 0) {
            text.PushColor();
            text.SetColor(6);
            text << rtfstream::Font("Courier New") << "00:11:22:33:44:55"
                 << rtfstream::Font("Arial");
            text.PopColor();
        } else {
            text << (frame * 31 + field) % 65536;
        }
        text << "\\par\n";
        hex << "\\par\n";
        offset += 2;
    }
}

void BM_DumpLikeWrite(benchmark::State& state) {
    rtfstream text;
    rtfstream hex;
    int frame = 0;
    for (auto _ : state) {
        WriteFrame(text, hex, frame++);
        benchmark::DoNotOptimize(text.Text().data());
        benchmark::DoNotOptimize(hex.Text().data());
    }
    state.SetItemsProcessed(state.iterations());  // frames
    state.SetBytesProcessed(state.iterations() * (text.Size() + hex.Size()));
}
BENCHMARK(BM_DumpLikeWrite);

// Writing and handing both panes to headless controls, which read them into runs.
void BM_DumpLikeWriteAndShow(benchmark::State& state) {
    RtfRunControl textControl;
    RtfRunControl hexControl;
    rtfctrlstream text(&textControl);
    rtfctrlstream hex(&hexControl);
    int frame = 0;
    for (auto _ : state) {
        WriteFrame(text, hex, frame++);
        text.Replace(false);
        hex.Replace(false);
        benchmark::DoNotOptimize(textControl.LineCount() - hexControl.LineCount());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DumpLikeWriteAndShow);

void BM_CountLines(benchmark::State& state) {
    rtfstream text;
    rtfstream hex;
    WriteFrame(text, hex, 1);
    const std::string document = text.Document();
    for (auto _ : state) benchmark::DoNotOptimize(CountRtfLines(document));
    state.SetBytesProcessed(state.iterations() * document.size());
}
BENCHMARK(BM_CountLines);

void BM_WriteWide(benchmark::State& state) {
    const std::u16string name =
        u"\\\\SERVER\\Freigabe f\u00FCr \u010Cesk\u00E9 soubory \u4E2D\u6587";
    rtfstream s;
    for (auto _ : state) {
        s.Reset();
        for (int i = 0; i < 20; ++i) s.WriteWide(name);
        benchmark::DoNotOptimize(s.Text().data());
    }
    state.SetItemsProcessed(state.iterations() * 20 * name.size());  // characters
}
BENCHMARK(BM_WriteWide);

}  // namespace
