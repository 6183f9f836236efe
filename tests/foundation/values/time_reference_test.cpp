#include "foundation/values/time_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "platform/clock.h"
#include "tests/scoped_time_zone.h"

namespace {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kHour = 3600 * kSecond;
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

enum class Format { Absolute, Relative, RelativeSeconds };

std::string Formatted(const CTimeReference& ref, Format format, int64_t t) {
    std::array<char, 32> buffer{};
    size_t n = 0;
    switch (format) {
        case Format::Absolute:
            n = ref.FormatAbsolute(t, buffer);
            break;
        case Format::Relative:
            n = ref.FormatRelative(t, buffer);
            break;
        case Format::RelativeSeconds:
            n = ref.FormatRelativeSeconds(t, buffer);
            break;
    }
    EXPECT_EQ(std::strlen(buffer.data()), n);
    return std::string(buffer.data(), n);
}

CTimeReference WithOffsetAndBase(int64_t offset, int64_t base) {
    // Offset and base through the stored form, as a loaded file sets them.
    std::array<uint8_t, CTimeReference::kStoredBytes> bytes{};
    const double scale = 1.0;
    std::memcpy(bytes.data(), &scale, 8);
    for (int i = 0; i < 8; ++i) {
        bytes[8 + i] = static_cast<uint8_t>(static_cast<uint64_t>(offset) >> (8 * i));
        bytes[16 + i] = static_cast<uint8_t>(static_cast<uint64_t>(base) >> (8 * i));
    }
    CTimeReference ref;
    EXPECT_TRUE(ref.Load(bytes, 4));
    return ref;
}

TEST(TimeReference, FormatsTheThreeWays) {
    struct Case {
        Format format;
        int64_t offset;
        int64_t base;
        int64_t t;
        const char* text;
    };
    const int64_t b = 10 * kSecond;
    const Case cases[] = {
        {Format::Absolute, 0, 0, 0, "00:00:00.000000"},
        {Format::Absolute, 0, 0, 13 * kHour + 14 * 60 * kSecond + 15 * kSecond + 678901,
         "13:14:15.678901"},
        {Format::Absolute, 0, 0, 25 * kHour + 1, "01:00:00.000001"},  // hours modulo 24
        {Format::Absolute, 0, 0, -1, "23:59:59.999999"},              // before midnight
        {Format::Absolute, kHour, 0, 0, "01:00:00.000000"},
        {Format::Absolute, kMax, 0, kMax, "08:01:49.551614"},  // no overflow
        {Format::Relative, 0, b, b - 1'500'000, "-00:00:01.500000"},
        {Format::Relative, 0, b, b, " 00:00:00.000000"},
        {Format::Relative, 0, b, b + 26 * kHour + 5, " 02:00:00.000005"},
        {Format::Relative, 0, kMax, kMin, "-08:01:49.551615"},
        {Format::RelativeSeconds, 0, b, b + 61 * kSecond + 1, "61.000001"},
        {Format::RelativeSeconds, 0, b, b - 500'000, "-0.500000"},
        {Format::RelativeSeconds, 0, b, b, "0.000000"},
        {Format::RelativeSeconds, 0, b, b + 100'000 * kSecond, "100000.000000"},
        {Format::RelativeSeconds, 0, kMax, kMin, "-18446744073709.551615"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Formatted(WithOffsetAndBase(c.offset, c.base), c.format, c.t), c.text);
    }
}

TEST(TimeReference, TooSmallBuffersGetNothing) {
    CTimeReference ref;
    std::array<char, 16> sixteen{};
    EXPECT_EQ(ref.FormatAbsolute(0, sixteen), 15u);
    EXPECT_EQ(ref.FormatRelative(0, sixteen), 0u);
    std::array<char, 9> nine{};
    EXPECT_EQ(ref.FormatRelativeSeconds(0, nine), 8u);
    EXPECT_EQ(ref.FormatRelativeSeconds(-kSecond, nine), 0u);
}

TEST(TimeReference, CalibrationShowsCaptureTimesAsTheirOwnLocalTimeOfDay) {
    // Wall clock at 2025-12-15 09:21:03.720289999 UTC; the monotonic counter
    // elsewhere (capture times do not depend on it).
    const int64_t wall = 1'765'790'463'720'289'999;
    platform::ManualClock clock(5'000'000'123, wall);
    platform::ScopedClockSource installed(clock);
    ScopedTimeZone zone("XST-2");  // two hours east of UTC

    CTimeReference ref;
    EXPECT_EQ(ref.Scale(), 1.0);
    ref.Calibrate();
    EXPECT_DOUBLE_EQ(ref.Scale(), 0.001);  // microseconds per capture tick
    EXPECT_EQ(ref.Offset(), 2 * kHour);
    const int64_t now = ref.Now();
    EXPECT_EQ(now, wall / 1000);
    EXPECT_EQ(ref.Base(), now);
    EXPECT_EQ(Formatted(ref, Format::Absolute, now), "11:21:03.720289");
    // A frame stamped long before the calibration keeps its own time of day.
    EXPECT_EQ(Formatted(ref, Format::Absolute, 1'262'304'000'000'001), "02:00:00.000001");
    clock.AdvanceMillis(1500);
    EXPECT_EQ(Formatted(ref, Format::RelativeSeconds, ref.Now() - 250), "-0.000250");
}

TEST(TimeReference, OffsetFromAFileTime) {
    CTimeReference ref;
    // 1601-01-02 00:00:01.2345678: the time of day to the millisecond.
    ref.SetOffsetFromFileTime((86'400ull * 1000 + 1234) * 10'000 + 5678);
    EXPECT_EQ(ref.Offset(), 1'234'000);
    ref.SetOffsetFromFileTime(0x8000000000000000ull);  // not a date
    EXPECT_EQ(ref.Offset(), 922'337'203'685'477'580);
}

TEST(TimeReference, StoredFormAndOlderFiles) {
    const uint8_t stored[24] = {0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0x50, 0x3F,  // 0.001
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // -1
                                0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    CTimeReference ref;
    ASSERT_TRUE(ref.Load(stored, 4));
    EXPECT_DOUBLE_EQ(ref.Scale(), 0.001);
    EXPECT_EQ(ref.Offset(), -1);
    EXPECT_EQ(ref.Base(), 0x0102030405060708);
    std::array<uint8_t, 24> again{};
    ref.Store(again);
    EXPECT_EQ(0, std::memcmp(again.data(), stored, 24));

    const uint8_t legacy[12] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x10, 0x0E, 0, 0};  // 1.0, 3600 s
    ASSERT_TRUE(ref.Load(legacy, 3));
    EXPECT_EQ(ref.Offset(), 3600 * kSecond);
    EXPECT_EQ(ref.Base(), 0);

    EXPECT_FALSE(ref.Load(std::span(stored, 23), 4));  // too short: nothing changes
    EXPECT_EQ(ref.Offset(), 3600 * kSecond);

    for (uint64_t bits : {0x7FF8000000000000ull, 0x7FF0000000000000ull, 0xBFF0000000000000ull}) {
        uint8_t bad[24] = {};
        std::memcpy(bad, &bits, 8);  // NaN, infinity, -1.0
        ASSERT_TRUE(ref.Load(bad, 4));
        EXPECT_EQ(ref.Scale(), 1.0);
    }
}

}  // namespace
