/*
 * Holds a weekly schedule value, serializes it and computes its start times in local time. The
 * local-time helpers go through localtime_r and mktime, and GetFirstStartOfDay and
 * GetLastStartOfDay use them to bound one day's starts. The archive writes back to front. The
 * subclass's extra content is written first, then the fixed numbers, the name and the directory,
 * and the length and tag come last. So the stored order is directory, name, numbers, extra.
 * Decoding reads that order front to back and skips any bytes left after the extra content.
 */
#include "stats/reports/schedule_info.h"

#include <ctime>
#include <vector>

#include "foundation/values/ber_archive.h"
#include "foundation/values/big_endian.h"
#include "foundation/values/val_string_data.h"

namespace {

// Row limit, M, N (16 bits each), end and start hour (8 each), flags (32).
constexpr size_t kNumberBytes = 12;
constexpr int64_t kMinimumContent = 14;

// Keeps the low 16 bits. For example, 70000 becomes 4464 and -1 becomes 0xFFFF.
uint16_t Low16(int value) { return static_cast<uint16_t>(value); }

// The bytes, then the length, then the tag, because the archive grows toward the front. The
// returned sum is the element's whole size: a 2-byte string with a one-byte length and tag adds 4.
size_t EncodeString(omBerArchive& archive, const std::string& text) {
    const auto bytes = omValStringData::AsBytes(text);
    return archive.WriteBytes(bytes) + archive.WriteLength(bytes.size()) +
           archive.WriteTag(kTagOctetString);
}

// On failure the archive records the error and `text` is left as it was.
int DecodeString(omBerArchive& archive, std::string& text) {
    omValStringData value;
    if (const int rc = value.Decode(archive); rc != kBerOk) return archive.FailWith(rc);
    text.assign(value.View());
    return kBerOk;
}

// False when localtime_r cannot convert the seconds.
bool LocalCalendar(int64_t when, std::tm& local) {
    const std::time_t seconds = static_cast<std::time_t>(when);
    return localtime_r(&seconds, &local) != nullptr;
}

}  // namespace

namespace schedule_time {

// tm_isdst = -1 lets mktime decide daylight saving for the new hour. Keeping the flag of `when`
// could put the result an hour off across a change. An hour of 24 is normalized by mktime to the
// next day's midnight.
bool LocalDayAt(int64_t when, int hour, int64_t& out) {
    std::tm local{};
    if (!LocalCalendar(when, local)) return false;
    local.tm_hour = hour;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    const std::time_t made = std::mktime(&local);
    if (made == static_cast<std::time_t>(-1)) return false;
    out = static_cast<int64_t>(made);
    return true;
}

int LocalWeekday(int64_t when) {
    std::tm local{};
    return LocalCalendar(when, local) ? local.tm_wday : -1;
}

std::string FormatLocal(int64_t when, const char* format) {
    std::tm local{};
    char text[128];
    // strftime gives 0 when the text does not fit in 128 bytes or is empty; both return the empty
    // string.
    if (!LocalCalendar(when, local) || std::strftime(text, sizeof text, format, &local) == 0) {
        return {};
    }
    return text;
}

}  // namespace schedule_time

omValBaseData* omScheduleInfo::CreateInstance() { return new omScheduleInfo(); }

// The copy is a plain omScheduleInfo with the same settings.
omValBaseData* omScheduleInfo::Clone() const { return new omScheduleInfo(settings_); }

bool omScheduleInfo::Assign(const omValBaseData& other) {
    const auto* schedule = dynamic_cast<const omScheduleInfo*>(&other);
    // Accepts any value whose dynamic type is a schedule, including subclasses, but never a
    // pointer wrapper.
    if (!schedule || other.IsPointerWrapper()) return false;
    settings_ = schedule->settings_;
    return true;
}

bool omScheduleInfo::IsDaySelected(int weekday) const {
    // Folds any int into 0-6. For example, -1 gives 6 (Saturday) and 8 gives 1 (Monday).
    const int day = ((weekday % 7) + 7) % 7;
    return (settings_.flags >> day) & 1u;
}

bool omScheduleInfo::GetFirstStartOfDay(int64_t when, int64_t& first) const {
    if (settings_.startHour < 0 || settings_.startHour >= 24) return false;
    return schedule_time::LocalDayAt(when, settings_.startHour, first);
}

bool omScheduleInfo::GetLastStartOfDay(int64_t when, int64_t& last) const {
    int64_t midnight = 0;
    if (!schedule_time::LocalDayAt(when, 0, midnight)) return false;
    // An N of 0 or less counts as 1 minute.
    const int64_t every = settings_.everyMinutes > 0 ? settings_.everyMinutes : 1;
    // Worked example: start 8, end 17, N 60. The span is 9 x 60 - 1 = 539, 539 / 60 = 8, and the
    // minutes are 480 + 480 = 960, which is 16:00. Without the -1 the quotient would be 9, giving
    // 17:00, a start at the end hour.
    const int64_t span = (int64_t{settings_.endHour} - settings_.startHour) * 60 - 1;
    const int64_t minutes = int64_t{settings_.startHour} * 60 + every * (span / every);
    last = midnight + minutes * 60;
    return true;
}

size_t omScheduleInfo::EncodeScheduleContent(omBerArchive& archive) const {
    const omScheduleSettings& s = settings_;
    uint8_t numbers[kNumberBytes];
    // Fills the bytes in stored order: row limit, M, N, end hour, start hour, flags.
    numbers[0] = static_cast<uint8_t>(Low16(s.rowLimit) >> 8);
    numbers[1] = static_cast<uint8_t>(Low16(s.rowLimit));
    numbers[2] = static_cast<uint8_t>(Low16(s.forMinutes) >> 8);
    numbers[3] = static_cast<uint8_t>(Low16(s.forMinutes));
    numbers[4] = static_cast<uint8_t>(Low16(s.everyMinutes) >> 8);
    numbers[5] = static_cast<uint8_t>(Low16(s.everyMinutes));
    numbers[6] = static_cast<uint8_t>(s.endHour);
    numbers[7] = static_cast<uint8_t>(s.startHour);
    omStoreBigEndian32(numbers + 8, s.flags);
    // Back to front: the numbers, then the name, then the directory.
    size_t written = archive.WriteBytes(numbers);
    written += EncodeString(archive, s.name);
    written += EncodeString(archive, s.directory);
    return written;
}

int omScheduleInfo::DecodeScheduleContent(omBerArchive& archive) {
    omScheduleSettings s;
    // Read first because it was written last.
    if (const int rc = DecodeString(archive, s.directory); rc != kBerOk) return rc;
    if (const int rc = DecodeString(archive, s.name); rc != kBerOk) return rc;
    uint8_t numbers[kNumberBytes];
    if (!archive.ReadContents(numbers, sizeof numbers)) return archive.Fail(kBerShortContents);
    // The 16-bit fields come back unsigned, so a row limit stored as -1 reads as 65535.
    s.rowLimit = (numbers[0] << 8) | numbers[1];
    s.forMinutes = (numbers[2] << 8) | numbers[3];
    s.everyMinutes = (numbers[4] << 8) | numbers[5];
    s.endHour = numbers[6];
    s.startHour = numbers[7];
    s.flags = omLoadBigEndian32(numbers + 8);
    // Replaced only after every field has decoded, so a failure keeps the previous settings.
    settings_ = std::move(s);
    return kBerOk;
}

int omScheduleInfo::DecodeExtra(omBerArchive&) { return kBerOk; }

size_t omScheduleInfo::Encode(omBerArchive& archive) const {
    const uint8_t tag = StoredTag();
    // The base type has no tag, so nothing is written and the size is 0.
    if (tag == 0) return 0;
    // Extra content is written before the schedule's, so it lands after it in the stream.
    const size_t content = EncodeExtra(archive) + EncodeScheduleContent(archive);
    return content + archive.WriteLength(content) + archive.WriteTag(tag);
}

int omScheduleInfo::Decode(omBerArchive& archive) {
    uint32_t tag;
    if (!archive.ReadTag(tag)) return archive.FailWith(kBerUnexpectedTag);
    if (StoredTag() == 0 || tag != omBerExpandTag(StoredTag())) {
        return archive.Fail(kBerUnexpectedTag);
    }
    if (!archive.ReadLength()) return archive.FailWith(kBerBadLength);
    return DecodePrimitive(archive);
}

int omScheduleInfo::DecodePrimitive(omBerArchive& archive) {
    // Checked before entering the contents, so a short element is refused without reading it.
    if (archive.CurrentLength() < kMinimumContent) return archive.Fail(kBerBadStructure);
    if (!archive.EnterContents()) return archive.FailWith(kBerBadLength);
    int rc = DecodeScheduleContent(archive);
    if (rc == kBerOk) rc = DecodeExtra(archive);
    // Bytes a later version may have added are skipped, so that the reader
    // stays on the element boundary.
    if (rc == kBerOk && !archive.AtContentsEnd()) {
        // The remaining bytes are read into a throwaway vector only to move past them.
        std::vector<uint8_t> rest;
        const int64_t left = archive.Available();
        if (left < 0 || !archive.ReadContents(rest, static_cast<size_t>(left))) {
            rc = archive.Fail(kBerShortContents);
        }
    }
    // Called on every path that entered the contents, failed or not.
    archive.LeaveContents();
    return rc;
}

int omScheduleInfo::DecodeConstructed(omBerArchive& archive) {
    // A constructed encoding of this value is always refused.
    return archive.Fail(kBerUnexpectedTag);
}
