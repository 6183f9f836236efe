#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/values/recorded_value.h"
#include "foundation/values/val_base_data.h"

class omBerArchive;
class omDir;
class omTypeRegistry;

// Where the load-over-time settings live: the section "tstats" of a sink's
// settings holds the chart settings "tsi"; the same section of the
// application's settings holds the save options "svopt" (one set for every
// load-over-time document) and the "tsi" a new document starts with.
inline constexpr const char* kTimeStatSection = "tstats";
inline constexpr const char* kTimeStatInfoKey = "tsi";
inline constexpr const char* kTimeStatSaveOptionsKey = "svopt";

// Identifier octets: [APPLICATION 17] and [APPLICATION 23], primitive.
inline constexpr uint8_t kTagTimeStatInfo = 0x51;
inline constexpr uint8_t kTagTimeStatSaveOptions = 0x57;

// Bits of the chart flags.
enum TimeStatFlag : uint32_t {
    kTimeStatLegendMask = 0x3,  // legend position, TimeStatLegendPosition
    kTimeStatAutoScale = 0x4,
    kTimeStatYGridLines = 0x8,
};
enum TimeStatLegendPosition : uint32_t {
    kTimeStatLegendTop = 0,
    kTimeStatLegendBottom = 1,
    kTimeStatLegendLeft = 2,
    kTimeStatLegendRight = 3,
};

// Chart types, in the order of the settings page's combo box.
enum TimeStatChartType : uint16_t {
    kTimeStatLines = 0,
    kTimeStatStackedLines = 1,
    kTimeStatStackedLinesFilled = 2,
    kTimeStatStackedBars = 3,
    kTimeStatStackedBars3D = 4,
    kTimeStatGroupBars = 5,
    kTimeStatGroupBars3D = 6,
    kTimeStatDeepBars = 7,
};
inline constexpr int kTimeStatChartTypeCount = 8;
// The combo box text of a chart type ("" outside 0 to 7).
const char* TimeStatChartTypeName(int type);

// Limits of the settings (the settings page's ranges). A value read from a
// file or a settings tree is kept as stored; users of the settings take the
// clamped values below, so a damaged file cannot make an empty ring or a
// chart without series.
inline constexpr int kTimeStatMinHistory = 1;
inline constexpr int kTimeStatMaxHistory = 600;
inline constexpr int kTimeStatMinInterval = 1;
inline constexpr int kTimeStatMaxInterval = 86400;
inline constexpr int kTimeStatMinGroups = 2;
inline constexpr int kTimeStatMaxGroups = 10;

// The settings of omTimeStatInfo.
struct TimeStatInfoFields {
    uint32_t flags = kTimeStatAutoScale | kTimeStatYGridLines;
    uint16_t chartType = kTimeStatStackedBars;
    uint16_t valueColumn = 54;  // "KB"
    uint16_t historyLength = 60;
    uint32_t interval = 5;  // seconds per period
    uint64_t maximumValue = 12500;
    std::string title = "Network Chart";
    std::string module = "HighBaseProtStat";
    uint8_t groups = 10;      // series shown, "Other" included
    uint8_t legendSize = 20;  // percent of the page
    uint8_t leftMargin = 10;
    uint8_t bottomMargin = 13;

    // The values the program works with (see the limits above).
    int HistoryLength() const;
    int Interval() const;
    int Groups() const;
    uint32_t LegendPosition() const { return flags & kTimeStatLegendMask; }
    bool AutoScale() const { return (flags & kTimeStatAutoScale) != 0; }
    bool YGridLines() const { return (flags & kTimeStatYGridLines) != 0; }
};

// "TSTAT_INFO": the chart settings of a load-over-time document.
//
// Stored as the identifier octet, the length and: groups, legend size, left
// margin, bottom margin (one octet each), flags (4), chart type, value column,
// history length (2 each), interval (4), all big-endian, then the maximum
// value (8 octets, least significant first), then title and module as
// OCTET STRING elements. A content shorter than 26 octets is refused (error
// 9); a stored groups value above 10 is read as 10.
class omTimeStatInfo : public omRecordedFields<omTimeStatInfo, TimeStatInfoFields> {
  public:
    using omRecordedFields::omRecordedFields;
    static omTypeRecord typeRecord;

    // The settings page's reset values: as a new value, but bottom margin 14.
    static Fields PageDefaults();
    static omValBaseData* CreateInstance();

    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
};

// Image types of a saved chart.
enum TimeStatImageType : uint16_t {
    kTimeStatPng8 = 0,
    kTimeStatPng24 = 1,
    kTimeStatBmp8 = 2,
    kTimeStatBmp24 = 3,
    kTimeStatVector = 4,  // the vector page export
};
inline constexpr int kTimeStatImageTypeCount = 5;
inline constexpr int kTimeStatMinImageSide = 100;
inline constexpr int kTimeStatMaxImageSide = 4000;
inline constexpr int kTimeStatMinResolution = 50;
inline constexpr int kTimeStatMaxResolution = 1200;

// The settings of omTimeStatDocSaveOptions.
struct TimeStatSaveFields {
    uint16_t imageType = kTimeStatPng8;
    uint32_t reserved = 0;
    uint16_t width = 800;
    uint16_t height = 600;
    uint16_t resolution = 96;  // dots per inch

    // The values a save uses: out-of-range values are brought into range
    // (an unknown image type saves as 8-bit PNG).
    int ImageType() const;
    int Width() const;
    int Height() const;
    int Resolution() const;
};

// "TSTAT_SAVE_OPT": how a load-over-time chart is saved. Stored as the
// identifier octet, length 12 and image type (2), a reserved word that is
// always 0 (4), width, height and resolution (2 each), big-endian; any other
// content length is refused (error 9).
class omTimeStatDocSaveOptions
    : public omRecordedFields<omTimeStatDocSaveOptions, TimeStatSaveFields> {
  public:
    using omRecordedFields::omRecordedFields;
    static omTypeRecord typeRecord;
    static omValBaseData* CreateInstance();

    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
};

// The "tsi" value of a settings directory's "tstats" section: true with
// *out filled when there is one of the right type.
bool FindTimeStatInfo(const omDir& settings, omTimeStatInfo::Fields* out);
// Stores a copy of the value as "tsi" in the directory's "tstats" section.
bool StoreTimeStatInfo(omDir& settings, const omTimeStatInfo::Fields& fields);
// The "svopt" value of the application's settings, or the defaults.
omTimeStatDocSaveOptions::Fields FindTimeStatSaveOptions(const omDir& appSettings);
bool StoreTimeStatSaveOptions(omDir& appSettings, const omTimeStatDocSaveOptions::Fields& fields);

// Hands the load-over-time value types to the registry (at start-up).
void RegisterTimeStatValueTypes(omTypeRegistry& registry);
