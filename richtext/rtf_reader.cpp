#include "richtext/rtf_reader.h"

#include <algorithm>
#include <array>
#include <climits>

#include "foundation/values/utf8.h"
#include "foundation/values/windows1252.h"
#include "richtext/rtf_plain_text.h"

namespace {

constexpr int kMaxDepth = 64;          // deeper groups share the state of the deepest one kept
constexpr size_t kMaxWordLength = 32;  // longer "control words" are not ours
constexpr int kMaxFonts = 64;
constexpr int kMaxColors = 256;
constexpr int kDefaultHalfPoints = 24;
constexpr char32_t kReplacement = 0xFFFD;

enum class Destination : uint8_t { Body, FontTable, ColorTable, Skip };

struct GroupState {
    int fontNumber = 0;
    int halfPoints = kDefaultHalfPoints;
    int colorIndex = 0;
    bool bold = false;
    int unicodeSkip = 1;  // fallback characters after "\u"
    Destination destination = Destination::Body;
};

struct Style {
    uint32_t color;
    int font;
    int halfPoints;
    bool bold;
    bool operator==(const Style&) const = default;
};

bool IsLetter(char c) { return static_cast<uint8_t>((c | 0x20) - 'a') < 26; }
bool IsDigit(char c) { return static_cast<uint8_t>(c - '0') < 10; }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// One pass over one document. Into a document it builds runs, into a text
// only the characters; without either it only counts line ends.
class RtfParser {
  public:
    RtfParser(RtfDocument* document, std::string_view rtf) : document_(document), in_(rtf) {}
    RtfParser(std::string* text, std::string_view rtf) : text_(text), in_(rtf) {}
    explicit RtfParser(std::string_view rtf) : in_(rtf) {}

    // Returns the number of line ends of the body.
    int Run();

  private:
    GroupState& State() { return states_[depth_]; }
    void OpenGroup();
    void CloseGroup();
    void ReadControl();
    void ReadControlWord();
    void HandleWord(std::string_view word, bool hasParam, int param);
    void HandleByte(uint8_t byte);
    void HandleUnit(int param);
    bool PlainTextFollows() const;
    void TakePlainText();
    // A character of the text; tabs and line ends of plain text, the most
    // frequent, are appended at once.
    void Emit(char32_t cp) {
        if (text_ && cp < 0x80 && !highSurrogate_) {
            text_->push_back(static_cast<char>(cp));
        } else {
            EmitAfterSurrogate(cp);
        }
    }
    void EmitAfterSurrogate(char32_t cp);
    void EmitText(char32_t cp);
    // The text being written: the plain text, or the last run's.
    std::string& RunText() { return text_ ? *text_ : DocumentRunText(); }
    std::string& DocumentRunText();
    void LineEnd();
    void AddFont();
    void AddColor();
    int FontIndex(int number) const;
    Style CurrentStyle() const;

    RtfDocument* document_ = nullptr;
    std::string* text_ = nullptr;
    std::string_view in_;
    size_t pos_ = 0;
    std::array<GroupState, kMaxDepth + 1> states_{};
    int depth_ = 0;
    int hiddenDepth_ = 0;    // groups opened beyond kMaxDepth
    int documentDepth_ = 0;  // depth of the group that began with "\rtf"; 0 before it
    bool finished_ = false;
    int skipPending_ = 0;
    char16_t highSurrogate_ = 0;
    int defaultFont_ = 0;
    int lineEnds_ = 0;

    // Font table: RTF font number to document font index.
    std::array<std::pair<int, int>, kMaxFonts> fonts_{};
    int fontCount_ = 0;
    int pendingFontNumber_ = 0;
    std::string pendingFontName_;

    std::array<uint32_t, kMaxColors> colors_{};
    int colorCount_ = 0;
    uint32_t red_ = 0, green_ = 0, blue_ = 0;
};

int RtfParser::Run() {
    while (pos_ < in_.size() && !finished_) {
        const char c = in_[pos_++];
        switch (c) {
            case '{':
                OpenGroup();
                break;
            case '}':
                CloseGroup();
                break;
            case '\\':
                ReadControl();
                break;
            case '\r':
            case '\n':
                break;
            default:
                if (IsRtfPlain(c) && PlainTextFollows()) {
                    TakePlainText();
                } else {
                    HandleByte(static_cast<uint8_t>(c));
                }
                break;
        }
    }
    if (highSurrogate_) EmitText(kReplacement);
    return lineEnds_;
}

void RtfParser::OpenGroup() {
    skipPending_ = 0;
    if (depth_ == kMaxDepth) {
        ++hiddenDepth_;
        return;
    }
    states_[depth_ + 1] = states_[depth_];
    ++depth_;
}

void RtfParser::CloseGroup() {
    skipPending_ = 0;
    if (hiddenDepth_ > 0) {
        --hiddenDepth_;
        return;
    }
    if (depth_ == 0) return;  // unbalanced: nothing to close
    if (State().destination == Destination::FontTable && !pendingFontName_.empty()) AddFont();
    // Whatever follows the end of the document is not part of it.
    if (depth_ == documentDepth_) finished_ = true;
    --depth_;
}

void RtfParser::ReadControl() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (IsLetter(c)) {
        ReadControlWord();
        return;
    }
    ++pos_;
    if (c == '\'') {
        if (in_.size() - pos_ < 2) {
            pos_ = in_.size();
            return;
        }
        const int high = HexValue(in_[pos_]);
        const int low = HexValue(in_[pos_ + 1]);
        pos_ += 2;
        if (high >= 0 && low >= 0) HandleByte(static_cast<uint8_t>(high * 16 + low));
        return;
    }
    if (skipPending_ > 0) {
        --skipPending_;
        return;
    }
    switch (c) {
        case '\\':
        case '{':
        case '}':
            HandleByte(static_cast<uint8_t>(c));
            break;
        case '~':
            Emit(0xA0);
            break;
        case '_':
            Emit('-');
            break;
        case '\r':
        case '\n':
            LineEnd();
            break;
        case '*':
            State().destination = Destination::Skip;
            break;
        default:
            break;  // optional hyphen and symbols we do not show
    }
}

void RtfParser::ReadControlWord() {
    // A local position: the loops stay in registers.
    const char* const data = in_.data();
    const size_t size = in_.size();
    size_t pos = pos_;
    const size_t start = pos;
    while (pos < size && IsLetter(data[pos])) ++pos;
    const std::string_view word(data + start, pos - start);

    bool hasParam = false;
    bool negative = false;
    long long value = 0;
    if (pos + 1 < size && data[pos] == '-' && IsDigit(data[pos + 1])) {
        negative = true;
        ++pos;
    }
    while (pos < size && IsDigit(data[pos])) {
        hasParam = true;
        if (value <= INT_MAX) value = value * 10 + (data[pos] - '0');  // saturates
        ++pos;
    }
    if (pos < size && data[pos] == ' ') ++pos;  // the delimiter belongs to the word
    pos_ = pos;
    value = std::min<long long>(value, INT_MAX);
    const int param = static_cast<int>(negative ? -value : value);

    if (skipPending_ > 0) {
        --skipPending_;
        return;
    }
    if (word.size() <= kMaxWordLength) HandleWord(word, hasParam, param);
}

void RtfParser::HandleWord(std::string_view word, bool hasParam, int param) {
    GroupState& state = State();
    const Destination dest = state.destination;
    // A dump's body is mostly line ends, colours, tabs and fonts: those words
    // are asked first.
    if (word == "par") {
        if (dest == Destination::Body) LineEnd();
    } else if (word == "cf") {
        state.colorIndex = param;
    } else if (word == "tab") {
        if (dest == Destination::Body) Emit('\t');
    } else if (word == "rtf") {
        if (documentDepth_ == 0) documentDepth_ = depth_;
    } else if (word == "line") {
        if (dest == Destination::Body) LineEnd();
    } else if (word == "u") {
        if (hasParam) HandleUnit(param);
        skipPending_ = state.unicodeSkip;
    } else if (word == "f") {
        if (dest == Destination::FontTable) {
            if (!pendingFontName_.empty()) AddFont();
            pendingFontNumber_ = param;
        } else {
            state.fontNumber = param;
        }
    } else if (word == "fs") {
        state.halfPoints = hasParam && param > 0 ? param : kDefaultHalfPoints;
    } else if (word == "b") {
        state.bold = !hasParam || param != 0;
    } else if (word == "plain") {
        state.fontNumber = defaultFont_;
        state.halfPoints = kDefaultHalfPoints;
        state.colorIndex = 0;
        state.bold = false;
    } else if (word == "uc") {
        state.unicodeSkip = std::clamp(param, 0, 8);
    } else if (word == "deff") {
        defaultFont_ = param;
        state.fontNumber = param;
    } else if (word == "deftab") {
        if (document_ && param > 0) document_->defaultTab = param;
    } else if (word == "fonttbl") {
        state.destination = Destination::FontTable;
    } else if (word == "colortbl") {
        state.destination = Destination::ColorTable;
        red_ = green_ = blue_ = 0;
    } else if (dest == Destination::ColorTable &&
               (word == "red" || word == "green" || word == "blue")) {
        const auto component = static_cast<uint32_t>(std::clamp(param, 0, 255));
        (word == "red" ? red_ : word == "green" ? green_ : blue_) = component;
    } else if (word == "stylesheet" || word == "info" || word == "pict" || word == "object" ||
               word == "header" || word == "footer") {
        state.destination = Destination::Skip;
    }
}

void RtfParser::HandleByte(uint8_t byte) {
    if (skipPending_ > 0) {
        --skipPending_;
        return;
    }
    switch (State().destination) {
        case Destination::Body:
            if (byte == '\t') {
                Emit('\t');
            } else if (byte >= 0x20) {
                Emit(Windows1252ToCodePoint(byte));
            }
            break;
        case Destination::FontTable:
            if (byte == ';') {
                AddFont();
            } else if (byte >= 0x20 && pendingFontName_.size() < 256) {
                AppendUtf8(pendingFontName_, Windows1252ToCodePoint(byte));
            }
            break;
        case Destination::ColorTable:
            if (byte == ';') AddColor();
            break;
        case Destination::Skip:
            break;
    }
}

// "\u" carries a signed 16-bit UTF-16 unit; pairs of surrogates make one
// character, a surrogate without its partner shows as U+FFFD.
void RtfParser::HandleUnit(int param) {
    if (State().destination != Destination::Body) return;
    if (param < -32768 || param > 65535) {
        Emit(kReplacement);
        return;
    }
    const auto unit = static_cast<char16_t>(param < 0 ? param + 65536 : param);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (highSurrogate_) EmitText(kReplacement);
        highSurrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (highSurrogate_) {
            const char32_t cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
            highSurrogate_ = 0;
            EmitText(cp);
        } else {
            EmitText(kReplacement);
        }
    } else {
        Emit(unit);
    }
}

// A pending high surrogate without its partner shows as U+FFFD first.
void RtfParser::EmitAfterSurrogate(char32_t cp) {
    if (highSurrogate_) {
        highSurrogate_ = 0;
        EmitText(kReplacement);
    }
    EmitText(cp);
}

// Whether the byte just read starts text that can be taken in one piece.
bool RtfParser::PlainTextFollows() const {
    return (document_ || text_) && skipPending_ == 0 && !highSurrogate_ &&
           states_[depth_].destination == Destination::Body;
}

void RtfParser::TakePlainText() {
    const size_t start = pos_ - 1;
    // The hot loop of a dump.
    const size_t end = pos_ + RtfPlainLength(in_.substr(pos_));
    pos_ = end;
    RunText().append(in_.substr(start, end - start));
}

void RtfParser::EmitText(char32_t cp) {
    if (!document_ && !text_) return;
    if (cp < 0x80) {
        RunText().push_back(static_cast<char>(cp));  // line ends and tabs, mostly
    } else {
        AppendUtf8(RunText(), cp);
    }
}

// The text of the last run, after starting a new one when the style changed.
std::string& RtfParser::DocumentRunText() {
    const Style style = CurrentStyle();
    std::vector<RtfRun>& runs = document_->runs;
    if (runs.empty() || Style{runs.back().color, runs.back().font, runs.back().halfPoints,
                              runs.back().bold} != style) {
        runs.push_back({{}, style.color, style.font, style.halfPoints, style.bold});
    }
    return runs.back().text;
}

void RtfParser::LineEnd() {
    ++lineEnds_;
    Emit('\n');
}

void RtfParser::AddFont() {
    const std::string_view name = Trim(pendingFontName_);
    if (document_ && fontCount_ < kMaxFonts) {
        std::vector<std::string>& names = document_->fonts;
        const auto found = std::find(names.begin(), names.end(), name);
        const auto index = static_cast<int>(found - names.begin());
        if (found == names.end()) names.emplace_back(name);
        fonts_[fontCount_++] = {pendingFontNumber_, index};
    }
    pendingFontName_.clear();
}

void RtfParser::AddColor() {
    if (colorCount_ < kMaxColors) colors_[colorCount_++] = red_ | (green_ << 8) | (blue_ << 16);
    red_ = green_ = blue_ = 0;
}

int RtfParser::FontIndex(int number) const {
    // The last definition of a number wins.
    for (int i = fontCount_ - 1; i >= 0; --i) {
        if (fonts_[i].first == number) return fonts_[i].second;
    }
    return -1;
}

Style RtfParser::CurrentStyle() const {
    const GroupState& state = states_[depth_];
    const bool known = state.colorIndex >= 0 && state.colorIndex < colorCount_;
    return {known ? colors_[state.colorIndex] : 0u, FontIndex(state.fontNumber), state.halfPoints,
            state.bold};
}

}  // namespace

void RtfDocument::Clear() {
    fonts.clear();
    runs.clear();
    defaultTab = 720;
    lineCount = 1;
}

std::string RtfDocument::PlainText() const {
    std::string text;
    for (const RtfRun& run : runs) text += run.text;
    return text;
}

void AppendRtf(RtfDocument& document, std::string_view rtf) {
    document.lineCount += RtfParser(&document, rtf).Run();
}

RtfDocument ParseRtf(std::string_view rtf) {
    RtfDocument document;
    AppendRtf(document, rtf);
    return document;
}

int AppendRtfText(std::string& text, std::string_view rtf) { return RtfParser(&text, rtf).Run(); }

int CountRtfLines(std::string_view rtf) { return RtfParser(rtf).Run() + 1; }
