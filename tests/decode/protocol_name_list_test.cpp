#include "decode/protocol_name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/protocol_directory.h"
#include "decode/protocol_type_color.h"
#include "foundation/values/ber_archive.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/library_types.h"
#include "foundation/values/object_identifier.h"
#include "foundation/values/type_registry.h"
#include "tests/stored_value_bytes.h"

namespace {

using namespace stored_value_test;
using Names = std::vector<std::string>;

class ProtocolNameList : public ::testing::Test {
  protected:
    void SetUp() override {
        omRegisterLibraryTypes(omTypeRegistry::Shared());
        omRegisterProtocolTypes(omTypeRegistry::Shared());
        ASSERT_TRUE(omTypeRegistry::Shared().Build());
    }
};

TEST_F(ProtocolNameList, StoresASequenceOfStringsUnderItsIdentifier) {
    const Names names{"IPv4", "ARP"};
    omRef<CProtocolNameList> list(CProtocolNameList::New(names));
    ASSERT_TRUE(list);
    const Bytes golden{0x30, 0x0B, 0x04, 0x04, 'I', 'P', 'v', '4', 0x04, 0x03, 'A', 'R', 'P'};
    EXPECT_EQ(Encode(*list), golden);
    EXPECT_EQ(list->EncodeBare(), golden);

    const uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 23};
    ASSERT_NE(list->GetTypeId(), nullptr);
    EXPECT_TRUE(list->GetTypeId()->Equals(omObjectIdentifier(arcs)));
    EXPECT_STREQ(list->GetTypeName(), "PROT_NAME_LIST");

    CProtocolNameList read;
    ASSERT_EQ(read.DecodeBare(golden), kBerOk);
    EXPECT_EQ(read.Names(), names);
    EXPECT_TRUE(read.Equals(*list));

    CProtocolNameList empty;
    EXPECT_EQ(empty.EncodeBare(), (Bytes{0x30, 0x00}));
}

TEST_F(ProtocolNameList, DamagedFormsAreRefusedAndLeaveTheListEmpty) {
    const std::pair<Bytes, int> cases[] = {
        {{0x30, 0x06, 0x04, 0x01, 'a', 0x02, 0x01, 0x05}, kBerEntryFailed},  // not a name
        {{0x31, 0x03, 0x04, 0x01, 'a'}, kBerUnexpectedTag},                  // a SET
        {{0x30, 0x09, 0x04, 0x01, 'a'}, kBerBadLength},                      // cut short
        {{0x30, 0x03, 0x04, 0x05, 'a'}, kBerEntryFailed},                    // name overruns
        {{}, kBerUnexpectedTag},
    };
    for (const auto& [bytes, error] : cases) {
        CProtocolNameList list;
        list.AppendName("kept?");
        EXPECT_EQ(list.DecodeBare(bytes), error) << bytes.size();
        EXPECT_EQ(list.GetCount(), 0);
    }
}

TEST_F(ProtocolNameList, CloneEqualsAndAssignFollowTheElements) {
    omRef<CProtocolNameList> a(CProtocolNameList::New(Names{"TCP", "UDP"}));
    omRef<CProtocolNameList> b(CProtocolNameList::New(Names{"UDP", "TCP"}));
    omValRef clone(a->Clone());
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->Equals(*a));
    EXPECT_NE(static_cast<CProtocolNameList&>(*clone).ElementAt(0), a->ElementAt(0));
    EXPECT_FALSE(a->Equals(*b));
    // Same elements but another list type: not equal.
    omValRef text(omValStringData::New("TCP"));
    EXPECT_FALSE(a->Equals(*text));
    EXPECT_FALSE(b->Assign(*text));
    ASSERT_TRUE(b->Assign(*a));
    EXPECT_EQ(b->Names(), (Names{"TCP", "UDP"}));
    omValRef element(a->NewElement());
    EXPECT_TRUE(element->IsOfType(&omValStringData::CreateInstance));
    EXPECT_EQ(element->RefCount(), 1);
}

// A settings tree holding the list reads back as the same list, and a stream
// whose list is damaged is refused with an error rather than read in part.
TEST_F(ProtocolNameList, TravelsInAStoredTreeAndADamagedOneIsRefused) {
    omDir root;
    ASSERT_TRUE(root.Reset());
    omRef<CProtocolNameList> list(CProtocolNameList::New(Names{"ICMP", "IGMP"}));
    ASSERT_TRUE(root.SetValue("unchk", list.Get()));

    omBlockStream out;
    ASSERT_TRUE(out.BeginWrite());
    omBerArchive writer(out);
    ASSERT_TRUE(writer.WriteRoot(root.Get()));
    ASSERT_TRUE(writer.WriteHeader());
    Bytes bytes = out.ToBytes();

    const auto read = [](const Bytes& stream, omDir& tree) {
        omBlockStream in;
        in.BeginReadingBytes(stream);
        omBerArchive reader(in);
        if (reader.ReadHeader()) reader.ReadRoot(tree);
        return reader.ErrorCode();
    };
    omDir back;
    ASSERT_EQ(read(bytes, back), kBerOk);
    const omValBaseData* stored = back.LookupValue("unchk");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->Equals(*list));

    // The list's second name claims more bytes than it has.
    const Bytes name{0x04, 0x04, 'I', 'G', 'M', 'P'};
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    at[1] = 0x7F;
    omDir damaged;
    EXPECT_NE(read(bytes, damaged), kBerOk);
    EXPECT_TRUE(damaged.IsNull());
}

}  // namespace
