/*
 * Serialises the chart settings (TSTAT_INFO) and the image save options (TSTAT_SAVE_OPT) as BER
 * values, and clamps their stored fields into usable ranges. It also reads and writes both values
 * in a settings directory's time-statistics section. TSTAT_INFO is 26 fixed bytes followed by two
 * octet-string elements, the title and then the module. The save options are one 12-byte
 * primitive. Every encoder writes back to front: contents, then length, then tag.
 * RegisterTimeStatValueTypes adds this file's two type records and the history's two to a
 * registry.
 */
#include "stats/reports/time_stat_info.h"

#include <algorithm>
#include <array>

#include "foundation/values/ber_archive.h"
#include "foundation/values/big_endian.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/type_registry.h"
#include "foundation/values/val_string_data.h"
#include "stats/reports/time_stat_history.h"

namespace {

constexpr uint32_t kTimeStatInfoArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 37};
constexpr uint32_t kSaveOptionsArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 42};

// The numbers in front of the two strings.
constexpr size_t kInfoFixedBytes = 26;
constexpr int64_t kSaveOptionsBytes = 12;

constexpr const char* kChartTypeNames[kTimeStatChartTypeCount] = {
    "Lines",           "Stacked Lines", "Stacked Lines Filled", "Stacked Bars",
    "Stacked Bars 3D", "Group Bars",    "Group Bars 3D",        "Deep Bars",
};

void Store16(uint8_t* out, uint16_t v) {
    out[0] = static_cast<uint8_t>(v >> 8);
    out[1] = static_cast<uint8_t>(v);
}
uint16_t Load16(const uint8_t* in) { return static_cast<uint16_t>(in[0] << 8 | in[1]); }

// The read tag must equal the expanded form of the given tag; the length follows, and the value
// then decodes the primitive contents.
int DecodeTagged(omBerArchive& archive, uint8_t tag, omValBaseData& value) {
    uint32_t read;
    if (!archive.ReadTag(read)) return archive.FailWith(kBerUnexpectedTag);
    if (read != omBerExpandTag(tag)) return archive.Fail(kBerUnexpectedTag);
    if (!archive.ReadLength()) return archive.FailWith(kBerBadLength);
    return value.DecodePrimitive(archive);
}

// One OCTET STRING element inside the contents.
int ReadStringElement(omBerArchive& archive, std::string& out) {
    // An element is required, so reaching the end of the enclosing contents is a structure error.
    if (archive.AtContentsEnd()) return archive.Fail(kBerBadStructure);
    omValStringData text;
    if (const int rc = text.Decode(archive); rc != kBerOk) return archive.FailWith(rc);
    out.assign(text.View());
    return kBerOk;
}

// Written back to front: the bytes, their length, then the OCTET STRING tag; the result is the
// total number of bytes written.
size_t WriteStringElement(omBerArchive& archive, std::string_view text) {
    const auto bytes = omValStringData::AsBytes(text);
    return archive.WriteBytes(bytes) + archive.WriteLength(bytes.size()) +
           archive.WriteTag(kTagOctetString);
}

template <class T>
int Clamped(T value, int low, int high) {
    return std::clamp(static_cast<int>(value), low, high);
}

}  // namespace

const char* TimeStatChartTypeName(int type) {
    // An out-of-range type gives an empty name instead of indexing past the table.
    return type >= 0 && type < kTimeStatChartTypeCount ? kChartTypeNames[type] : "";
}

// ------------------------------------------------------------ TSTAT_INFO

omTypeRecord omTimeStatInfo::typeRecord{"TSTAT_INFO", kTimeStatInfoArcs,
                                        &omTimeStatInfo::CreateInstance};

int omTimeStatInfo::Fields::HistoryLength() const {
    // Stored fields keep what was written; these accessors clamp, so any settings file still
    // yields a usable history length, interval and group count.
    return Clamped(historyLength, kTimeStatMinHistory, kTimeStatMaxHistory);
}
int omTimeStatInfo::Fields::Interval() const {
    // Clamped as uint32_t, the stored type, before converting to int.
    return static_cast<int>(
        std::clamp<uint32_t>(interval, kTimeStatMinInterval, kTimeStatMaxInterval));
}
int omTimeStatInfo::Fields::Groups() const {
    return Clamped(groups, kTimeStatMinGroups, kTimeStatMaxGroups);
}

omTimeStatInfo::Fields omTimeStatInfo::PageDefaults() {
    Fields f;
    // Only the bottom margin differs from the field defaults: 14 percent.
    f.bottomMargin = 14;
    return f;
}

omValBaseData* omTimeStatInfo::CreateInstance() { return new omTimeStatInfo(); }

size_t omTimeStatInfo::Encode(omBerArchive& archive) const {
    const Fields& f = fields_;
    // Back to front: the strings last in the contents are written first.
    size_t content = WriteStringElement(archive, f.module);
    content += WriteStringElement(archive, f.title);
    // Fixed layout: byte 0 groups, 1 legend size, 2 left margin, 3 bottom margin, 4–7 flags, 8–9
    // chart type, 10–11 value column, 12–13 history length, 14–17 interval, all big-endian. Bytes
    // 18–25 hold the maximum value.
    std::array<uint8_t, kInfoFixedBytes> fixed{};
    fixed[0] = f.groups;
    fixed[1] = f.legendSize;
    fixed[2] = f.leftMargin;
    fixed[3] = f.bottomMargin;
    omStoreBigEndian32(&fixed[4], f.flags);
    Store16(&fixed[8], f.chartType);
    Store16(&fixed[10], f.valueColumn);
    Store16(&fixed[12], f.historyLength);
    omStoreBigEndian32(&fixed[14], f.interval);
    // maximumValue alone is little-endian: byte 18 takes bits 0–7 and byte 25 bits 56–63.
    // DecodePrimitive rebuilds it by shifting from byte 25 down.
    for (int i = 0; i < 8; ++i) fixed[18 + i] = static_cast<uint8_t>(f.maximumValue >> (8 * i));
    content += archive.WriteBytes(fixed);
    // content counts both strings and the fixed bytes, so the outer length covers them all.
    return content + archive.WriteLength(content) + archive.WriteTag(kTagTimeStatInfo);
}

int omTimeStatInfo::Decode(omBerArchive& archive) {
    return DecodeTagged(archive, kTagTimeStatInfo, *this);
}

int omTimeStatInfo::DecodePrimitive(omBerArchive& archive) {
    // The fixed bytes must fit within the element before its contents are entered.
    if (archive.CurrentLength() < static_cast<int64_t>(kInfoFixedBytes)) {
        return archive.Fail(kBerBadStructure);
    }
    if (!archive.EnterContents()) return archive.FailWith(kBerBadLength);
    Fields f;
    std::array<uint8_t, kInfoFixedBytes> fixed{};
    int rc =
        archive.ReadContents(fixed.data(), fixed.size()) ? kBerOk : archive.Fail(kBerShortContents);
    if (rc == kBerOk) {
        // groups is capped at kTimeStatMaxGroups on load; the other fields are only clamped by the
        // accessors.
        f.groups = std::min<uint8_t>(fixed[0], kTimeStatMaxGroups);
        f.legendSize = fixed[1];
        f.leftMargin = fixed[2];
        f.bottomMargin = fixed[3];
        f.flags = omLoadBigEndian32(&fixed[4]);
        f.chartType = Load16(&fixed[8]);
        f.valueColumn = Load16(&fixed[10]);
        f.historyLength = Load16(&fixed[12]);
        f.interval = omLoadBigEndian32(&fixed[14]);
        f.maximumValue = 0;
        for (int i = 7; i >= 0; --i) f.maximumValue = f.maximumValue << 8 | fixed[18 + i];
        rc = ReadStringElement(archive, f.title);
    }
    if (rc == kBerOk) rc = ReadStringElement(archive, f.module);
    // Bytes left after the module are a structure error.
    if (rc == kBerOk && !archive.AtContentsEnd()) rc = archive.Fail(kBerBadStructure);
    // Contents are left on every path once entered. fields_ changes only after the whole value has
    // decoded, so a failed read keeps the previous settings.
    archive.LeaveContents();
    if (rc == kBerOk) fields_ = std::move(f);
    return rc;
}

int omTimeStatInfo::DecodeConstructed(omBerArchive& archive) {
    // TSTAT_INFO is only read in primitive form; a constructed element is rejected.
    return archive.Fail(kBerUnexpectedTag);
}

// ------------------------------------------------------------ TSTAT_SAVE_OPT

omTypeRecord omTimeStatDocSaveOptions::typeRecord{"TSTAT_SAVE_OPT", kSaveOptionsArcs,
                                                  &omTimeStatDocSaveOptions::CreateInstance};

int omTimeStatDocSaveOptions::Fields::ImageType() const {
    // An unknown image type falls back to kTimeStatPng8.
    return imageType < kTimeStatImageTypeCount ? imageType : static_cast<int>(kTimeStatPng8);
}
int omTimeStatDocSaveOptions::Fields::Width() const {
    return Clamped(width, kTimeStatMinImageSide, kTimeStatMaxImageSide);
}
int omTimeStatDocSaveOptions::Fields::Height() const {
    return Clamped(height, kTimeStatMinImageSide, kTimeStatMaxImageSide);
}
int omTimeStatDocSaveOptions::Fields::Resolution() const {
    return Clamped(resolution, kTimeStatMinResolution, kTimeStatMaxResolution);
}

omValBaseData* omTimeStatDocSaveOptions::CreateInstance() { return new omTimeStatDocSaveOptions(); }

size_t omTimeStatDocSaveOptions::Encode(omBerArchive& archive) const {
    std::array<uint8_t, kSaveOptionsBytes> content{};
    // Layout: bytes 0–1 image type, 2–5 reserved, 6–7 width, 8–9 height, 10–11 resolution, all
    // big-endian.
    Store16(&content[0], fields_.imageType);
    omStoreBigEndian32(&content[2], fields_.reserved);
    Store16(&content[6], fields_.width);
    Store16(&content[8], fields_.height);
    Store16(&content[10], fields_.resolution);
    return archive.WriteBytes(content) + archive.WriteLength(content.size()) +
           archive.WriteTag(kTagTimeStatSaveOptions);
}

int omTimeStatDocSaveOptions::Decode(omBerArchive& archive) {
    return DecodeTagged(archive, kTagTimeStatSaveOptions, *this);
}

int omTimeStatDocSaveOptions::DecodePrimitive(omBerArchive& archive) {
    // The length must be exactly 12 bytes; any other length is rejected before anything is read.
    if (archive.CurrentLength() != kSaveOptionsBytes) return archive.Fail(kBerBadStructure);
    std::array<uint8_t, kSaveOptionsBytes> c{};
    if (!archive.ReadContents(c.data(), c.size())) return archive.Fail(kBerShortContents);
    // Aggregate initialisation fills Fields in member order, so this list follows the order of the
    // members.
    fields_ = {Load16(&c[0]), omLoadBigEndian32(&c[2]), Load16(&c[6]), Load16(&c[8]),
               Load16(&c[10])};
    return kBerOk;
}

int omTimeStatDocSaveOptions::DecodeConstructed(omBerArchive& archive) {
    return archive.Fail(kBerUnexpectedTag);
}

// ------------------------------------------------------------ settings

bool FindTimeStatInfo(const omDir& settings, omTimeStatInfo::Fields* out) {
    omDir section;
    if (!settings.FindSubDir(kTimeStatSection, section)) return false;
    auto* info = static_cast<omTimeStatInfo*>(
        section.FindNamedValue(kTimeStatInfoKey, &omTimeStatInfo::CreateInstance));
    if (!info) return false;
    // out may be null to test only whether the value exists.
    if (out) *out = info->Get();
    return true;
}

bool StoreTimeStatInfo(omDir& settings, const omTimeStatInfo::Fields& fields) {
    omDir section = settings.GetOrCreateSubDir(kTimeStatSection);
    if (!section) return false;
    omRef<omTimeStatInfo> value(new omTimeStatInfo(fields));
    // False when the section cannot be made or the value cannot be created or set.
    return value && section.SetValue(kTimeStatInfoKey, value.Get());
}

omTimeStatDocSaveOptions::Fields FindTimeStatSaveOptions(const omDir& appSettings) {
    omDir section;
    if (appSettings.FindSubDir(kTimeStatSection, section)) {
        if (auto* options = static_cast<omTimeStatDocSaveOptions*>(section.FindNamedValue(
                kTimeStatSaveOptionsKey, &omTimeStatDocSaveOptions::CreateInstance))) {
            return options->Get();
        }
    }
    // A missing section or value gives the Fields defaults, which the accessors then clamp.
    return {};
}

bool StoreTimeStatSaveOptions(omDir& appSettings, const omTimeStatDocSaveOptions::Fields& fields) {
    omDir section = appSettings.GetOrCreateSubDir(kTimeStatSection);
    if (!section) return false;
    omRef<omTimeStatDocSaveOptions> value(new omTimeStatDocSaveOptions(fields));
    return value && section.SetValue(kTimeStatSaveOptionsKey, value.Get());
}

void RegisterTimeStatValueTypes(omTypeRegistry& registry) {
    // The history's two types are registered too, although they are never stored.
    for (omTypeRecord* record :
         {&omHistoryDataHead::typeRecord, &omHistoryDataArray::typeRecord,
          &omTimeStatInfo::typeRecord, &omTimeStatDocSaveOptions::typeRecord}) {
        registry.Add(*record);
    }
}
