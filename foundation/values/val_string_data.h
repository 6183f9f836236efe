#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/values/string_buffer.h"
#include "foundation/values/val_base_data.h"

// "STR": a byte string (the program keeps ANSI text in it).
class omValStringData : public omValBaseData {
  public:
    OM_ALLOCATE_FROM(omPool12)

    omValStringData() = default;
    explicit omValStringData(const char* text) { buffer_.Assign(text); }
    explicit omValStringData(std::string_view text) { SetBytes(AsBytes(text)); }
    // The type key: an empty string.
    static omValBaseData* CreateInstance();
    static omValStringData* New(std::string_view text);

    bool SetText(const char* text) { return buffer_.Assign(text); }
    bool SetBytes(std::span<const uint8_t> bytes) { return buffer_.Assign(bytes); }
    const char* GetText() const { return buffer_.Text(); }
    std::string_view View() const { return buffer_.View(); }
    uint32_t GetLength() const { return buffer_.Length(); }
    const omStringBuffer& Buffer() const { return buffer_; }
    omStringBuffer& Buffer() { return buffer_; }

    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override;
    const char* GetTypeName() const override { return "STR"; }
    const omObjectIdentifier* GetTypeId() const override;
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override { return buffer_.Hash(); }
    // OCTET STRING; reading also takes the constructed form.
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override;

    static std::span<const uint8_t> AsBytes(std::string_view text) {
        return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    }

  protected:
    size_t EncodeWithTag(omBerArchive& archive, uint8_t tag) const;

  private:
    omStringBuffer buffer_;
};

static_assert(omPoolHolds<omValStringData>(12));
