#include "decode/rtf_line_ends.h"

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the control word at p (after its backslash) is `word`: a letter
// after it would make it another word.
template <size_t N>
bool WordAt(const char* p, const char* end, const char (&word)[N]) {
    constexpr size_t kLength = N - 1;
    const auto left = static_cast<size_t>(end - p);
    if (left < kLength) return false;
    for (size_t i = 0; i < kLength; ++i) {
        if (p[i] != word[i]) return false;
    }
    return left == kLength || !IsLetter(p[kLength]);
}

// Whether the backslash at `at` starts a line end: it is not itself escaped
// (an odd number of backslashes before it would make it text) and a line-end
// word or a line break follows.
bool LineEndAt(const char* begin, const char* at, const char* end) {
    const char* q = at;
    while (q != begin && q[-1] == '\\') --q;
    if ((at - q) % 2 != 0) return false;
    const char* next = at + 1;
    if (next == end) return false;
    if (*next == '\n' || *next == '\r') return true;
    return WordAt(next, end, "par") || WordAt(next, end, "line");
}

}  // namespace

int CountRtfLineEnds(std::string_view body) {
    const char* const begin = body.data();
    const char* const end = begin + body.size();
    int lineEnds = 0;
    const char* p = begin;
#if defined(__SSE2__)
    // Candidates are backslashes followed by "p", "l" or a line break, found
    // sixteen bytes at a time; only those (about one a line) are looked at
    // closely.
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i letterP = _mm_set1_epi8('p');
    const __m128i letterL = _mm_set1_epi8('l');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    while (end - p >= 17) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i follows = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(next, letterP), _mm_cmpeq_epi8(next, letterL)),
            _mm_or_si128(_mm_cmpeq_epi8(next, lineFeed), _mm_cmpeq_epi8(next, carriageReturn)));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, backslash), follows)));
        while (candidates) {
            lineEnds += LineEndAt(begin, p + std::countr_zero(candidates), end);
            candidates &= candidates - 1;
        }
        p += 16;
    }
#endif
    for (; p != end; ++p) {
        if (*p == '\\') lineEnds += LineEndAt(begin, p, end);
    }
    return lineEnds;
}
