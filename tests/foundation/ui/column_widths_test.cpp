#include "foundation/ui/column_widths.h"

#include <gtest/gtest.h>

namespace {

TEST(ColumnWidths, StoredUnderGridNameAndKey) {
    omDir root;
    root.Reset();
    ASSERT_TRUE(StoreColumnWidth(root, "dsPList", 7, 120));
    ASSERT_TRUE(StoreColumnWidth(root, "dsPList", 7, 90));  // replaced
    ASSERT_TRUE(StoreColumnWidth(root, "dsStatD", 0, 40));
    omDir plist = root.GetSubDir("ColWidth").GetSubDir("dsPList");
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist.GetIndexedInt(7, -1), 90);
    EXPECT_EQ(root.GetSubDir("ColWidth").GetSubDir("dsStatD").GetIndexedInt(0, -1), 40);

    // A key that holds another kind of value is left alone.
    plist.SetIndexedString(8, "wide");
    EXPECT_FALSE(StoreColumnWidth(root, "dsPList", 8, 50));
    EXPECT_STREQ(plist.GetIndexedString(8, ""), "wide");
}

}  // namespace
