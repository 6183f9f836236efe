#include "decode/protocol_type_color.h"

#include <gtest/gtest.h>

#include <vector>

#include "decode/protocol_directory.h"
#include "foundation/values/ber_archive.h"
#include "foundation/values/library_types.h"
#include "foundation/values/object_identifier.h"
#include "foundation/values/type_registry.h"
#include "tests/stored_value_bytes.h"

namespace {

using namespace stored_value_test;

TEST(ProtocolTypeColor, StoresTagLengthAndTwoBigEndianWords) {
    const omDirProtocolTypeColor color(0x00123456, kNoBackColor);
    EXPECT_EQ(Encode(color), (Bytes{0x56, 0x08, 0x00, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0xFE}));

    omDirProtocolTypeColor read;
    ASSERT_EQ(Decode(read, Encode(omDirProtocolTypeColor(255, 0x00FFFF))), kBerOk);
    EXPECT_EQ(read.TextColor(), 255);
    EXPECT_EQ(read.BackColor(), 0x00FFFF);
}

TEST(ProtocolTypeColor, RefusesOtherTagsAndLengths) {
    const std::pair<Bytes, int> cases[] = {
        {{0x56, 0x07, 0, 0, 0, 0, 0, 0, 0}, kBerBadLength},
        {{0x56, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kBerBadLength},
        {{0x57, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}, kBerUnexpectedTag},
        {{0x04, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}, kBerUnexpectedTag},
        {{0x76, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}, kBerUnexpectedTag},  // constructed
        {{0x56, 0x08, 0, 0, 0, 1}, kBerShortContents},
    };
    for (const auto& [bytes, error] : cases) {
        omDirProtocolTypeColor read(7, 9);
        EXPECT_EQ(Decode(read, bytes), error) << int(bytes[0]) << " " << int(bytes[1]);
        EXPECT_EQ(read.TextColor(), 7);
        EXPECT_EQ(read.BackColor(), 9);
    }
}

TEST(ProtocolTypeColor, ValueRules) {
    const omDirProtocolTypeColor a(1, 2);
    const omDirProtocolTypeColor b(3, 4);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.Hash(), 0u);
    omRef<omValBaseData> copy(a.Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<omDirProtocolTypeColor&>(*copy).BackColor(), 2);
    omDirProtocolTypeColor target;
    EXPECT_TRUE(target.Assign(b));
    EXPECT_EQ(target.TextColor(), 3);
    EXPECT_EQ(target.BackColor(), 4);
    EXPECT_FALSE(target.Assign(omDirProtocolTypeData()));
}

TEST(ProtocolTypeColor, BothProtocolTypesHaveTheirIdentifiers) {
    omRegisterLibraryTypes(omTypeRegistry::Shared());
    omRegisterProtocolTypes(omTypeRegistry::Shared());
    ASSERT_TRUE(omTypeRegistry::Shared().Build());
    const std::pair<omValBaseData*, uint32_t> cases[] = {
        {new omDirProtocolTypeData(), 21},
        {new omDirProtocolTypeColor(), 22},
    };
    for (const auto& [value, arc] : cases) {
        const uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, arc};
        ASSERT_NE(value->GetTypeId(), nullptr) << value->GetTypeName();
        EXPECT_TRUE(value->GetTypeId()->Equals(omObjectIdentifier(arcs)));
        value->Release();
    }
}

TEST(ProtocolTypeData, ListsDescriptorsNewestFirstAndLivesInMemoryOnly) {
    omDecodeDataElem a("A", "A");
    omDecodeDataElem b("A", "A");
    omRef<omDirProtocolTypeData> data(new omDirProtocolTypeData());
    ASSERT_TRUE(data->AddDescriptor(&a));
    ASSERT_TRUE(data->AddDescriptor(&b));
    EXPECT_EQ(data->Front(), &b);

    data->ClearFilterBits(0x3);
    EXPECT_EQ(a.FilterMask(), 0xFFFFFFFCu);
    data->SetFilterBits(0x1);
    EXPECT_EQ(b.FilterMask(), 0xFFFFFFFDu);
    data->SetTextColor(kRed);
    data->SetBackColor(0x00FF00);
    EXPECT_EQ(a.TextColor(), kRed);
    EXPECT_EQ(a.BackColor(), 0x00FF00);
    data->LinkToRepresentative();
    EXPECT_EQ(a.representative, &b);
    EXPECT_EQ(b.representative, &b);

    omRef<omValBaseData> clone(data->Clone());
    EXPECT_EQ(static_cast<omDirProtocolTypeData&>(*clone).Front(), nullptr);
    EXPECT_TRUE(clone->Equals(*data));
    EXPECT_TRUE(Encode(*data).empty());
    EXPECT_EQ(Decode(*clone, {0x04, 0x00}), kBerBadStructure);
}

}  // namespace
