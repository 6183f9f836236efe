#include "addressdb/filter_bit_registry.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "addressdb/addr_info_data.h"
#include "addressdb/address_keys.h"
#include "foundation/values/dir_handle.h"

namespace {

TEST(FilterBitRegistry, HandsOutBitsZeroToThirtyLowestFirst) {
    CFilterBitRegistry registry;
    EXPECT_EQ(registry.AllocatedBits(), kFilterBitAlwaysPass);
    for (uint32_t k = 0; k < 31; ++k) {
        const uint32_t bit = (k % 2) ? registry.AllocateSinkBit() : registry.AllocateBit();
        EXPECT_EQ(bit, 1u << k);
    }
    EXPECT_EQ(registry.AllocatedBits(), 0xFFFFFFFFu);
    EXPECT_EQ(registry.SinkBits(), 0x2AAAAAAAu);

    // The 32nd allocation is refused and changes nothing.
    EXPECT_EQ(registry.AllocateBit(), 0u);
    EXPECT_EQ(registry.AllocateSinkBit(), 0u);
    EXPECT_EQ(registry.AllocatedBits(), 0xFFFFFFFFu);
    EXPECT_EQ(registry.SinkBits(), 0x2AAAAAAAu);
    EXPECT_EQ(registry.ActiveBits(), 0u);

    registry.FreeBit(1u << 7);
    registry.FreeBit(1u << 20);
    EXPECT_EQ(registry.AllocateSinkBit(), 1u << 7);
    EXPECT_EQ(registry.AllocateBit(), 1u << 20);
    EXPECT_TRUE(registry.SinkBits() & (1u << 7));
    EXPECT_FALSE(registry.SinkBits() & (1u << 20));
}

TEST(FilterBitRegistry, BitThirtyOneStaysAllocatedAndIsNeverActivated) {
    CFilterBitRegistry registry;
    const uint32_t bit = registry.AllocateSinkBit();
    registry.ActivateBits(bit | 0x4 | kFilterBitAlwaysPass);
    // Only allocated bits become active; bit 31 is allocated but never a filter's.
    EXPECT_EQ(registry.ActiveBits(), bit | kFilterBitAlwaysPass);
    registry.FreeBit(bit | kFilterBitAlwaysPass);
    EXPECT_EQ(registry.AllocatedBits(), kFilterBitAlwaysPass);
    EXPECT_EQ(registry.SinkBits(), 0u);
    EXPECT_EQ(registry.ActiveBits(), kFilterBitAlwaysPass);
    registry.DeactivateBits(kFilterBitAlwaysPass);
    EXPECT_EQ(registry.ActiveBits(), 0u);
}

TEST(FilterBitRegistry, MasksAreMadeOnceAndKeepTheirPlace) {
    CFilterBitRegistry registry;
    CAddrFilterMask& mac = registry.GetMask("macflt");
    CAddrFilterMask& ip4 = registry.GetMask("ip4flt");
    EXPECT_NE(&mac, &ip4);
    EXPECT_EQ(&registry.GetMask("macflt"), &mac);
    for (const char* key : {"vlanflt", "ip6flt", "sysidflt", "novflt", "nbiflt", "agrflt"}) {
        registry.GetMask(key);
    }
    EXPECT_EQ(&registry.GetMask("macflt"), &mac);
}

// Page directories as the address filter pages write them.
class AddressFilterPage : public ::testing::Test {
  protected:
    AddressFilterPage() {
        for (uint8_t i = 0; i < infos_.size(); ++i) {
            infos_[i] = new omDirAddrInfoData(new CAddrInfo());
            keys_[i] = new omDirIp4AddrName(std::array<uint8_t, 4>{10, 0, 0, i});
        }
    }
    ~AddressFilterPage() override {
        for (size_t i = 0; i < infos_.size(); ++i) {
            infos_[i]->Release();
            keys_[i]->Release();
        }
    }

    CAddrInfo& Info(int i) { return *infos_[i]->Info(); }

    // Fills a side ("dest" or "src") with the listed addresses.
    void List(omDir& dir, std::string_view side, std::vector<int> listed) {
        omDir list = dir.GetOrCreateSubDir(side);
        for (int i : listed) ASSERT_TRUE(list.InsertKeyedValue(keys_[i], infos_[i]));
    }
    omDir Page(std::vector<int> dest, int destMode, std::vector<int> src, int srcMode, int link) {
        omDir page;
        List(page, "dest", dest);
        List(page, "src", src);
        page.SetInt("dest", destMode);
        page.SetInt("src", srcMode);
        page.SetInt("link", link);
        return page;
    }

    // Whether a packet from info `from` to info `to` passes the bit.
    bool Passes(uint32_t bit, int to, int from) {
        return (mask_.Match(Info(to), Info(from)) & bit) != 0;
    }

    static constexpr uint32_t kBit = 1u << 3;
    std::array<omDirAddrInfoData*, 4> infos_{};
    std::array<omDirIp4AddrName*, 4> keys_{};
    CFilterBitRegistry registry_;
    CAddrFilterMask mask_;
};

constexpr int kX = 0, kY = 1, kZ = 2, kW = 3;

TEST_F(AddressFilterPage, DestinationAndSourceInclusionWithAndOrOr) {
    registry_.LoadPageMask(mask_, Page({kX}, 1, {kY}, 1, 0), kBit);
    EXPECT_EQ(mask_.Link() & kBit, 0u);
    EXPECT_TRUE(Passes(kBit, kX, kY));
    EXPECT_FALSE(Passes(kBit, kX, kZ));
    EXPECT_FALSE(Passes(kBit, kZ, kY));
    EXPECT_FALSE(Passes(kBit, kY, kX));

    registry_.LoadPageMask(mask_, Page({kX}, 1, {kY}, 1, 1), kBit);
    EXPECT_TRUE(Passes(kBit, kX, kY));
    EXPECT_TRUE(Passes(kBit, kX, kZ));
    EXPECT_TRUE(Passes(kBit, kZ, kY));
    EXPECT_FALSE(Passes(kBit, kZ, kW));
    EXPECT_FALSE(Passes(kBit, kY, kX));
}

TEST_F(AddressFilterPage, ExclusionTruthTable) {
    struct Case {
        int destMode, srcMode, link;
        int to, from;
        bool passes;
    };
    const Case cases[] = {
        // destination Excl {X} AND source Incl {Y}
        {2, 1, 0, kZ, kY, true},
        {2, 1, 0, kX, kY, false},
        {2, 1, 0, kZ, kZ, false},
        // destination Excl {X} OR source Excl {Y}
        {2, 2, 1, kX, kY, false},
        {2, 2, 1, kX, kZ, true},
        {2, 2, 1, kZ, kY, true},
        {2, 2, 1, kZ, kZ, true},
        // destination Incl {X} OR source Excl {Y}
        {1, 2, 1, kX, kY, true},
        {1, 2, 1, kZ, kY, false},
        {1, 2, 1, kZ, kZ, true},
        // destination Excl {X} AND source Excl {Y}
        {2, 2, 0, kZ, kZ, true},
        {2, 2, 0, kX, kZ, false},
        {2, 2, 0, kZ, kY, false},
    };
    for (const Case& c : cases) {
        registry_.LoadPageMask(mask_, Page({kX}, c.destMode, {kY}, c.srcMode, c.link), kBit);
        EXPECT_EQ(Passes(kBit, c.to, c.from), c.passes)
            << "dest " << c.destMode << " src " << c.srcMode << " link " << c.link << " to " << c.to
            << " from " << c.from;
        registry_.ReleaseFilter(omDir(), kBit);  // clears nothing listed: start over by hand
        for (int i = 0; i < 4; ++i) {
            Info(i).ClearDestBits(kBit);
            Info(i).ClearSourceBits(kBit);
        }
    }
}

TEST_F(AddressFilterPage, EmptyListOrMissingSideIsOffAndOffClearsLink) {
    // Destination Incl with an empty list passes every destination.
    registry_.LoadPageMask(mask_, Page({}, 1, {kY}, 1, 1), kBit);
    EXPECT_TRUE(mask_.DestAny() & kBit);
    EXPECT_FALSE(mask_.Link() & kBit);  // OR with one side Off would pass everything
    EXPECT_TRUE(Passes(kBit, kZ, kY));
    EXPECT_FALSE(Passes(kBit, kZ, kX));

    // Source Excl {X}, OR chosen, destination Off: exactly the packets not from X.
    registry_.LoadPageMask(mask_, Page({kY}, 0, {kX}, 2, 1), kBit);
    EXPECT_FALSE(mask_.Link() & kBit);
    EXPECT_FALSE(Passes(kBit, kY, kX));
    EXPECT_FALSE(Passes(kBit, kZ, kX));
    EXPECT_TRUE(Passes(kBit, kY, kZ));

    // No "dest" and "src" at all: both sides Off; missing INTs use their defaults.
    omDir bare;
    bare.SetInt("other", 1);
    registry_.LoadPageMask(mask_, bare, kBit);
    EXPECT_TRUE(mask_.DestAny() & kBit);
    EXPECT_TRUE(mask_.SourceAny() & kBit);
    EXPECT_TRUE(Passes(kBit, kZ, kW));
}

TEST_F(AddressFilterPage, AMaskThatWasNeverAppliedPassesEverything) {
    const CAddrFilterMask fresh;
    Info(kX).SetDestBits(0x0F0F0F0F);
    Info(kY).SetSourceBits(0x00FF00FF);
    EXPECT_EQ(fresh.Match(Info(kX), Info(kY)), 0xFFFFFFFFu);
    EXPECT_EQ(fresh.MatchSource(Info(kY)), 0xFFFFFFFFu);
    EXPECT_EQ(fresh.MatchDest(Info(kX)), 0xFFFFFFFFu);
}

TEST_F(AddressFilterPage, BitThirtyOneAlwaysPasses) {
    CAddrFilterMask mask;
    for (int mode : {1, 2}) {
        mask.SetDestMode(0xFFFFFFFFu, mode);
        mask.SetSourceMode(0xFFFFFFFFu, mode);
        mask.SetLink(0xFFFFFFFFu, false);
        for (uint32_t bits : {0u, 0xFFFFFFFFu}) {
            Info(kZ).ClearDestBits(0xFFFFFFFFu);
            Info(kZ).ClearSourceBits(0xFFFFFFFFu);
            Info(kZ).SetDestBits(bits);
            Info(kZ).SetSourceBits(bits);
            EXPECT_TRUE(mask.Match(Info(kZ), Info(kZ)) & kFilterBitAlwaysPass);
            EXPECT_TRUE(mask.MatchDest(Info(kZ)) & kFilterBitAlwaysPass);
            EXPECT_TRUE(mask.MatchSource(Info(kZ)) & kFilterBitAlwaysPass);
        }
    }
}

TEST_F(AddressFilterPage, RemovedEntriesLoseTheirBitAtTheNextCommit) {
    omDir page = Page({kX, kY}, 1, {}, 0, 0);
    registry_.ApplyFilterPage("ip4flt", page, kBit);
    EXPECT_TRUE(Info(kX).DestBits() & kBit);
    EXPECT_TRUE(Info(kY).DestBits() & kBit);

    // The page's next commit: X left the list, Z joined it.
    omDir dest = page.GetSubDir("dest");
    omDir removed = dest.GetOrCreateSubDir("rm");
    ASSERT_TRUE(removed.InsertKeyedValue(keys_[kX], infos_[kX]));
    ASSERT_TRUE(dest->Remove(*keys_[kX], omDirPart::kValue));
    ASSERT_TRUE(dest.InsertKeyedValue(keys_[kZ], infos_[kZ]));
    registry_.ApplyFilterPage("ip4flt", page, kBit);

    EXPECT_FALSE(Info(kX).DestBits() & kBit);
    EXPECT_TRUE(Info(kY).DestBits() & kBit);
    EXPECT_TRUE(Info(kZ).DestBits() & kBit);
    EXPECT_FALSE(page.GetSubDir("dest").HasSubDir("rm"));
    EXPECT_FALSE(registry_.GetMask("ip4flt").Match(Info(kX), Info(kW)) & kBit);
    EXPECT_TRUE(registry_.GetMask("ip4flt").Match(Info(kZ), Info(kW)) & kBit);
}

TEST_F(AddressFilterPage, ValuesOfOtherTypesAreSkipped) {
    omDir page;
    omDir dest = page.GetOrCreateSubDir("dest");
    dest.SetInt("note", 1);
    page.SetInt("dest", 1);
    EXPECT_FALSE(registry_.SetAddressBits(page, kBit, true));
    registry_.LoadPageMask(mask_, page, kBit);
    EXPECT_TRUE(mask_.DestAny() & kBit);
}

TEST_F(AddressFilterPage, ReleaseFilterMakesTheBitPassEverywhere) {
    const uint32_t bit = registry_.AllocateSinkBit();
    const uint32_t other = registry_.AllocateSinkBit();
    registry_.ActivateBits(bit | other);
    omDir settings;
    omDir ip4 = settings.GetOrCreateSubDir("ip4flt");
    List(ip4, "dest", {kX});
    List(ip4, "src", {kY});
    ip4.SetInt("dest", 1);
    ip4.SetInt("src", 2);
    registry_.ApplyFilterPage("ip4flt", ip4, bit);
    registry_.ApplyFilterPage("ip4flt", ip4, other);
    registry_.GetMask("macflt").SetDestMode(bit, 1);
    // A removal that was never committed still carries the bit.
    omDir rm = ip4.GetSubDir("src").GetOrCreateSubDir("rm");
    ASSERT_TRUE(rm.InsertKeyedValue(keys_[kW], infos_[kW]));
    Info(kW).SetSourceBits(bit);

    registry_.ReleaseFilter(settings, bit);

    EXPECT_FALSE(registry_.AllocatedBits() & bit);
    EXPECT_FALSE(registry_.ActiveBits() & bit);
    EXPECT_FALSE(registry_.SinkBits() & bit);
    for (const char* key : {"ip4flt", "macflt"}) {
        const CAddrFilterMask& mask = registry_.GetMask(key);
        EXPECT_TRUE(mask.DestAny() & mask.SourceAny() & mask.Link() & bit) << key;
        for (int to = 0; to < 4; ++to) {
            for (int from = 0; from < 4; ++from) {
                EXPECT_TRUE(mask.Match(Info(to), Info(from)) & bit) << key;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE((Info(i).DestBits() | Info(i).SourceBits()) & bit) << i;
    }
    // The other filter keeps its state.
    EXPECT_TRUE(Info(kX).DestBits() & other);
    EXPECT_TRUE(Info(kY).SourceBits() & other);
    EXPECT_TRUE(registry_.ActiveBits() & other);
    EXPECT_EQ(registry_.AllocateSinkBit(), bit);
}

}  // namespace
