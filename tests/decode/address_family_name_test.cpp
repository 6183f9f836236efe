#include "decode/address_family_name.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressFamilyName, NamesAndFallback) {
    EXPECT_STREQ(AddressFamilyName(0), "Unspecified");
    EXPECT_STREQ(AddressFamilyName(2), "INET");
    EXPECT_STREQ(AddressFamilyName(18), "INET6/VoiceView");
    EXPECT_STREQ(AddressFamilyName(20), "");
    EXPECT_STREQ(AddressFamilyName(21), "Banyan");
    EXPECT_STREQ(AddressFamilyName(22), "Unkown Address Family");
    EXPECT_STREQ(AddressFamilyName(0xFFFF), "Unkown Address Family");
}

}  // namespace
