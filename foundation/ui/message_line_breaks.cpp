#include "foundation/ui/message_line_breaks.h"

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t CharCount(std::string_view text) {
    size_t count = 0;
    for (const char c : text) count += IsContinuationByte(c) ? 0 : 1;
    return count;
}

}  // namespace

std::string BreakLongRuns(std::string_view text) {
    std::string out;
    size_t runStart = 0;                    // where the current line of the run begins in `out`
    size_t runChars = 0;                    // its characters so far
    size_t afterSlash = std::string::npos;  // just after its last "/", in `out`
    for (size_t i = 0; i < text.size();) {
        size_t end = i + 1;
        while (end < text.size() && IsContinuationByte(text[end])) ++end;
        const std::string_view character = text.substr(i, end - i);
        i = end;
        if (character == " " || character == "\n" || character == "\t") {
            out += character;
            runStart = out.size();
            runChars = 0;
            afterSlash = std::string::npos;
            continue;
        }
        if (runChars == kMessageLineChars) {
            if (afterSlash != std::string::npos && afterSlash > runStart) {
                out.insert(afterSlash, 1, '\n');
                runStart = afterSlash + 1;
                runChars = CharCount(std::string_view(out).substr(runStart));
            } else {
                out += '\n';
                runStart = out.size();
                runChars = 0;
            }
            afterSlash = std::string::npos;
        }
        out += character;
        ++runChars;
        if (character == "/") afterSlash = out.size();
    }
    return out;
}
