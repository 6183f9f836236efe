#include "decode/decode_data_elem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "decode/decode_data_elem_map.h"

namespace {

void ExpectResetRest(const omDecodeDataElem& e) {
    EXPECT_EQ(e.FilterMask(), 0xFFFFFFFFu);
    EXPECT_EQ(e.info, nullptr);
    EXPECT_EQ(e.dump, nullptr);
    EXPECT_EQ(e.parent, nullptr);
    EXPECT_EQ(e.representative, &e);
}

int DummyInfo(CPacket*) { return 1; }

TEST(DecodeDataElem, Initialisers) {
    omDecodeDataElem parent;
    omDecodeDataElem e;
    e.info = DummyInfo;
    e.parent = &parent;
    e.SetFilterMask(5);
    e.SetTextColor(9);
    e.representative = &parent;

    e.Reset();
    EXPECT_EQ(e.name, nullptr);
    EXPECT_EQ(e.description, nullptr);
    EXPECT_EQ(e.TextColor(), 0);
    EXPECT_EQ(e.BackColor(), kNoBackColor);
    ExpectResetRest(e);

    e.info = DummyInfo;
    e.InitName("IPv4");
    EXPECT_STREQ(e.name, "IPv4");
    EXPECT_STREQ(e.description, "IPv4");
    ExpectResetRest(e);

    e.InitNameAndDescription("IP", "IP - Internet Protocol");
    EXPECT_STREQ(e.name, "IP");
    EXPECT_STREQ(e.description, "IP - Internet Protocol");
    ExpectResetRest(e);

    e.InitNameAndColors("LLC S-?", kRed, 0x00FFFF);
    EXPECT_STREQ(e.description, "LLC S-?");
    EXPECT_EQ(e.TextColor(), kRed);
    EXPECT_EQ(e.BackColor(), 0x00FFFF);
    ExpectResetRest(e);
}

TEST(DecodeDataElem, FilterBits) {
    omDecodeDataElem e("X", "X");
    e.SetFilterBit(3, false);
    EXPECT_EQ(e.FilterMask(), ~0x8u);
    e.SetFilterBit(3, true);
    EXPECT_EQ(e.FilterMask(), 0xFFFFFFFFu);
}

TEST(FixedDescriptors, NamesColoursAndNoFunctions) {
    struct Case {
        const omDecodeDataElem* elem;
        const char* name;
        omColor text;
    } cases[] = {{NoneDescriptor(), "", 0},
                 {UnrecognisedDescriptor(), "?", 0},
                 {UnknownAtLayerDescriptor(2), "L2 ?", kRed},
                 {UnknownAtLayerDescriptor(3), "L3 ?", kRed},
                 {UnknownAtLayerDescriptor(4), "L4 ?", kRed},
                 {UnknownAtLayerDescriptor(5), "L5 ?", kRed},
                 {UnknownAtLayerDescriptor(6), "L6 ?", kRed}};
    for (const Case& c : cases) {
        ASSERT_NE(c.elem, nullptr);
        EXPECT_STREQ(c.elem->name, c.name);
        EXPECT_EQ(c.elem->TextColor(), c.text) << c.name;
        EXPECT_EQ(c.elem->BackColor(), kNoBackColor) << c.name;
        ExpectResetRest(*c.elem);
    }
    EXPECT_EQ(UnknownAtLayerDescriptor(1), nullptr);
    EXPECT_EQ(UnknownAtLayerDescriptor(7), nullptr);
    EXPECT_EQ(CorruptedDescriptor()->TextColor(), kRed);
    SetCorruptedDescriptorName("Corrupted");
    EXPECT_STREQ(CorruptedDescriptor()->name, "Corrupted");
    EXPECT_STREQ(CorruptedDescriptor()->description, "Corrupted");
}

TEST(DecodeDataElemMap, AddFindAndKeepAddresses) {
    omDecodeDataElemMap map(97);
    omDecodeDataElem* ip = map.Add(0x0800, "IP", "IP - Internet Protocol");
    omDecodeDataElem* arp = map.Add(0x0806, "ARP");
    for (omUINT k = 0; k < 500; ++k) map.Add(0x1000 + k * 97, "filler");  // long chains
    EXPECT_EQ(map.Find(0x0800), ip);
    EXPECT_STREQ(map.Find(0x0800)->description, "IP - Internet Protocol");
    EXPECT_STREQ(arp->description, "ARP");
    EXPECT_EQ(map.Find(0x86DD), nullptr);
    EXPECT_EQ(map.Add(0x0800, "other"), ip);  // the first row stays
    EXPECT_EQ(map.Size(), 502u);
    EXPECT_EQ(ip->representative, ip);

    std::vector<omUINT> order;
    map.ForEach([&](omUINT key, omDecodeDataElem&) { order.push_back(key); });
    EXPECT_EQ(order[0], 0x0800u);
    EXPECT_EQ(order[1], 0x0806u);
}

TEST(DecodeDataElemMap, CopiesTextsOfFileRows) {
    omDecodeDataElemMap map(47);
    std::string name = "domain";
    omDecodeDataElem* e = map.AddCopy(53, name, "Domain Name Server");
    name = "changed";
    EXPECT_STREQ(e->name, "domain");
    EXPECT_STREQ(e->description, "Domain Name Server");
    EXPECT_STREQ(map.AddCopy(69, "tftp", "")->description, "tftp");
}

TEST(DecodeDataElemArray, StridedAccess) {
    struct Record {
        omDecodeDataElem elem;
        int extra;
    };
    static Record records[3];
    omDecodeDataElemArray array{"LAN", 3, sizeof(Record), &records[0].elem};
    for (uint32_t i = 0; i < array.count; ++i) array[i].InitName("n");
    EXPECT_EQ(&array[2], &records[2].elem);
}

}  // namespace
