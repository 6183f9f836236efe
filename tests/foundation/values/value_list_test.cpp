#include "foundation/values/value_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

}  // namespace
