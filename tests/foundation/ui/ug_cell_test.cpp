#include "foundation/ui/ug_cell.h"

#include <gtest/gtest.h>

namespace {

TEST(UGCell, ValueTexts) {
    struct Case {
        const char* name;
        void (*fill)(CUGCell&);
        int result;
        const char* text;
    } cases[] = {
        {"text", [](CUGCell& c) { c.SetText("abc"); }, kUgSuccess, "abc"},
        {"external", [](CUGCell& c) { c.SetExternalText("ext"); }, kUgSuccess, "ext"},
        {"external with length", [](CUGCell& c) { c.SetExternalTextWithLength("abcdef", 3); },
         kUgSuccess, "abc"},
        {"external null", [](CUGCell& c) { c.SetExternalText(nullptr); }, kUgSuccess, ""},
        {"u32 max", [](CUGCell& c) { c.SetUInt32(4294967295u); }, kUgSuccess, "4294967295"},
        {"u32 zero", [](CUGCell& c) { c.SetUInt32(0); }, kUgSuccess, "0"},
        {"u64 2^40", [](CUGCell& c) { c.SetUInt64(1ull << 40); }, kUgSuccess, "1099511627776"},
        {"u64 max", [](CUGCell& c) { c.SetUInt64(~0ull); }, kUgSuccess, "18446744073709551615"},
        {"no data type", [](CUGCell&) {}, kUgError, ""},
        {"label only", [](CUGCell& c) { c.SetLabel("x"); }, kUgError, ""},
        {"other type", [](CUGCell& c) { c.SetDataType(2); }, kUgError, ""},
    };
    for (const Case& c : cases) {
        CUGCell cell;
        c.fill(cell);
        std::string out = "stale";
        EXPECT_EQ(cell.GetValueText(out), c.result) << c.name;
        EXPECT_EQ(out, c.text) << c.name;
    }
}

TEST(UGCell, ExternalTextIsTextWithoutCopy) {
    CUGCell cell;
    cell.SetExternalText(nullptr);
    EXPECT_TRUE(cell.IsSet(CUGCell::kTextSet));
    ASSERT_NE(cell.GetText(), nullptr);
    EXPECT_STREQ(cell.GetText(), "");
    EXPECT_EQ(cell.GetTextLength(), 0);

    static const char owned[] = "owned by the source";
    cell.SetExternalText(owned);
    EXPECT_EQ(cell.GetText(), owned);
    EXPECT_EQ(cell.GetTextLength(), 19);

    CUGCell empty;
    std::string out;
    EXPECT_EQ(empty.GetText(), nullptr);
    EXPECT_EQ(empty.GetTextCopy(out), kUgError);
}

TEST(UGCell, CopyInfoCopiesOnlyWhatIsSet) {
    static const char ext[] = "external";
    CUGCell source;
    source.SetExternalTextWithLength(ext, 4);
    source.SetTextColor(0x0000FF);
    source.SetParam(42);

    CUGCell target;
    target.SetBackColor(0x00FF00);
    target.SetAlignment(kUgAlignRight);
    CUGCell::CopyInfo(source, target);

    std::string text;
    EXPECT_EQ(target.GetValueText(text), kUgSuccess);
    EXPECT_EQ(text, "exte");
    EXPECT_EQ(target.GetText(), ext);
    EXPECT_EQ(target.GetTextColor(), 0x0000FFu);
    EXPECT_EQ(target.GetParam(), 42);
    EXPECT_EQ(target.GetBackColor(), 0x00FF00u);  // not set in the source: kept
    EXPECT_EQ(target.GetAlignment(), kUgAlignRight);

    CUGCell wide;
    wide.SetUInt64(0x123456789ABCull);
    CUGCell::CopyInfo(wide, target);
    EXPECT_EQ(target.GetDataType(), CUGCell::kTypeUInt64);
    EXPECT_EQ(target.GetUInt64(), 0x123456789ABCull);
}

}  // namespace
