#include "foundation/values/text_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "foundation/values/string_buffer.h"

namespace {

TEST(TextBuffer, EmptyTextIsTheStringBuffersSharedEmptyBuffer) {
    omTextBuffer text;
    const omStringBuffer empty;
    EXPECT_TRUE(text.IsSharedEmpty());
    EXPECT_EQ(text.Length(), 0u);
    EXPECT_STREQ(text.Text(), "");
    // The same static block, seen in the other layout.
    EXPECT_EQ(static_cast<const void*>(text.Text() + 4), static_cast<const void*>(empty.Text()));
    text.SetLength(5);  // never written to
    EXPECT_EQ(text.Length(), 0u);
    text.Release();  // never freed
    EXPECT_TRUE(text.IsSharedEmpty());
}

TEST(TextBuffer, AllocatedTextIsLengthPrefixed) {
    omTextBuffer text;
    char* area = text.Allocate(26);
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(text.IsSharedEmpty());
    EXPECT_EQ(text.View(), "");
    std::strcpy(area, "12:00:00.000000  (60)");
    text.SetLength(-1);
    EXPECT_EQ(text.View(), "12:00:00.000000  (60)");
    uint32_t prefix = 0;
    std::memcpy(&prefix, text.Text() - 4, 4);
    EXPECT_EQ(prefix, 21u);
    text.SetLength(8);
    EXPECT_EQ(text.View(), "12:00:00");

    omTextBuffer moved(std::move(text));
    EXPECT_TRUE(text.IsSharedEmpty());
    EXPECT_EQ(moved.View(), "12:00:00");
    moved.Allocate(300);
    EXPECT_EQ(moved.Length(), 0u);
}

}  // namespace
