#pragma once

// One stored value's own TLV as bytes, and back: the tests of every value
// type with a stored form compare these with golden bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/values/ber_archive.h"
#include "foundation/values/val_base_data.h"

namespace stored_value_test {

using Bytes = std::vector<uint8_t>;

inline Bytes Encode(const omValBaseData& value) {
    omBlockStream stream;
    EXPECT_TRUE(stream.BeginWrite());
    omBerArchive archive(stream);
    const size_t written = value.Encode(archive);
    Bytes bytes = stream.ToBytes();
    EXPECT_EQ(written, bytes.size());
    return bytes;
}

// The error code of decoding one value's TLV (0 when read).
inline int Decode(omValBaseData& value, const Bytes& bytes) {
    omBlockStream stream;
    stream.BeginReadingBytes(bytes);
    omBerArchive archive(stream);
    const int rc = value.Decode(archive);
    EXPECT_EQ(rc, archive.ErrorCode());
    return rc;
}

}  // namespace stored_value_test
