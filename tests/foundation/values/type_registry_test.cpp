#include "foundation/values/type_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/values/library_types.h"
#include "foundation/values/list_dir.h"
#include "foundation/values/map_dir.h"
#include "foundation/values/object_identifier.h"
#include "foundation/values/object_info_data.h"
#include "foundation/values/scalar_values.h"

namespace {

class TypeRegistry : public ::testing::Test {
  protected:
    void SetUp() override {
        omRegisterLibraryTypes(registry());
        ASSERT_TRUE(registry().Build());
    }
    static omTypeRegistry& registry() { return omTypeRegistry::Shared(); }
};

TEST_F(TypeRegistry, TypeIdentifiersLieUnderTheVendorArc) {
    struct Case {
        omValBaseData* value;
        const char* dotted;
    };
    const Case cases[] = {
        {omListDir::CreateInstance(), "1.3.6.1.4.1.32473.1.2"},
        {omMapDir::CreateInstance(), "1.3.6.1.4.1.32473.1.3"},
        {omObjectInfoData::CreateInstance(), "1.3.6.1.4.1.32473.1.41"},
        {omValBoolData::CreateInstance(), "1.3.6.1.4.1.32473.4.1"},
        {omValIntData::NewIntValue(), "1.3.6.1.4.1.32473.4.2"},
        {omValStringData::CreateInstance(), "1.3.6.1.4.1.32473.4.4"},
        {omValNullData::CreateInstance(), "1.3.6.1.4.1.32473.4.5"},
        {omObjectIdentifier::CreateInstance(), "1.3.6.1.4.1.32473.4.6"},
    };
    for (const Case& c : cases) {
        omValRef owner(c.value);
        ASSERT_NE(c.value->GetTypeId(), nullptr) << c.dotted;
        EXPECT_EQ(c.value->GetTypeId()->ToDotted(), c.dotted);
        const omObjectInfoData* info = registry().Find(*c.value->GetTypeId());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetRecord()->factory, c.value->GetTypeKey());
        EXPECT_STREQ(info->GetRecord()->name, c.value->GetTypeName());
    }
    ASSERT_NE(omBasicDirTypeRecord.Id(), nullptr);
    EXPECT_EQ(omBasicDirTypeRecord.Id()->ToDotted(), "1.3.6.1.4.1.32473.1.1");
    EXPECT_EQ(omBasicDirTypeRecord.factory, nullptr);
}

TEST_F(TypeRegistry, LookupOfAnIntIdentifierGivesTheIntFactory) {
    const uint32_t intArcs[] = {1, 3, 6, 1, 4, 1, 32473, 4, 2};
    omObjectIdentifier id(intArcs);
    omValIntData value;
    EXPECT_TRUE(value.GetTypeId()->Equals(id));
    const omObjectInfoData* info = registry().Find(id);
    ASSERT_NE(info, nullptr);
    omValRef made(info->GetRecord()->factory());
    EXPECT_STREQ(made->GetTypeName(), "INT");

    const uint32_t unregistered[] = {1, 3, 6, 1, 4, 1, 32473, 4, 3};
    EXPECT_EQ(registry().Find(omObjectIdentifier(unregistered)), nullptr);
}

TEST_F(TypeRegistry, BuildTwiceKeepsOneMapAndClearForgetsIdentifiers) {
    ASSERT_TRUE(registry().Build());
    const uint32_t records = registry().RecordCount();
    EXPECT_EQ(records, 9u);
    EXPECT_EQ(registry().Map()->GetBucketCount(), omTypeRegistry::BucketCountFor(records));
    EXPECT_EQ(registry().Map()->GetCount(), records);
    omRegisterLibraryTypes(registry());  // records are added once
    EXPECT_EQ(registry().RecordCount(), records);

    registry().Clear();
    EXPECT_FALSE(registry().IsBuilt());
    EXPECT_EQ(omValIntData().GetTypeId(), nullptr);
    ASSERT_TRUE(registry().Build());
    EXPECT_NE(omValIntData().GetTypeId(), nullptr);
}

TEST(TypeRegistryBuckets, FollowTheNumberOfRecords) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 31},    {25, 31},  {26, 59},   {47, 59},
                                                   {50, 59},   {51, 137}, {100, 137}, {101, 211},
                                                   {200, 211}, {201, 347}};
    for (auto [records, buckets] : cases) {
        EXPECT_EQ(omTypeRegistry::BucketCountFor(records), buckets) << records;
    }
}

// A type of another subsystem registered at start-up by an explicit call, after
// the library's own types; a registry that is already built takes it at once.
class LaterType : public omValIntData {
  public:
    static omValBaseData* CreateInstance() { return new LaterType; }
    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    const char* GetTypeName() const override { return "LATER"; }
    const omObjectIdentifier* GetTypeId() const override { return Record().Id(); }
    static omTypeRecord& Record() {
        static constexpr uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 99};
        static constinit omTypeRecord record("LATER", arcs, &CreateInstance);
        return record;
    }
};

TEST_F(TypeRegistry, SubsystemsAddTheirTypes) {
    LaterType value;
    EXPECT_EQ(value.GetTypeId(), nullptr);
    ASSERT_TRUE(registry().Add(LaterType::Record()));
    ASSERT_NE(value.GetTypeId(), nullptr);
    const omObjectInfoData* info = registry().Find(*value.GetTypeId());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetRecord(), &LaterType::Record());
}

}  // namespace
