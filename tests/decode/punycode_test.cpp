#include "decode/punycode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Decode(std::string_view in, size_t capacity, PunycodeStatus expected) {
    std::u16string out(capacity, u'\0');
    const PunycodeResult r = PunycodeDecode(in, out);
    EXPECT_EQ(r.status, expected) << in;
    out.resize(r.status == PunycodeStatus::Success ? r.length : 0);
    return out;
}

TEST(Punycode, DecodesLabels) {
    EXPECT_EQ(Decode("bcher-kva", 63, PunycodeStatus::Success), u"b\u00FCcher");
    // Example L of the RFC: basic code points on both sides of inserted ones.
    EXPECT_EQ(Decode("3B-ww4c5e180e575a65lsy2b", 63, PunycodeStatus::Success),
              u"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F");
    // Only basic code points, then only non-basic ones.
    EXPECT_EQ(Decode("abc-", 63, PunycodeStatus::Success), u"abc");
    EXPECT_EQ(Decode("tda", 63, PunycodeStatus::Success), u"\u00FC");
    // A code point beyond 16 bits is stored as "?".
    EXPECT_EQ(Decode("a-jv3s", 63, PunycodeStatus::Success), u"a?");
}

TEST(Punycode, CaseFlagsFollowTheSourceCharacters) {
    char16_t out[16];
    bool upper[16];
    const PunycodeResult r = PunycodeDecode("Bcher-KVA", out, upper);
    ASSERT_EQ(r.status, PunycodeStatus::Success);
    ASSERT_EQ(r.length, 6u);
    EXPECT_EQ(std::u16string(out, 6), u"B\u00FCcher");
    const bool expected[] = {true, true, false, false, false, false};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(upper[i], expected[i]) << i;
}

TEST(Punycode, Failures) {
    Decode("bcher-kva", 5, PunycodeStatus::BigOutput);  // the insertion does not fit
    Decode("bcher-kva", 4, PunycodeStatus::BigOutput);  // the basic code points do not fit
    Decode(
        "b\xFC"
        "cher-kva",
        63, PunycodeStatus::BadInput);
    Decode("bcher-k!a", 63, PunycodeStatus::BadInput);
    Decode("bcher-kv", 63, PunycodeStatus::BadInput);  // number cut short
    Decode("99999999999999", 63, PunycodeStatus::Overflow);
}

TEST(Punycode, AdaptScalesLargeDeltasDown) {
    EXPECT_EQ(PunycodeAdapt(745, 6, true), 0u);
    EXPECT_EQ(PunycodeAdapt(1000, 2, false), 48u);
    EXPECT_EQ(PunycodeAdapt(100000, 10, false), 91u);
    EXPECT_EQ(PunycodeAdapt(5000000, 3, true), 67u);
}

}  // namespace
