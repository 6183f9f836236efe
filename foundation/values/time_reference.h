#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Turns capture ticks into microseconds and formats times of capture. Three
// fields: the scale (microseconds per capture tick, 1.0 until calibrated), the
// offset (microseconds to add to a capture time to get the local time of day)
// and the base (the origin of relative times). Capture ticks are wall-clock
// nanoseconds (platform::RealtimeNow), so a frame's absolute time is the
// capture's own to the microsecond.
class CTimeReference {
  public:
    static constexpr size_t kAbsoluteLength = 15;            // HH:MM:SS.ffffff
    static constexpr size_t kRelativeLength = 16;            // sign and HH:MM:SS.ffffff
    static constexpr size_t kRelativeSecondsMaxLength = 22;  // sign, seconds, ".", six digits
    // Stored form: f64 scale, i64 offset, i64 base (little-endian); files of
    // format version below 4 hold the scale and a u32 of seconds instead.
    static constexpr size_t kStoredBytes = 24;
    static constexpr size_t kLegacyStoredBytes = 12;
    static constexpr uint16_t kFirstFullFormatVersion = 4;

    double Scale() const { return scale_; }
    int64_t Offset() const { return offset_; }
    int64_t Base() const { return base_; }
    void SetBase(int64_t microseconds) { base_ = microseconds; }

    // Scale = microseconds per capture tick; offset = the local time zone's
    // distance from UTC now, in microseconds.
    void Calibrate();
    // The capture clock now in microseconds; also becomes the base.
    int64_t Now();
    // Offset = the time of day (UTC) of a FILETIME (100 ns units since 1601), to
    // the millisecond; a value too large to be a date gives the value / 10.
    void SetOffsetFromFileTime(uint64_t fileTime);

    // Each writes its characters and a terminating zero and returns the number
    // of characters, or 0 when `out` is too small. Times before the epoch of
    // their field and distances of a day or more are formatted without
    // overflow; hours are taken modulo 24.
    size_t FormatAbsolute(int64_t t, std::span<char> out) const;
    size_t FormatRelative(int64_t t, std::span<char> out) const;
    size_t FormatRelativeSeconds(int64_t t, std::span<char> out) const;

    void Store(std::span<uint8_t, kStoredBytes> out) const;
    // Reads the stored form of a file of `formatVersion`; false (and nothing
    // changed) when too few bytes are given. A scale that is not a finite
    // positive number is replaced by 1.0: it must never turn tick counts into
    // undefined integers.
    bool Load(std::span<const uint8_t> bytes, uint16_t formatVersion);

  private:
    double scale_ = 1.0;
    int64_t offset_ = 0;
    int64_t base_ = 0;
};
