#pragma once

#include <cstdint>

#include "foundation/ui/ug_cell.h"
#include "foundation/values/recorded_value.h"
#include "foundation/values/val_base_data.h"
#include "foundation/values/value_list.h"
#include "platform/chart/chart_kit.h"

// "CHART_OBJ_STYLE": how a chart draws one series: its colour (COLORREF,
// 0x00BBGGRR) and three style values. A chart style is never stored.
class omChartObjectStyle : public omRecordedValue<omChartObjectStyle> {
  public:
    omChartObjectStyle() = default;
    omChartObjectStyle(COLORREF colour, int32_t style1, int32_t style2, int32_t style3)
        : colour_(colour), style1_(style1), style2_(style2), style3_(style3) {}

    static omTypeRecord typeRecord;
    // The type's factory: colour 0, styles -1, -1, -1.
    static omValBaseData* CreateInstance();

    omValBaseData* Clone() const override;
    bool Equals(const omValBaseData& other) const override;
    bool Assign(const omValBaseData& other) override;

    COLORREF GetColor() const { return colour_; }
    void SetColor(COLORREF colour) { colour_ = colour; }
    // The colour as the chart kit takes it (0xRRGGBB).
    chart::Colour GetRgb() const;
    int32_t GetStyle1() const { return style1_; }
    int32_t GetStyle2() const { return style2_; }
    int32_t GetStyle3() const { return style3_; }

  private:
    COLORREF colour_ = 0;
    int32_t style1_ = -1;
    int32_t style2_ = -1;
    int32_t style3_ = -1;
};

// "CHART_OBJ_STYLE_LIST": a sequence of chart styles.
class omChartObjectStylePalette
    : public omRecordedValue<omChartObjectStylePalette, omValSequenceOf<omChartObjectStyle>> {
  public:
    static omTypeRecord typeRecord;
    static omValBaseData* CreateInstance();

    omValBaseData* Clone() const override;
    bool Equals(const omValBaseData& other) const override;
    bool Assign(const omValBaseData& other) override;

    // The style at a position (lent), or null.
    const omChartObjectStyle* StyleAt(int32_t index) const;
};

class omTypeRegistry;
// Hands the chart style types to the registry.
void RegisterChartValueTypes(omTypeRegistry& registry);

// The default palette, shared and filled once: twelve styles (styles -1, 0, -1)
// in red, green, blue, yellow, magenta, cyan and their dark forms.
const omChartObjectStylePalette& GetDefaultChartStylePalette();
// The style of a series that has none: grey (808080), styles -1, 0, -1.
const omChartObjectStyle& GetDefaultChartObjectStyle();

// COLORREF (0x00BBGGRR) and the chart kit's 0xRRGGBB, both ways.
chart::Colour ColorRefToRgb(COLORREF colour);
COLORREF RgbToColorRef(chart::Colour colour);
