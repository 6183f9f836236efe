#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/rtf_buffer.h"
#include "richtext/rtf_line_tag.h"

// An in-memory writer of the rich-text subset that the decode and hex panes
// show and the report writers write. It collects the body of a document and
// keeps the state the body refers to (font table, current font, size and
// colour, two small push stacks). AppendHeader gives the header that goes
// before the body; a closing brace after the body ends the document.
//
// Writing only appends to one growing buffer: Reset and Clear keep its
// capacity, so a stream that is reused for every packet stops allocating once
// it has seen its largest packet.
class rtfstream {
  public:
    static constexpr int kStackSize = 10;
    static constexpr int kDefaultTab = 720;      // twips
    static constexpr int kDefaultFontSize = 10;  // points
    static constexpr int kColorCount = 12;

    // stream << rtfstream::Font("Courier New") selects that face.
    struct Font {
        std::string_view name;
    };
    using Manipulator = rtfstream& (*)(rtfstream&);

    rtfstream();
    rtfstream(const rtfstream&) = delete;
    rtfstream& operator=(const rtfstream&) = delete;
    virtual ~rtfstream() = default;

    // Selects a face by name, adding it to the font table when it is new.
    void SetFontName(std::string_view name);
    // Selects the n-th entry of the font table; an index the table does not
    // hold is ignored.
    void SelectFont(int index);
    void SetFontSize(int points);
    void SetLineSpacing(int twips);
    void SetColor(int index);
    void PushColor();
    void PopColor();
    void PushFont();
    void PopFont();
    void Tab(int count);

    // UTF-16 text, converted to the ANSI code page (Windows-1252) with "\u"
    // escapes for what the code page cannot hold.
    void WriteWide(std::u16string_view text);
    // The program's own UTF-8 text, written as WriteWide writes its UTF-16
    // form (RTF specials escaped); malformed bytes become U+FFFD.
    void WriteUtf8(std::string_view text);

    // Empties the body and returns the state to its start (the font table is
    // kept), then writes the default size.
    void Reset();
    // Empties the font table, then resets.
    void Clear();

    // Appends the document header (font and colour tables) to `out`.
    void AppendHeader(std::string& out) const;
    std::string Header() const;
    // Header, body and the closing brace.
    std::string Document() const;

    void SetColorOutput(bool on) { colorOutput_ = on; }
    bool ColorOutput() const { return colorOutput_; }
    void SetDefaultTab(int twips) { defaultTab_ = twips; }
    int DefaultTab() const { return defaultTab_; }
    // Numbers written with << come out in upper-case hexadecimal while this is
    // on; Reset turns it off. Control words always carry decimal numbers.
    void SetHexNumbers(bool on) { hexNumbers_ = on; }
    bool HexNumbers() const { return hexNumbers_; }

    int Color() const { return color_; }
    int FontIndex() const { return fontIndex_; }
    int FontSize() const { return fontSize_; }
    const std::vector<std::string>& FontTable() const { return fonts_; }

    std::string_view Text() const { return text_.View(); }
    size_t Size() const { return text_.size(); }

    // Notes about lines of the body, in the order they were added; Reset
    // empties them with the body.
    void AddLineTag(const RtfLineTag& tag) { lineTags_.push_back(tag); }
    const std::vector<RtfLineTag>& LineTags() const { return lineTags_; }

    // Text is written as it is: control words pass through, so callers escape
    // backslashes and braces of their own text (WriteWide and WriteUtf8 do).
    rtfstream& operator<<(std::string_view text) {
        text_.append(text);
        return *this;
    }
    rtfstream& operator<<(const char* text) {
        if (text) text_.append(text);
        return *this;
    }
    rtfstream& operator<<(char c) {
        text_.push_back(c);
        return *this;
    }
    // Writes at most `most` bytes straight into the body: `write` gets where
    // they go and returns how many it wrote. For callers that convert bytes
    // in bulk (hex pairs, escaped packet text) without a buffer of their own.
    template <class Write>
    rtfstream& WriteInPlace(size_t most, Write write) {
        text_.Commit(write(text_.Room(most)));
        return *this;
    }
    // Integers print as numbers; a uint8_t or bool promotes to int and prints
    // as a number too, never as a character.
    rtfstream& operator<<(int v) { return WriteSigned(v, sizeof v); }
    rtfstream& operator<<(long v) { return WriteSigned(v, sizeof v); }
    rtfstream& operator<<(long long v) { return WriteSigned(v, sizeof v); }
    rtfstream& operator<<(unsigned v) { return WriteUnsigned(v); }
    rtfstream& operator<<(unsigned long v) { return WriteUnsigned(v); }
    rtfstream& operator<<(unsigned long long v) { return WriteUnsigned(v); }
    rtfstream& operator<<(Manipulator manipulator) { return manipulator(*this); }
    rtfstream& operator<<(Font font) {
        SetFontName(font.name);
        return *this;
    }

  private:
    struct SavedFont {
        int index;
        int size;
    };

    // `width` is the byte size of the caller's type: hexadecimal shows a
    // negative number in that many bytes of two's complement.
    rtfstream& WriteSigned(long long v, size_t width);
    rtfstream& WriteUnsigned(unsigned long long v);
    // Writes a control word with its decimal number and the blank that ends it.
    void ControlWord(std::string_view word, long long value);
    void WriteUnit(char16_t unit);

    RtfBuffer text_;
    std::vector<RtfLineTag> lineTags_;
    std::vector<std::string> fonts_;
    bool fontNamed_ = false;  // the current font was selected by name or index
    int fontIndex_ = 0;
    int fontSize_ = kDefaultFontSize;
    std::array<SavedFont, kStackSize> fontStack_{};
    int fontDepth_ = 0;
    int color_ = 0;
    std::array<int, kStackSize> colorStack_{};
    int colorDepth_ = 0;
    int defaultTab_ = kDefaultTab;
    bool colorOutput_ = true;
    bool hexNumbers_ = false;
};

rtfstream& RtfColorBlack(rtfstream& stream);
rtfstream& RtfColorRed(rtfstream& stream);
