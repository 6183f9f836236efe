#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reader of the rich-text subset that rtfstream writes: it turns a document
// into runs of equally styled text for the panes to draw and for tools to
// print. Font and colour tables, font, size, colour and bold changes, tab stops,
// line ends, groups, "\u" characters with their fallback, "\'" bytes and the
// ANSI (Windows-1252) bytes of the body are understood; every other control
// word is ignored and "\*" destinations are skipped.
//
// Any input is safe to read: damaged or cut-short documents yield whatever
// text they hold, never a read outside the input.

struct RtfRun {
    std::string text;     // UTF-8; '\n' for a line end, '\t' for a tab stop
    uint32_t color = 0;   // COLORREF 0x00BBGGRR
    int font = -1;        // index into RtfDocument::fonts, -1 when unknown
    int halfPoints = 24;  // font size in half points
    bool bold = false;
};

struct RtfDocument {
    std::vector<std::string> fonts;  // face names, each once
    std::vector<RtfRun> runs;
    int defaultTab = 720;  // twips
    int lineCount = 1;     // line ends plus one, as a text control counts lines

    void Clear();
    std::string PlainText() const;
};

// Adds the runs of one document after those already in `document`, the way a
// control inserts a document at the end of its text.
void AppendRtf(RtfDocument& document, std::string_view rtf);
RtfDocument ParseRtf(std::string_view rtf);
// Appends the plain text of one document to `text` (as RtfDocument::PlainText
// gives it) without building runs, so a reused text allocates nothing once it
// has held its largest document. Returns the document's line ends.
int AppendRtfText(std::string& text, std::string_view rtf);
// The line count of a document (or of a body alone) without building runs.
int CountRtfLines(std::string_view rtf);
