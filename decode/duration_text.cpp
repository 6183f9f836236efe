#include "decode/duration_text.h"

#include <array>

namespace {

constexpr uint64_t kNanosPerSecond = 1'000'000'000;

// Nanoseconds per unit; 0 for the unknown unit.
constexpr std::array<uint64_t, 8> kNanosPerUnit = {1,
                                                   1'000,
                                                   1'000'000,
                                                   kNanosPerSecond,
                                                   60 * kNanosPerSecond,
                                                   3600 * kNanosPerSecond,
                                                   86400 * kNanosPerSecond,
                                                   0};

constexpr std::array<std::string_view, 8> kUnitSymbols = {"ns",  "\xC2\xB5s", "ms", "s",
                                                          "min", "h",         "d",  "?"};

struct Split {
    uint64_t days, hours, minutes, seconds;
    uint64_t nanos;  // below one second
};

Split SplitDuration(uint64_t magnitude, DurationUnit unit) {
    const unsigned __int128 total = static_cast<unsigned __int128>(magnitude) * kNanosPerUnit[unit];
    const auto secs = static_cast<unsigned __int128>(total / kNanosPerSecond);
    Split s;
    s.nanos = static_cast<uint64_t>(total % kNanosPerSecond);
    s.days = static_cast<uint64_t>(secs / 86400);
    const auto inDay = static_cast<uint64_t>(secs % 86400);
    s.hours = inDay / 3600;
    s.minutes = inDay / 60 % 60;
    s.seconds = inDay % 60;
    return s;
}

// ".5", ".25" of a fraction with `digits` digits; nothing for 0.
void AppendTrimmedFraction(DurationText& out, uint64_t fraction, int digits) {
    if (fraction == 0) return;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    out.Append('.');
    out.AppendDecimal(fraction, digits);
}

void AppendWordPart(DurationText& out, uint64_t value, uint64_t fraction, int fractionDigits,
                    std::string_view word) {
    if (!out.Empty()) out.Append(", ");
    out.AppendDecimal(value);
    AppendTrimmedFraction(out, fraction, fractionDigits);
    out.Append(' ');
    out.Append(word);
    if (value != 1 || fraction != 0) out.Append('s');
}

void AppendCompactPart(DurationText& out, uint64_t value, uint64_t fraction, int fractionDigits,
                       std::string_view symbol) {
    if (!out.Empty()) out.Append(' ');
    out.AppendDecimal(value);
    AppendTrimmedFraction(out, fraction, fractionDigits);
    out.Append(symbol);
}

using PartWriter = void (*)(DurationText&, uint64_t, uint64_t, int, std::string_view);

// Below one second the largest sub-second unit that is reached carries the
// value, with the rest as a fraction: 1500 µs is 1.5 milliseconds.
void AppendSubSecond(DurationText& out, uint64_t nanos, bool words, PartWriter part) {
    if (nanos >= 1'000'000) {
        part(out, nanos / 1'000'000, nanos % 1'000'000, 6, words ? "millisecond" : "ms");
    } else if (nanos >= 1'000) {
        part(out, nanos / 1'000, nanos % 1'000, 3, words ? "microsecond" : kUnitSymbols[1]);
    } else {
        part(out, nanos, 0, 0, words ? "nanosecond" : "ns");
    }
}

void AppendParts(DurationText& out, const Split& s, bool words) {
    const PartWriter part = words ? AppendWordPart : AppendCompactPart;
    // Parts are joined in a buffer of their own so that a sign already in
    // `out` does not count as an earlier part.
    DurationText parts;
    if (s.days == 0 && s.hours == 0 && s.minutes == 0 && s.seconds == 0) {
        if (s.nanos == 0) {
            part(parts, 0, 0, 0, words ? "second" : "s");
        } else {
            AppendSubSecond(parts, s.nanos, words, part);
        }
    } else {
        if (s.days) part(parts, s.days, 0, 0, words ? "day" : "d");
        if (s.hours) part(parts, s.hours, 0, 0, words ? "hour" : "h");
        if (s.minutes) part(parts, s.minutes, 0, 0, words ? "minute" : "min");
        if (s.seconds || s.nanos) part(parts, s.seconds, s.nanos, 9, words ? "second" : "s");
    }
    out.Append(parts.View());
}

void AppendClock(DurationText& out, const Split& s, DurationUnit unit) {
    if (s.days) {
        out.AppendDecimal(s.days);
        out.Append(s.days == 1 ? " day, " : " days, ");
    }
    out.AppendDecimal(s.hours, 2);
    out.Append(':');
    out.AppendDecimal(s.minutes, 2);
    out.Append(':');
    out.AppendDecimal(s.seconds, 2);
    // As many fraction digits as the field's unit resolves.
    const int digits = unit == kUnitNanoseconds    ? 9
                       : unit == kUnitMicroseconds ? 6
                       : unit == kUnitMilliseconds ? 3
                                                   : 0;
    if (digits > 0) {
        out.Append('.');
        uint64_t fraction = s.nanos;
        for (int i = digits; i < 9; ++i) fraction /= 10;
        out.AppendDecimal(fraction, digits);
    }
}

}  // namespace

std::string_view DurationUnitSymbol(DurationUnit unit) { return kUnitSymbols[unit & 7]; }

DurationText FormatDuration(uint64_t raw, DurationUnit unit, unsigned form, uint32_t flags) {
    DurationText out;
    unit = static_cast<DurationUnit>(unit & 7);
    if (unit == kUnitUnknown) {
        out.Append('?');
        return out;
    }
    uint64_t magnitude = raw;
    if ((flags & kDurationSigned) && static_cast<int64_t>(raw) < 0) {
        out.Append('-');
        magnitude = 0 - raw;
    }
    const Split s = SplitDuration(magnitude, unit);
    switch (form) {
        case kDurationClock:
            AppendClock(out, s, unit);
            break;
        case kDurationCompact:
            AppendParts(out, s, false);
            break;
        default:
            AppendParts(out, s, true);
            break;
    }
    return out;
}
