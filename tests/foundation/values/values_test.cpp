#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/values/object_identifier.h"
#include "foundation/values/object_info_data.h"
#include "foundation/values/object_pointer_data.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/struct_wrapper.h"
#include "foundation/values/type_record.h"
#include "foundation/values/val_string_data.h"

namespace {

TEST(Values, ReleaseReturnsTheValueToItsPool) {
    omValBaseData* first = omValIntData::NewIntValue();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->RefCount(), 1);
    first->AddRef();
    first->Release();  // still held once
    EXPECT_EQ(first->RefCount(), 1);
    void* address = first;
    first->Release();
    // The freed element is the next one the pool hands out.
    omValBaseData* second = omValStringData::CreateInstance();
    EXPECT_EQ(static_cast<void*>(second), address);
    second->Release();
}

TEST(Values, NullValuesComeFromTheSmallPoolApartFromScalars) {
    omValRef null(omValNullData::CreateInstance());
    EXPECT_STREQ(null->GetTypeName(), "0");
    void* address = null.Get();
    null.Reset();
    // The null value lives in the 8-byte pool, not with the scalar values.
    omValRef n2(omValNullData::CreateInstance());
    EXPECT_EQ(n2.Get(), address);
    omValRef i(omValIntData::NewIntValue());
    EXPECT_NE(i.Get(), address);
}

struct HashCase {
    const char* text;
    uint32_t hash;
};

TEST(StringBuffer, HashIsTheSumOfRunningSumsOfLittleEndianWords) {
    const HashCase cases[] = {
        {"", 0},
        {"abc", 0x00636261},
        // "abcd" + "e": words 0x64636261, 0x65; sums 0x64636261, then +0x646362C6.
        {"abcde", 0x64636261u + (0x64636261u + 0x65u)},
    };
    for (const HashCase& c : cases) {
        omValStringData s(c.text);
        EXPECT_EQ(s.Hash(), c.hash) << c.text;
        EXPECT_EQ(s.GetLength(), std::strlen(c.text));
    }
    EXPECT_EQ(omValStringData("abc").Hash(), 6513249u);
}

TEST(StringBuffer, OnlyTheEmptyTextIsShared) {
    omValStringData empty("");
    omValStringData fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(empty.Buffer().IsSharedEmpty());
    EXPECT_TRUE(fromNull.Buffer().IsSharedEmpty());
    EXPECT_EQ(empty.GetText(), fromNull.GetText());
    EXPECT_EQ(fromNull.Hash(), 0u);
    EXPECT_TRUE(empty.Equals(fromNull));

    omValStringData ab1("ab");
    omValStringData ab2("ab");
    EXPECT_NE(ab1.GetText(), ab2.GetText());
    EXPECT_TRUE(ab1.Equals(ab2));
    omValRef copy(ab1.Clone());
    EXPECT_NE(static_cast<omValStringData*>(copy.Get())->GetText(), ab1.GetText());
    EXPECT_TRUE(copy->Equals(ab1));
    // Emptying a string goes back to the shared buffer.
    ab1.SetText("");
    EXPECT_TRUE(ab1.Buffer().IsSharedEmpty());
}

TEST(StringBuffer, EqualityComparesHashLengthAndWords) {
    omValStringData abc("abc");
    EXPECT_NE(abc.Hash(), omValStringData("abd").Hash());
    EXPECT_FALSE(abc.Equals(omValStringData("abd")));
    EXPECT_FALSE(abc.Equals(omValStringData("abc ")));
    // Same bytes with an embedded zero: the length tells them apart.
    const uint8_t withZero[] = {'a', 'b', 'c', 0};
    omValStringData zero;
    zero.SetBytes(withZero);
    EXPECT_EQ(zero.GetLength(), 4u);
    EXPECT_FALSE(abc.Equals(zero));
    omValStringData long1(std::string(300, 'x'));
    omValStringData long2(std::string(300, 'x'));
    EXPECT_TRUE(long1.Equals(long2));
}

TEST(StringBuffer, AllocateThenSetLength) {
    omStringBuffer buffer;
    uint8_t* area = buffer.Allocate(8);
    ASSERT_NE(area, nullptr);
    std::memcpy(area, "abc", 3);
    buffer.SetLength(-1);  // the text's own length
    EXPECT_EQ(buffer.Length(), 3u);
    EXPECT_EQ(buffer.Hash(), 6513249u);
    EXPECT_EQ(buffer.View(), "abc");
}

TEST(Values, EqualityNeedsTheSameType) {
    omValBoolData t1(true), t2(true), f(false);
    omValIntData one(1);
    EXPECT_TRUE(t1.Equals(t2));
    EXPECT_FALSE(t1.Equals(f));
    EXPECT_FALSE(t1.Equals(one));
    EXPECT_FALSE(one.Equals(t1));
    EXPECT_EQ(one.Hash(), 1u);
    EXPECT_EQ(omValIntData(-5).Hash(), static_cast<uint32_t>(-5));
    omValStringData oneText("1");
    EXPECT_FALSE(oneText.Equals(one));

    omValNullData null;
    omValRef other(omValNullData::CreateInstance());
    EXPECT_TRUE(null.Equals(*other));
    EXPECT_FALSE(null.Equals(one));
}

TEST(Values, CloneAndAssignCopyContent) {
    omValIntData seven(7);
    omValRef clone(seven.Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(static_cast<omValIntData*>(clone.Get())->GetValue(), 7);
    EXPECT_EQ(clone->RefCount(), 1);
    omValIntData target;
    EXPECT_TRUE(target.Assign(seven));
    EXPECT_EQ(target.GetValue(), 7);
    EXPECT_FALSE(target.Assign(omValBoolData(true)));
    EXPECT_EQ(target.GetValue(), 7);

    omValRef bc(omValBoolData(true).Clone());
    EXPECT_TRUE(static_cast<omValBoolData*>(bc.Get())->GetValue());

    omValStringData s("text");
    EXPECT_TRUE(s.Assign(s));
    EXPECT_EQ(s.View(), "text");
}

struct OidCase {
    std::vector<uint32_t> arcs;
    std::vector<uint8_t> octets;
};

TEST(ObjectIdentifier, ArcsBecomeX690ContentOctets) {
    const OidCase cases[] = {
        {{1, 3, 6, 1, 4, 1}, {0x2B, 0x06, 0x01, 0x04, 0x01}},
        {{1, 3, 200}, {0x2B, 0x81, 0x48}},
        {{1, 3, 6, 1, 4, 1, 32473, 4, 2},
         {0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xFD, 0x59, 0x04, 0x02}},
        {{2, 5, 0xFFFFFFFF}, {0x55, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {{1, 0, 0}, {0x28, 0x00}},
    };
    for (const OidCase& c : cases) {
        omObjectIdentifier id(c.arcs);
        auto bytes = id.Buffer().Bytes();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), c.octets);
    }
    EXPECT_EQ(omObjectIdentifier(std::vector<uint32_t>{1, 3, 6, 1, 4, 1, 32473, 2, 2}).ToDotted(),
              "1.3.6.1.4.1.32473.2.2");
    omObjectIdentifier refused;
    EXPECT_FALSE(refused.SetArcs(std::vector<uint32_t>{1}));
    EXPECT_FALSE(refused.SetArcs(std::vector<uint32_t>{3, 1}));
}

TEST(ObjectIdentifier, IsItsOwnTypeDerivedFromString) {
    const uint32_t arcs[] = {1, 3, 6};
    omObjectIdentifier id(arcs);
    omValStringData sameBytes;
    sameBytes.SetBytes(id.Buffer().Bytes());
    EXPECT_FALSE(id.Equals(sameBytes));
    EXPECT_FALSE(sameBytes.Equals(id));
    omValRef clone(id.Clone());
    EXPECT_TRUE(clone->IsOfType(&omObjectIdentifier::CreateInstance));
    EXPECT_TRUE(clone->Equals(id));
    EXPECT_EQ(clone->Hash(), id.Hash());
}

TEST(ObjectInfo, AnyTwoAreEqualAndCloneKeepsTheRecord) {
    static constexpr uint32_t arcs[] = {1, 3};
    static omTypeRecord record("T", arcs, nullptr);
    omObjectInfoData a(&record), b;
    EXPECT_TRUE(a.Equals(b));
    omValRef clone(a.Clone());
    EXPECT_EQ(static_cast<omObjectInfoData*>(clone.Get())->GetRecord(), &record);
}

TEST(ObjectPointerKey, EqualsOnlyAWrapperOfTheSameObject) {
    omValStringData a("same"), b("same");
    ASSERT_TRUE(a.Equals(b));
    omObjectPointerData keyA(&a), keyA2(&a), keyB(&b), keyNull;
    EXPECT_TRUE(keyA.Equals(keyA2));
    EXPECT_FALSE(keyA.Equals(keyB));
    EXPECT_FALSE(keyA.Equals(a));
    EXPECT_FALSE(a.Equals(keyA));
    EXPECT_TRUE(keyA.IsPointerWrapper());
    EXPECT_EQ(keyA.GetTypeKey(), a.GetTypeKey());
    EXPECT_STREQ(keyA.GetTypeName(), "STR");
    EXPECT_EQ(keyA.Hash(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&a) / 16));
    EXPECT_EQ(keyA.Clone(), nullptr);
    EXPECT_EQ(keyNull.GetTypeKey(), nullptr);
    EXPECT_STREQ(keyNull.GetTypeName(), "");
    EXPECT_EQ(keyNull.GetTypeId(), nullptr);
}

TEST(StructWrapper, WindowPlacementIsAFixed44ByteString) {
    tagWINDOWPLACEMENT placement{44, 0, 1, -1, -1, -1, -1, 10, 20, 810, 620};
    omWindowPlacementWrapper wrapper(placement);
    EXPECT_EQ(wrapper.GetLength(), 44u);
    EXPECT_STREQ(wrapper.GetTypeName(), "STR");
    EXPECT_EQ(wrapper.GetTypeKey(), &omValStringData::CreateInstance);
    // Fields are little-endian 32-bit words in order.
    EXPECT_EQ(std::memcmp(wrapper.GetText() + 28, "\x0A\0\0\0\x14\0\0\0", 8), 0);

    // A plain string (as read back from a stored tree) gives the structure back.
    omValRef plain(wrapper.Clone());
    tagWINDOWPLACEMENT out{};
    ASSERT_TRUE(omWindowPlacementWrapper::Get(plain.Get(), out));
    EXPECT_EQ(out.normalRight, 810);
    EXPECT_EQ(out.minPositionX, -1);

    tagWINDOWPLACEMENT untouched{};
    EXPECT_FALSE(omWindowPlacementWrapper::Get(nullptr, untouched));
    omValStringData shorter(std::string(43, 'x'));
    omValStringData longer(std::string(45, 'x'));
    EXPECT_FALSE(omWindowPlacementWrapper::Get(&shorter, untouched));
    EXPECT_FALSE(omWindowPlacementWrapper::Get(&longer, untouched));
    omValIntData notText(44);
    EXPECT_FALSE(omWindowPlacementWrapper::Get(&notText, untouched));
    EXPECT_EQ(untouched.length, 0);
}

}  // namespace
