#include "addressdb/addr_info_data.h"

#include <gtest/gtest.h>

namespace {

TEST(AddrInfoData, OwnsItsInfoAndComparesByInfoPointer) {
    CAddrInfo* info = new CAddrInfo();
    const omValRef owner(new omDirAddrInfoData(info));
    const omDirAddrInfoRef ref(info);
    const omDirAddrInfoRef other(new CAddrInfo());  // owned by the test below

    EXPECT_STREQ(owner->GetTypeName(), "ADDR_INFO");
    EXPECT_EQ(ref.GetTypeKey(), owner->GetTypeKey());
    EXPECT_TRUE(owner->Equals(ref));
    EXPECT_FALSE(owner->Equals(other));
    EXPECT_EQ(owner->Hash(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info) >> 4));

    // A clone of the owner holds nothing; a clone of a reference refers again.
    const omValRef ownerClone(owner->Clone());
    EXPECT_EQ(static_cast<omDirAddrInfoData*>(ownerClone.Get())->Info(), nullptr);
    const omValRef refClone(ref.Clone());
    EXPECT_EQ(static_cast<omDirAddrInfoData*>(refClone.Get())->Info(), info);
    delete other.Info();
}

TEST(AddrInfoData, AdoptingReplacesAndDeletesTheOldInfo) {
    omDirAddrInfoData value(new CAddrInfo());
    CAddrInfo* fresh = new CAddrInfo();
    value.AdoptInfo(fresh);
    EXPECT_EQ(value.Info(), fresh);
    value.AdoptInfo(fresh);  // the same info again stays
    EXPECT_EQ(value.Info(), fresh);
    delete value.DetachInfo();
    EXPECT_EQ(value.Info(), nullptr);
}

}  // namespace
