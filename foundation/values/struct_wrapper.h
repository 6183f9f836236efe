#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/values/val_string_data.h"

// Keeps the raw bytes of a fixed structure in a string value. It is a "STR" in
// every respect (type key, name, stored form), so a stored structure reads back
// as a plain string; reading the structure out checks the length first.
class omStructWrapperBase : public omValStringData {
  public:
    // Copies exactly `size` bytes out of a string value; false (and nothing
    // copied) when the value is not a string or its length differs.
    static bool CopyOut(const omValBaseData* value, void* out, size_t size);

  protected:
    bool CopyIn(const void* bytes, size_t size);
};

// The structures are byte images of little-endian 32-bit fields.
static_assert(std::endian::native == std::endian::little);

template <typename T>
class omStructWrapper : public omStructWrapperBase {
    static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>);

  public:
    omStructWrapper() = default;
    explicit omStructWrapper(const T& data) { Set(data); }

    bool Set(const T& data) { return CopyIn(&data, sizeof(T)); }
    bool Get(T& out) const { return CopyOut(this, &out, sizeof(T)); }
    static bool Get(const omValBaseData* value, T& out) { return CopyOut(value, &out, sizeof(T)); }
};

// The main window's placement: 11 int32 fields, 44 bytes.
struct tagWINDOWPLACEMENT {
    int32_t length;
    int32_t flags;
    int32_t showCmd;
    int32_t minPositionX;
    int32_t minPositionY;
    int32_t maxPositionX;
    int32_t maxPositionY;
    int32_t normalLeft;
    int32_t normalTop;
    int32_t normalRight;
    int32_t normalBottom;
};
static_assert(sizeof(tagWINDOWPLACEMENT) == 44);

using omWindowPlacementWrapper = omStructWrapper<tagWINDOWPLACEMENT>;
static_assert(omPoolHolds<omWindowPlacementWrapper>(12));
