#pragma once

#include <cstdint>

#include "decode/decode_data_elem.h"
#include "foundation/values/recorded_value.h"
#include "foundation/values/val_base_data.h"

// Identifier octet of a stored colour pair: [APPLICATION 22], primitive.
inline constexpr uint8_t kTagProtocolTypeColor = 0x56;

// "PROT_TYPE_COLOR": a protocol's text and background colour as the "pcol"
// settings directory keeps them (protocol name -> colour pair). Stored as the
// identifier octet, length 8 and the two colours as 32-bit big-endian
// integers. Any two values of the type are equal; hashing gives 0.
class omDirProtocolTypeColor : public omRecordedValue<omDirProtocolTypeColor> {
  public:
    OM_ALLOCATE_FROM(omPool12)
    static omTypeRecord typeRecord;

    explicit omDirProtocolTypeColor(omColor text = kDefaultTextColor, omColor back = kNoBackColor)
        : text_(text), back_(back) {}
    static omValBaseData* CreateInstance();

    omColor TextColor() const { return text_; }
    omColor BackColor() const { return back_; }
    void SetColors(omColor text, omColor back) {
        text_ = text;
        back_ = back;
    }

    omValBaseData* Clone() const override { return new omDirProtocolTypeColor(text_, back_); }
    size_t Encode(omBerArchive& archive) const override;
    // Error 2 for another identifier (a constructed one included), 4 for a
    // length other than 8, 6 when the contents are cut short.
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override;

  private:
    omColor text_;
    omColor back_;
};

static_assert(omPoolHolds<omDirProtocolTypeColor>(12));
