#include "richtext/rtf_plain_text.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// A bit for each of the sixteen bytes that is not plain.
unsigned NotPlainBits(__m128i bytes) {
    // Signed compares: bytes from 0x80 up are negative, so below 0x20.
    const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1F)),
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x7F)));
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}'))));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, inRange))) ^ 0xFFFFu;
}
#endif

}  // namespace

size_t RtfPlainLength(std::string_view text) {
    const char* const data = text.data();
    const size_t size = text.size();
    size_t at = 0;
#if defined(__SSE2__)
    for (; size - at >= 16; at += 16) {
        const unsigned notPlain =
            NotPlainBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)));
        if (notPlain) return at + static_cast<size_t>(std::countr_zero(notPlain));
    }
    // Eight to fifteen bytes left: two overlapping halves of eight, the second
    // ending at the end. The first half's bytes are found first.
    if (const size_t left = size - at; left >= 8) {
        const unsigned notPlain = NotPlainBits(
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + at)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + size - 8))));
        if (notPlain & 0xFFu) return at + static_cast<size_t>(std::countr_zero(notPlain));
        if (notPlain) return size - 8 + static_cast<size_t>(std::countr_zero(notPlain >> 8));
        return size;
    }
#endif
    while (at < size && IsRtfPlain(data[at])) ++at;
    return at;
}
