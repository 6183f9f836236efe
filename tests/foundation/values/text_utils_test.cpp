#include "foundation/values/text_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(TextUtils, UrlEscape) {
    EXPECT_EQ(UrlEscape("a b&c"), "a%20b%26c");
    EXPECT_EQ(UrlEscape("http://h/p?q=1_%-.~\xFF"), "http://h/p?q%3D1_%-.%7E%FF");
}

}  // namespace
