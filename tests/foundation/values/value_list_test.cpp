#include "foundation/values/value_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/values/ber_archive.h"
#include "foundation/values/block_stream.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/val_string_data.h"

namespace {

class StringList : public omValSequenceOf<omValStringData> {
  public:
    static omValBaseData* CreateInstance() { return new StringList; }
    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override { return CreateInstance(); }
    bool Assign(const omValBaseData&) override { return false; }
};

std::vector<std::string> Texts(const omValBaseList& list) {
    std::vector<std::string> out;
    omValBaseListIterator it(list);
    while (omValBaseData* v = it.NextValue()) {
        out.emplace_back(static_cast<omValStringData*>(v)->GetText());
    }
    return out;
}

TEST(ValueList, AppendKeepsOrderAndOwnsOneReferencePerElement) {
    omValBaseData* shared = omValStringData::New("b");
    {
        StringList list;
        EXPECT_TRUE(list.Append(omValStringData::New("a")));
        shared->AddRef();
        EXPECT_TRUE(list.Append(shared));
        EXPECT_TRUE(list.Append(omValStringData::New("c")));
        EXPECT_FALSE(list.Append(nullptr));
        EXPECT_EQ(list.GetCount(), 3);
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(list.ElementAt(1), shared);
        EXPECT_EQ(list.ElementAt(3), nullptr);
        EXPECT_EQ(shared->RefCount(), 2);
    }
    EXPECT_EQ(shared->RefCount(), 1);
    shared->Release();
}

TEST(ValueList, EqualElementsComparesCountAndOrder) {
    StringList a, b, c;
    for (const char* t : {"x", "y"}) {
        a.Append(omValStringData::New(t));
        b.Append(omValStringData::New(t));
    }
    c.Append(omValStringData::New("y"));
    c.Append(omValStringData::New("x"));
    EXPECT_TRUE(a.EqualElements(b));
    EXPECT_FALSE(a.EqualElements(c));
    c.RemoveAll();
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_FALSE(a.EqualElements(c));
    EXPECT_TRUE(c.EqualElements(StringList()));
}

TEST(ValueList, CopyElementsAppendsClones) {
    StringList source, copy;
    source.Append(omValStringData::New("one"));
    source.Append(omValStringData::New("two"));
    copy.Append(omValStringData::New("zero"));
    ASSERT_TRUE(copy.CopyElements(source));
    EXPECT_EQ(Texts(copy), (std::vector<std::string>{"zero", "one", "two"}));
    EXPECT_NE(copy.ElementAt(1), source.ElementAt(0));
    omValRef element(copy.NewElement());
    EXPECT_TRUE(element->IsOfType(&omValStringData::CreateInstance));
}

TEST(ValueList, IteratorCanStartAgain) {
    StringList list;
    list.Append(omValStringData::New("p"));
    std::unique_ptr<omValBaseContainerIterator> it(list.NewIterator());
    ASSERT_TRUE(it);
    EXPECT_NE(it->Next(), nullptr);
    EXPECT_EQ(it->Next(), nullptr);
    it->Reset();
    EXPECT_EQ(it->Next(), list.ElementAt(0));
}

using Bytes = std::vector<uint8_t>;

int Read(const Bytes& bytes, StringList& list) {
    omBlockStream stream;
    stream.BeginReadingBytes(bytes);
    omBerArchive archive(stream);
    return list.Decode(archive);
}

TEST(ValueList, StoresAsASequenceOfItsElementsInOrder) {
    StringList list;
    for (const char* t : {"a", "bc", "def"}) list.Append(omValStringData::New(t));
    omBlockStream out;
    ASSERT_TRUE(out.BeginWrite());
    omBerArchive writer(out);
    EXPECT_EQ(list.Encode(writer), 14u);
    const Bytes bytes = out.ToBytes();
    EXPECT_EQ(bytes, (Bytes{0x30, 0x0C, 0x04, 0x01, 'a', 0x04, 0x02, 'b', 'c', 0x04, 0x03, 'd', 'e',
                            'f'}));
    StringList read;
    EXPECT_EQ(Read(bytes, read), kBerOk);
    EXPECT_TRUE(read.EqualElements(list));
}

TEST(ValueList, ReadingStopsAtTheFirstBadElement) {
    struct Case {
        Bytes bytes;
        int result;
        int32_t kept;
    };
    const Case cases[] = {
        {{0x30, 0x06, 0x04, 0x01, 'a', 0x02, 0x01, 0x05}, kBerEntryFailed, 1},  // an INT
        {{0x31, 0x00}, kBerUnexpectedTag, 0},                                   // not a SEQUENCE
        {{0x30, 0x03, 0x04, 0x05, 'a'}, kBerEntryFailed, 0},  // element overruns the list
        {{0x30, 0x09, 0x04, 0x01, 'a'}, kBerBadLength, 0},    // list overruns the data
        {{0x30, 0x00}, kBerOk, 0},
    };
    for (const Case& c : cases) {
        StringList list;
        EXPECT_EQ(Read(c.bytes, list), c.result);
        EXPECT_EQ(list.GetCount(), c.kept);
    }
}

}  // namespace
