#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/values/val_base_data.h"

class omBerArchive;

// Flag bits 0-6: the weekdays a schedule runs on, bit 0 Sunday ... bit 6
// Saturday (the C library's weekday numbers). Bits 8 and up belong to the
// subclasses.
inline constexpr uint32_t kScheduleWeekdayMask = 0x7F;

// The longest file-name prefix (`omScheduleSettings::name`) the settings
// take, in characters.
inline constexpr size_t kMaxScheduleNameChars = 30;

// The fields of a weekly schedule: on the selected weekdays, from the start
// hour to the end hour, a run starts every N minutes and lasts M minutes.
struct omScheduleSettings {
    uint32_t flags = 0;
    int startHour = 0;      // 0 to 23, first start at hh:00 local time
    int endHour = 24;       // 1 to 24, no run starts at or after hh:00
    int everyMinutes = 60;  // N, 1 to 1440
    int forMinutes = 60;    // M, 1 to 15000
    std::string name;       // file-name prefix of a run's output
    std::string directory;  // output folder; empty: the default one
    int rowLimit = 0;       // reports only: data rows per table, 0 = no limit
};

// The schedule settings value. It is never stored under its own type: its
// subclasses name the stored tag (StoredTag) and may add content after the
// schedule's (EncodeExtra / DecodeExtra).
//
// Stored content, front to back, numbers big-endian: directory and name as
// string elements, row limit (16 bits), M (16), N (16), end hour (8), start hour
// (8), flags (32). A content shorter than 14 bytes is refused with error 9.
class omScheduleInfo : public omValBaseData {
  public:
    omScheduleInfo() = default;
    explicit omScheduleInfo(const omScheduleSettings& settings) : settings_(settings) {}
    static omValBaseData* CreateInstance();

    const omScheduleSettings& Schedule() const { return settings_; }
    omScheduleSettings& Schedule() { return settings_; }

    // Whether bit (weekday mod 7) of the flags is set.
    bool IsDaySelected(int weekday) const;
    bool HasWeekday() const { return (settings_.flags & kScheduleWeekdayMask) != 0; }
    // The local date of `when` (seconds since 1970) at start hour:00:00; false
    // when the start hour is not below 24 or the local date cannot be built.
    bool GetFirstStartOfDay(int64_t when, int64_t& first) const;
    // The last start of `when`'s local date that lies before the end hour:
    // midnight + start hour x 60 + N x (((end - start) x 60 - 1) / N) minutes.
    bool GetLastStartOfDay(int64_t when, int64_t& last) const;

    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override;
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
    // Copies all fields from any schedule value; a subclass takes only its own type.
    bool Assign(const omValBaseData& other) override;

  protected:
    // The identifier octet of the stored element; 0 for a value that is not stored.
    virtual uint8_t StoredTag() const { return 0; }
    // Content after the schedule's, written in front of nothing (the writer
    // goes back to front, so this comes first) and read after the schedule.
    virtual size_t EncodeExtra(omBerArchive&) const { return 0; }
    virtual int DecodeExtra(omBerArchive&);

    size_t EncodeScheduleContent(omBerArchive& archive) const;
    int DecodeScheduleContent(omBerArchive& archive);

  private:
    omScheduleSettings settings_;
};

// Local-time helpers shared by the schedule and its callers.
namespace schedule_time {
// The local date of `when` at hour:00:00 (daylight saving decided by the C
// library); false when it cannot be built.
bool LocalDayAt(int64_t when, int hour, int64_t& out);
// The local weekday (0 Sunday) of `when`; -1 when it cannot be built.
int LocalWeekday(int64_t when);
// `when` in local time formatted with strftime's `format`; empty on failure.
std::string FormatLocal(int64_t when, const char* format);
}  // namespace schedule_time
