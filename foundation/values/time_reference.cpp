#include "foundation/values/time_reference.h"

#include <cmath>
#include <cstring>

#include "platform/clock.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr uint64_t kFileTimeTicksPerMilli = 10'000;

constexpr int64_t kTicksPerMicro = platform::kCaptureTicksPerSecond / kMicrosPerSecond;
static_assert(kTicksPerMicro * kMicrosPerSecond == platform::kCaptureTicksPerSecond);

// Rounded down, also before the epoch.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    int64_t q = value / divisor;
    if (value % divisor != 0 && value < 0) --q;
    return q;
}

void PutTwoDigits(char* out, uint32_t value) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
}

void PutSixDigits(char* out, uint32_t value) {
    for (int i = 5; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// HH:MM:SS.ffffff of a non-negative number of microseconds, hours modulo 24.
void PutClock(char* out, unsigned __int128 micros) {
    const auto fraction = static_cast<uint32_t>(micros % kMicrosPerSecond);
    const auto seconds = static_cast<uint64_t>(micros / kMicrosPerSecond);
    PutTwoDigits(out, static_cast<uint32_t>(seconds / 3600 % 24));
    out[2] = ':';
    PutTwoDigits(out + 3, static_cast<uint32_t>(seconds / 60 % 60));
    out[5] = ':';
    PutTwoDigits(out + 6, static_cast<uint32_t>(seconds % 60));
    out[8] = '.';
    PutSixDigits(out + 9, fraction);
}

unsigned __int128 Magnitude(__int128 value) {
    return static_cast<unsigned __int128>(value < 0 ? -value : value);
}

template <typename T>
void PutLittleEndian(uint8_t* out, T value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

uint64_t GetLittleEndian(const uint8_t* in, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= uint64_t{in[i]} << (8 * i);
    return value;
}

}  // namespace

void CTimeReference::Calibrate() {
    scale_ = 1.0 / static_cast<double>(kTicksPerMicro);
    // Capture ticks are wall-clock time since the epoch, so the distance to
    // the local time of day is the time zone's offset from UTC, exactly: no
    // clock is read twice and nothing is rounded.
    const int64_t now = FloorDiv(platform::RealtimeNow(), platform::kCaptureTicksPerSecond);
    offset_ = platform::LocalUtcOffsetSeconds(now) * kMicrosPerSecond;
}

int64_t CTimeReference::Now() {
    base_ = FloorDiv(platform::RealtimeNow(), kTicksPerMicro);
    return base_;
}

void CTimeReference::SetOffsetFromFileTime(uint64_t fileTime) {
    if (fileTime > static_cast<uint64_t>(INT64_MAX)) {
        // Beyond the range of file times that convert to a date.
        offset_ = static_cast<int64_t>(fileTime / 10);
        return;
    }
    const uint64_t millisOfDay = fileTime / kFileTimeTicksPerMilli % 86'400'000;
    offset_ = static_cast<int64_t>(millisOfDay) * 1000;
}

size_t CTimeReference::FormatAbsolute(int64_t t, std::span<char> out) const {
    if (out.size() < kAbsoluteLength + 1) return 0;
    __int128 timeOfDay = (static_cast<__int128>(t) + offset_) % kMicrosPerDay;
    if (timeOfDay < 0) timeOfDay += kMicrosPerDay;  // before midnight of the reference day
    PutClock(out.data(), static_cast<unsigned __int128>(timeOfDay));
    out[kAbsoluteLength] = '\0';
    return kAbsoluteLength;
}

size_t CTimeReference::FormatRelative(int64_t t, std::span<char> out) const {
    if (out.size() < kRelativeLength + 1) return 0;
    const __int128 distance = static_cast<__int128>(t) - base_;
    out[0] = distance < 0 ? '-' : ' ';
    PutClock(out.data() + 1, Magnitude(distance));
    out[kRelativeLength] = '\0';
    return kRelativeLength;
}

size_t CTimeReference::FormatRelativeSeconds(int64_t t, std::span<char> out) const {
    const __int128 distance = static_cast<__int128>(t) - base_;
    const unsigned __int128 magnitude = Magnitude(distance);
    uint64_t seconds = static_cast<uint64_t>(magnitude / kMicrosPerSecond);
    char digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + seconds % 10);
        seconds /= 10;
    } while (seconds != 0);
    const size_t length = (distance < 0 ? 1 : 0) + count + 7;
    if (out.size() < length + 1) return 0;
    char* p = out.data();
    if (distance < 0) *p++ = '-';
    while (count > 0) *p++ = digits[--count];
    *p++ = '.';
    PutSixDigits(p, static_cast<uint32_t>(magnitude % kMicrosPerSecond));
    out[length] = '\0';
    return length;
}

void CTimeReference::Store(std::span<uint8_t, kStoredBytes> out) const {
    PutLittleEndian(out.data(), scale_);
    PutLittleEndian(out.data() + 8, offset_);
    PutLittleEndian(out.data() + 16, base_);
}

bool CTimeReference::Load(std::span<const uint8_t> bytes, uint16_t formatVersion) {
    const bool full = formatVersion >= kFirstFullFormatVersion;
    if (bytes.size() < (full ? kStoredBytes : kLegacyStoredBytes)) return false;
    const uint64_t scaleBits = GetLittleEndian(bytes.data(), 8);
    double scale = 0;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    scale_ = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    if (full) {
        offset_ = static_cast<int64_t>(GetLittleEndian(bytes.data() + 8, 8));
        base_ = static_cast<int64_t>(GetLittleEndian(bytes.data() + 16, 8));
    } else {
        offset_ = static_cast<int64_t>(GetLittleEndian(bytes.data() + 8, 4)) * kMicrosPerSecond;
        base_ = 0;
    }
    return true;
}
