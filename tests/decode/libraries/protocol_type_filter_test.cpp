/*
 * Exercises CProtocolTypeFilter, a model of protocol check boxes, over the built-in decode
 * libraries and a filter bit allocated for the test. Fill lists one row per protocol in the
 * manager's directory. SetChecked and SetAll change boxes, and Commit writes the changes into the
 * bit of each descriptor of the changed rows, which Passes observes by decoding a frame.
 * SaveChecks and LoadChecks carry the cleared boxes through a directory, while NewColorsDir and
 * ApplyColors carry protocol colours that differ from the defaults.
 */
#include "decode/protocol_type_filter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/builtin_libraries.h"
#include "decode/protocol_name_list.h"
#include "decode/protocol_type_color.h"
#include "decode_library_fixture.h"
#include "foundation/values/dir_iterators.h"

namespace {

using decode_test::Bytes;
using decode_test::TestPacket;
using Names = std::vector<std::string>;

// An ICMP echo inside IPv4 with protocol 01. Its decode goes through IPv4, so unchecking IPv4
// stops it from passing.
const std::string kIcmpEchoFrame =
    "FFFFFFFFFFFF 001122334455 0800 4500 0020 0001 0000 4001 0000 C0A80001 C0A80002 "
    "0800 F7FF 0001 0001 61626364";
// An ARP frame with EtherType 0806. It never reaches IPv4, so it keeps passing while IPv4 is
// unchecked.
const std::string kArpFrame =
    "FFFFFFFFFFFF 001122334455 0806 0001 0800 0604 0001 001122334455 C0A80001 "
    "000000000000 C0A80002";

// The page's model over the built-in decode libraries, for a filter bit of
// its own.
class ProtocolTypeFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        manager_.LoadDecoders(BuiltinDecodeLibraries());
        manager_.CompleteLoading();
        // The bit comes from the fixture's own registry; a zero bit could never be set or cleared,
        // so the assert stops the test there.
        bit_ = filters_.AllocateBit();
        ASSERT_NE(bit_, 0u);
        // Filling comes after CompleteLoading, so the rows cover the loaded protocols.
        model_.Fill(manager_, bit_);
    }

    // Every descriptor's mask, by descriptor.
    std::map<const omDecodeDataElem*, uint32_t> Masks() const {
        // A protocol with several descriptors adds each one by address; for IPv4 that is its own
        // descriptor and the one ICMP registers.
        std::map<const omDecodeDataElem*, uint32_t> masks;
        for (const auto& row : model_.Rows()) {
            row.entry->ForEachDescriptor(
                [&](const omDecodeDataElem& d) { masks[&d] = d.FilterMask(); });
        }
        return masks;
    }

    void Uncheck(const char* name) {
        const int row = model_.FindRow(name);
        ASSERT_GE(row, 0) << name;
        // Only the box changes; Commit is what writes the change to the descriptors.
        model_.SetChecked(static_cast<size_t>(row), false);
    }

    Names Unchecked(const CProtocolTypeFilter& model) const {
        // Collects the names of cleared rows in row order.
        Names names;
        for (const auto& row : model.Rows()) {
            if (!row.checked) names.push_back(row.name);
        }
        return names;
    }

    // Whether a frame decoded for the bit still passes it.
    bool Passes(const std::string& frame) {
        const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
        // The packet starts with the bit set, and its mask is narrowed by Ethernet's descriptor
        // mask before the decode. The test below shows that a cleared bit on IPv4's descriptors
        // also reaches the packet's mask during the decode.
        TestPacket packet(Bytes(frame), bit_);
        packet->filterMask &= ethernet->FilterMask();
        ethernet->info(packet.get());
        return (packet->filterMask & bit_) != 0;
    }

    CFilterBitRegistry filters_;
    CDecodeModuleManager manager_{filters_};
    CProtocolTypeFilter model_;
    uint32_t bit_ = 0;
};

TEST_F(ProtocolTypeFilterTest, ListsEveryProtocolWithItsLibrary) {
    size_t protocols = 0;
    omDir directory = manager_.GetProtocolDirectory();
    const auto values = directory.NewValueIterator();
    while (values->Next()) ++protocols;
    // The row count equals the number of values in the protocol directory, so each protocol gets
    // exactly one row.
    ASSERT_EQ(model_.Rows().size(), protocols);
    EXPECT_TRUE(model_.AllChecked());
    for (const char* name : {"IPv4", "ARP", "TCP", "ICMP"}) EXPECT_GE(model_.FindRow(name), 0);
    const auto& arp = model_.Rows()[static_cast<size_t>(model_.FindRow("ARP"))];
    EXPECT_EQ(arp.decoder, "ARP");
    EXPECT_EQ(arp.version, "2003-08-01");
    EXPECT_EQ(model_.FindRow("no such protocol"), -1);
}

TEST_F(ProtocolTypeFilterTest, CommitChangesOnlyTheBitOfTheChangedProtocols) {
    const auto before = Masks();
    // Commit counts the rows whose box changed: 0 before any change and 1 after IPv4 is unchecked.
    // Only this test's bit in IPv4's descriptors is touched.
    EXPECT_EQ(model_.Commit(), 0);
    EXPECT_EQ(Masks(), before);
    ASSERT_TRUE(Passes(kIcmpEchoFrame));

    Uncheck("IPv4");
    EXPECT_EQ(model_.Commit(), 1);
    const auto& ipv4 = model_.Rows()[static_cast<size_t>(model_.FindRow("IPv4"))];
    std::set<const omDecodeDataElem*> cleared;
    ipv4.entry->ForEachDescriptor([&](const omDecodeDataElem& d) {
        cleared.insert(&d);
        EXPECT_EQ(d.FilterMask(), before.at(&d) & ~bit_);
    });
    EXPECT_GE(cleared.size(), 2u);  // IP's own and the one ICMP registers
    for (const auto& [descriptor, mask] : Masks()) {
        if (!cleared.count(descriptor)) {
            EXPECT_EQ(mask, before.at(descriptor));
        }
    }
    EXPECT_FALSE(Passes(kIcmpEchoFrame));
    EXPECT_TRUE(Passes(kArpFrame));

    // A page filled again shows the state; checking the box sets the bit back.
    CProtocolTypeFilter again;
    again.Fill(manager_, bit_);
    EXPECT_EQ(Unchecked(again), Names{"IPv4"});
    // Only IPv4's box differs from the descriptors, so Commit again counts 1 and every mask
    // returns to its starting value.
    again.SetAll(true);
    EXPECT_EQ(again.Commit(), 1);
    EXPECT_EQ(Masks(), before);
    EXPECT_TRUE(Passes(kIcmpEchoFrame));
}

TEST_F(ProtocolTypeFilterTest, PageDirectoryRoundTripsTheClearBoxes) {
    omDir dir;
    ASSERT_TRUE(dir.Reset());
    // With every box set, SaveChecks stores nothing under kUncheckedKey.
    model_.SaveChecks(dir);
    EXPECT_EQ(dir.LookupValue(CProtocolTypeFilter::kUncheckedKey), nullptr);

    Uncheck("TCP");
    Uncheck("ARP");
    model_.SaveChecks(dir);
    const omValBaseData* stored = dir.LookupValue(CProtocolTypeFilter::kUncheckedKey);
    ASSERT_NE(stored, nullptr);
    ASSERT_TRUE(stored->IsOfType(&CProtocolNameList::CreateInstance));
    // The stored list reads ARP, TCP, although TCP was unchecked first.
    EXPECT_EQ(static_cast<const CProtocolNameList*>(stored)->Names(), (Names{"ARP", "TCP"}));

    CProtocolTypeFilter loaded;
    loaded.Fill(manager_, bit_);
    // LoadChecks runs on a model that is already filled, so the stored names can be matched to its
    // rows.
    ASSERT_TRUE(loaded.LoadChecks(dir));
    EXPECT_EQ(Unchecked(loaded), (Names{"ARP", "TCP"}));

    // Every box set again: the stale list goes.
    model_.SetAll(true);
    model_.SaveChecks(dir);
    EXPECT_EQ(dir.LookupValue(CProtocolTypeFilter::kUncheckedKey), nullptr);
}

TEST_F(ProtocolTypeFilterTest, LoadIgnoresUnknownNamesAndRefusesAForeignValue) {
    struct Case {
        const char* what;
        omValBaseData* unchk;
        bool loaded;
        Names unchecked;
    };
    // The model is cleared before each load, so the results show that LoadChecks checks every box
    // not named. Unknown names are skipped, and having nothing stored counts as success. A value
    // that is not a name list makes it return false, and the boxes still come out all checked.
    const Case cases[] = {
        {"unknown names only", CProtocolNameList::New(Names{"Nope", "Gone"}), true, {}},
        {"one known", CProtocolNameList::New(Names{"Gone", "ICMP"}), true, {"ICMP"}},
        {"a text in its place", omValStringData::New("ICMP"), false, {}},
        {"nothing stored", nullptr, true, {}},
    };
    for (const Case& c : cases) {
        omDir dir;
        ASSERT_TRUE(dir.Reset());
        if (c.unchk) {
            dir.SetValue(CProtocolTypeFilter::kUncheckedKey, c.unchk);
            c.unchk->Release();
        }
        model_.SetAll(false);
        EXPECT_EQ(model_.LoadChecks(dir), c.loaded) << c.what;
        EXPECT_EQ(Unchecked(model_), c.unchecked) << c.what;
    }
}

TEST_F(ProtocolTypeFilterTest, ColoursDirectoryHoldsOnlyProtocolsWithOwnColours) {
    // Some libraries colour their protocols; without a "pcol" every protocol
    // gets the defaults, and then none is listed.
    ASSERT_FALSE(model_.NewColorsDir().IsNull());
    // ApplyColors counts the protocols it changed; the count is positive here because some
    // protocols had colours of their own.
    EXPECT_GT(model_.ApplyColors(omDir()), 0);
    EXPECT_TRUE(model_.NewColorsDir().IsNull());

    const auto& tcp = model_.Rows()[static_cast<size_t>(model_.FindRow("TCP"))];
    tcp.entry->SetTextColor(0x0000FF);
    const auto& arp = model_.Rows()[static_cast<size_t>(model_.FindRow("ARP"))];
    arp.entry->SetBackColor(0x00FF00);
    omDir colors = model_.NewColorsDir();
    ASSERT_FALSE(colors.IsNull());
    int entries = 0;
    const auto values = colors.NewValueIterator();
    while (values->Next()) ++entries;
    // Only TCP and ARP differ from the defaults, so the directory has exactly two entries. TCP's
    // entry keeps kNoBackColor for the colour it never set.
    EXPECT_EQ(entries, 2);
    const auto* pair = static_cast<const omDirProtocolTypeColor*>(
        colors.FindNamedValue("TCP", &omDirProtocolTypeColor::CreateInstance));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->TextColor(), 0x0000FF);
    EXPECT_EQ(pair->BackColor(), kNoBackColor);

    // Applying a directory without ARP gives ARP the defaults back.
    colors.RemoveValue("ARP");
    // Only ARP changes, since TCP's colour already matches the directory, so the count is 1.
    EXPECT_EQ(model_.ApplyColors(colors), 1);
    arp.entry->ForEachDescriptor([](const omDecodeDataElem& d) {
        EXPECT_EQ(d.TextColor(), kDefaultTextColor);
        EXPECT_EQ(d.BackColor(), kNoBackColor);
    });
    // TCP's text colour survives the apply.
    EXPECT_EQ(tcp.First()->TextColor(), 0x0000FF);
}

}  // namespace
