#include "stats/stat_value_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "foundation/values/hash_array.h"
#include "foundation/values/object_identifier.h"
#include "foundation/values/type_registry.h"
#include "stats/dir_pointer_ref.h"
#include "stats/dir_stat_data.h"
#include "stats/stat_arrays.h"

namespace {

TEST(PointerKeys, AreEqualOnlyForTheSameReferencesInTheSameOrder) {
    int a = 0, b = 0, c = 0;
    omDirPointerPairRef ab(&a, &b), ab2(&a, &b), ba(&b, &a);
    omDirPointerTripleRef abc(&a, &b, &c), acb(&a, &c, &b);
    omDirPointerRef justA(&a);
    EXPECT_TRUE(ab.Equals(ab2));
    EXPECT_EQ(ab.Hash(), ab2.Hash());
    EXPECT_FALSE(ab.Equals(ba));
    EXPECT_NE(ab.Hash(), ba.Hash());
    EXPECT_FALSE(abc.Equals(acb));
    EXPECT_FALSE(justA.Equals(ab));
    EXPECT_TRUE(justA.Equals(omDirPointerRef(&a)));

    omValRef clone(abc.Clone());
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->Equals(abc));
    EXPECT_STREQ(clone->GetTypeName(), "PTR_TRIPLE_REF");
    omDirPointerPairRef assigned;
    EXPECT_TRUE(assigned.Assign(ba));
    EXPECT_TRUE(assigned.Equals(ba));
    EXPECT_FALSE(assigned.Assign(abc));
}

// Hash arrays keyed by pointer keys keep short chains even though the
// references are aligned addresses close to each other.
class CountArray : public omValHashArray<uint64_t> {
  public:
    static omValBaseData* CreateInstance() { return new CountArray; }
    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override { return CreateInstance(); }
    bool Assign(const omValBaseData&) override { return false; }
};

TEST(PointerKeys, SpreadOverTheChainsOfAHashArray) {
    std::unique_ptr<uint64_t[]> objects(new uint64_t[20000]);
    CountArray array;
    ASSERT_TRUE(array.Init(157, 100, 50));
    for (int i = 0; i < 10000; ++i) {
        omDirPointerPairRef key(&objects[i], &objects[i + 1]);
        ++*array.FindOrAdd(key, true);
    }
    EXPECT_EQ(array.GetCount(), 10000u);
    EXPECT_LE(array.Store().LongestChain(), 10u);
}

TEST(StatValueTypes, RegisterUnderTheirIdentifiers) {
    omTypeRegistry registry;
    RegisterStatValueTypes(registry);
    ASSERT_TRUE(registry.Build());
    const uint32_t pairArcs[] = {1, 3, 6, 1, 4, 1, 32473, 1, 46};
    const uint32_t vlanArrayArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 44};
    omDirPointerPairRef key;
    ASSERT_NE(key.GetTypeId(), nullptr);
    EXPECT_TRUE(key.GetTypeId()->Equals(omObjectIdentifier(pairArcs)));

    omValRef array(CVLanStatArray::CreateInstance());
    ASSERT_TRUE(array);
    EXPECT_STREQ(array->GetTypeName(), "VLAN_STAT_ARRAY");
    EXPECT_TRUE(array->GetTypeId()->Equals(omObjectIdentifier(vlanArrayArcs)));
    EXPECT_EQ(static_cast<CVLanStatArray*>(array.Get())->GetCount(), 0u);

    omValRef entry(omDirNonDuplexStatData::CreateInstance());
    EXPECT_EQ(entry->GetTypeId(), kNonDuplexStatType.Id());
    EXPECT_STREQ(kDuplexStatType.name, "DUPLEX_STAT");
    registry.Clear();
    EXPECT_EQ(key.GetTypeId(), nullptr);
}

}  // namespace
