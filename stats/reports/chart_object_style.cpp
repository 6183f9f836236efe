#include "stats/reports/chart_object_style.h"

#include "foundation/values/type_registry.h"

namespace {

constexpr uint32_t kChartStyleArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 40};
constexpr uint32_t kChartStyleListArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 41};

}  // namespace

omTypeRecord omChartObjectStyle::typeRecord{"CHART_OBJ_STYLE", kChartStyleArcs,
                                            &omChartObjectStyle::CreateInstance};
omTypeRecord omChartObjectStylePalette::typeRecord{"CHART_OBJ_STYLE_LIST", kChartStyleListArcs,
                                                   &omChartObjectStylePalette::CreateInstance};

void RegisterChartValueTypes(omTypeRegistry& registry) {
    registry.Add(omChartObjectStyle::typeRecord);
    registry.Add(omChartObjectStylePalette::typeRecord);
}

omValBaseData* omChartObjectStyle::CreateInstance() { return new omChartObjectStyle(); }

omValBaseData* omChartObjectStyle::Clone() const {
    return new omChartObjectStyle(colour_, style1_, style2_, style3_);
}

bool omChartObjectStyle::Equals(const omValBaseData& other) const {
    if (!other.IsOfType(&CreateInstance)) return false;
    const auto& o = static_cast<const omChartObjectStyle&>(other);
    return colour_ == o.colour_ && style1_ == o.style1_ && style2_ == o.style2_ &&
           style3_ == o.style3_;
}

bool omChartObjectStyle::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    const auto& o = static_cast<const omChartObjectStyle&>(other);
    colour_ = o.colour_;
    style1_ = o.style1_;
    style2_ = o.style2_;
    style3_ = o.style3_;
    return true;
}

chart::Colour omChartObjectStyle::GetRgb() const { return ColorRefToRgb(colour_); }

omValBaseData* omChartObjectStylePalette::CreateInstance() {
    return new omChartObjectStylePalette();
}

omValBaseData* omChartObjectStylePalette::Clone() const {
    auto* copy = new omChartObjectStylePalette();
    if (copy && !copy->CopyElements(*this)) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

bool omChartObjectStylePalette::Equals(const omValBaseData& other) const {
    return other.IsOfType(&CreateInstance) &&
           EqualElements(static_cast<const omChartObjectStylePalette&>(other));
}

bool omChartObjectStylePalette::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    if (&other == this) return true;
    RemoveAll();
    return CopyElements(static_cast<const omChartObjectStylePalette&>(other));
}

const omChartObjectStyle* omChartObjectStylePalette::StyleAt(int32_t index) const {
    return static_cast<const omChartObjectStyle*>(ElementAt(index));
}

const omChartObjectStylePalette& GetDefaultChartStylePalette() {
    // Made on first use (thread-safe) and kept for the life of the program.
    static const omChartObjectStylePalette* palette = [] {
        static constexpr chart::Colour kColours[] = {
            0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
            0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
        };
        auto* list = new omChartObjectStylePalette();
        for (chart::Colour c : kColours) {
            list->Append(new omChartObjectStyle(RgbToColorRef(c), -1, 0, -1));
        }
        return list;
    }();
    return *palette;
}

const omChartObjectStyle& GetDefaultChartObjectStyle() {
    static const omChartObjectStyle* style =
        new omChartObjectStyle(RgbToColorRef(0x808080), -1, 0, -1);
    return *style;
}

chart::Colour ColorRefToRgb(COLORREF colour) {
    return platform::MakeRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

COLORREF RgbToColorRef(chart::Colour colour) {
    return (COLORREF{platform::BlueOf(colour)} << 16) | (COLORREF{platform::GreenOf(colour)} << 8) |
           platform::RedOf(colour);
}
