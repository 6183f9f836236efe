#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/values/dir_handle.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/list_dir.h"
#include "foundation/values/map_dir.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/val_string_data.h"

namespace {

// An integer that merges treat as a default (no class of the program is one).
class DefaultInt : public omValIntData {
  public:
    explicit DefaultInt(int32_t v) : omValIntData(v) {}
    bool IsDefaultValue() const override { return true; }
};

std::string KeyText(const omValBaseData* key) {
    if (key->IsOfType(&omValStringData::CreateInstance)) {
        return std::string(static_cast<const omValStringData*>(key)->View());
    }
    return std::to_string(static_cast<const omValIntData*>(key)->GetValue());
}

// "a=1,b=2*,s{x=10}": entries in iteration order, '*' marks a default value.
std::string Dump(const omDirBaseContainer* dir) {
    if (!dir) return "null";
    std::string out;
    omIteratorPtr<omDirIterator> it(dir->NewIterator());
    while (omDirNamedData* e = it->Next()) {
        if (!out.empty()) out += ",";
        out += KeyText(e->Key());
        if (auto* v = e->Value()) {
            out += "=";
            if (v->IsOfType(&omValIntData::NewIntValue)) {
                out += std::to_string(static_cast<omValIntData*>(v)->GetValue());
            } else {
                out += static_cast<omValStringData*>(v)->GetText();
            }
            if (v->IsDefaultValue()) out += "*";
        }
        if (auto* sub = e->SubDir()) out += "{" + Dump(sub) + "}";
    }
    return out;
}

std::string Dump(const omDir& dir) { return Dump(dir.Get()); }

void PutDefault(omDir& dir, const char* name, int32_t v) {
    omValRef value(new DefaultInt(v));
    dir.SetValue(name, value.Get());
}

TEST(Directory, SetterRefusesAValueOfAnotherType) {
    omDir dir;
    ASSERT_NE(dir.SetInt("a", 5), nullptr);
    EXPECT_EQ(dir.SetString("a", "x"), nullptr);
    EXPECT_EQ(dir.GetInt("a", 0), 5);
    EXPECT_STREQ(dir.GetString("a", "fallback"), "fallback");
    EXPECT_EQ(dir.SetIndexedInt(7, 70)->Hash(), 70u);
    EXPECT_EQ(dir.GetIndexedInt(7, 0), 70);
    EXPECT_EQ(dir.GetInt("7", -1), -1);  // a name is not an index
    dir.SetBool("b", true);
    EXPECT_TRUE(dir.GetBool("b", false));
    dir.SetIndexedString(3, "three");
    EXPECT_STREQ(dir.GetIndexedString(3, nullptr), "three");
    EXPECT_EQ(dir->GetCount(), 4u);
}

TEST(Directory, EntryCarriesValueAndSubDirectory) {
    omDir dir;
    dir.SetInt("a", 5);
    omDir sub = dir.GetOrCreateSubDir("a");
    ASSERT_FALSE(sub.IsNull());
    EXPECT_EQ(dir->GetCount(), 1u);
    EXPECT_TRUE(dir.RemoveValue("a"));
    EXPECT_EQ(dir->GetCount(), 1u);
    EXPECT_TRUE(dir.HasSubDir("a"));
    EXPECT_TRUE(dir.RemoveSubDir("a"));
    EXPECT_TRUE(dir->IsEmpty());
    EXPECT_FALSE(dir.RemoveSubDir("a"));
    // The handle kept its own reference of the removed directory.
    EXPECT_EQ(sub->RefCount(), 1);
}

TEST(Directory, NullHandleFindsNothingAndSettersMakeAList) {
    omDir dir;
    omValIntData value(1);
    EXPECT_EQ(dir.LookupValue("a"), nullptr);
    EXPECT_FALSE(dir.SetValue("a", &value));
    EXPECT_FALSE(dir.InsertNamedValue("a", &value));
    EXPECT_FALSE(dir.RemoveValue("a"));
    EXPECT_FALSE(dir.HasSubDir("a"));
    EXPECT_TRUE(dir.GetSubDir("a").IsNull());
    EXPECT_TRUE(dir.IsNull());
    ASSERT_NE(dir.SetInt("a", 1), nullptr);
    EXPECT_STREQ(dir->GetTypeName(), "LISTDIR");
    omDir other;
    EXPECT_NE(other.NewValueIterator(), nullptr);
    EXPECT_FALSE(other.IsNull());
}

TEST(Directory, IterationOrder) {
    omDir list;
    omDir map = omDir::NewMap(3);
    for (int32_t key : {1, 4, 2, 7}) {
        list.SetIndexedInt(key, key);
        map.SetIndexedInt(key, key);
    }
    EXPECT_EQ(Dump(list), "1=1,4=4,2=2,7=7");
    // Bucket 1 holds 1, 4, 7 (the latest first), bucket 2 holds 2.
    EXPECT_EQ(Dump(map), "7=7,4=4,1=1,2=2");
}

TEST(Directory, ShallowCopyAppendsDuplicatesThatLookupsResolveByKind) {
    for (bool hashed : {false, true}) {
        omDir target = hashed ? omDir::NewMap(5) : omDir();
        omDir source = hashed ? omDir::NewMap(5) : omDir();
        target.SetString("name", "old");
        source.SetString("name", "new");
        ASSERT_TRUE(target.CopyShallow(source));
        EXPECT_EQ(target->GetCount(), 2u);
        EXPECT_STREQ(target.GetString("name", ""), hashed ? "new" : "old");
        // The copy shares the source's value object.
        EXPECT_EQ(source.LookupValue("name")->RefCount(), 2);
    }
}

TEST(Directory, CopiesIntoANullHandleTakeTheSourceKind) {
    omDir source = omDir::NewMap(7);
    source.SetInt("a", 1);
    source.GetOrCreateSubDir("s").SetInt("x", 2);
    omDir shallow, deep;
    ASSERT_TRUE(shallow.CopyShallow(source));
    ASSERT_TRUE(deep.CopyDeep(source));
    for (const omDir* copy : {&shallow, &deep}) {
        EXPECT_STREQ((*copy)->GetTypeName(), "MAPDIR");
        EXPECT_EQ((*copy)->GetBucketCount(), 7u);
    }
    EXPECT_EQ(shallow.GetSubDir("s").Get(), source.GetSubDir("s").Get());
    EXPECT_NE(deep.GetSubDir("s").Get(), source.GetSubDir("s").Get());
    EXPECT_NE(deep.LookupValue("a"), source.LookupValue("a"));
    EXPECT_EQ(Dump(deep), Dump(source));
    // Copying into itself doubles the entries once.
    ASSERT_TRUE(shallow.CopyShallow(shallow));
    EXPECT_EQ(shallow->GetCount(), 4u);
}

TEST(Directory, CloneIsDeepAndKeepsKind) {
    omDir source = omDir::NewMap(11);
    source.SetString("a", "text");
    source.GetOrCreateSubDir("s").SetInt("x", 1);
    omRef<omDirBaseContainer> clone(omAsDirectory(source->Clone()));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetBucketCount(), 11u);
    EXPECT_EQ(Dump(clone.Get()), Dump(source));
    EXPECT_TRUE(clone->Equals(*source.Get()));
    EXPECT_FALSE(clone->Equals(omListDir()));
    EXPECT_NE(clone->FindEntry(omValStringData("s"))->SubDir(), source.GetSubDir("s").Get());
}

TEST(Directory, SetValueSharesAndClears) {
    omDir dir;
    dir.SetInt("seed", 0);
    omValRef value(new omValIntData(9));
    EXPECT_TRUE(dir.SetValue("v", value.Get()));
    EXPECT_EQ(value->RefCount(), 2);
    EXPECT_TRUE(dir.SetValue("v", value.Get()));  // the very same value: no extra reference
    EXPECT_EQ(value->RefCount(), 2);
    EXPECT_FALSE(dir.InsertNamedValue("v", value.Get()));
    EXPECT_EQ(value->RefCount(), 2);
    EXPECT_TRUE(dir.SetValue("v", nullptr));
    EXPECT_EQ(value->RefCount(), 1);
    EXPECT_EQ(dir.LookupValue("v"), nullptr);
    EXPECT_EQ(dir->GetCount(), 1u);
    EXPECT_TRUE(dir.InsertIndexedValue(3, value.Get()));
    EXPECT_EQ(dir.FindIndexedValue(3, &omValBoolData::CreateInstance), nullptr);
    EXPECT_EQ(dir.FindIndexedValue(3, &omValIntData::NewIntValue), value.Get());
}

TEST(Directory, RenameSubDir) {
    omDir dir;
    omDir x = dir.GetOrCreateSubDir("x");
    dir.GetOrCreateSubDir("y");
    EXPECT_FALSE(dir.RenameSubDir("x", "y"));
    EXPECT_EQ(dir.GetSubDir("x").Get(), x.Get());
    EXPECT_FALSE(dir.RenameSubDir("missing", "z"));
    dir.SetInt("z", 1);
    EXPECT_TRUE(dir.RenameSubDir("x", "z"));
    EXPECT_FALSE(dir.HasSubDir("x"));
    EXPECT_EQ(dir.GetSubDir("z").Get(), x.Get());
    EXPECT_EQ(Dump(dir), "y{},z=1{}");
}

TEST(Directory, SubDirAndValueIterators) {
    omDir dir;
    dir.SetInt("n", 1);
    dir.GetOrCreateSubDir("first");
    dir.SetString("s", "text");
    dir.GetOrCreateSubDir("second");
    auto dirs = dir.NewSubDirIterator();
    std::vector<std::string> names;
    while (omDir* sub = dirs->Next()) {
        EXPECT_FALSE(sub->IsNull());
        names.push_back(dirs->CurrentName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));

    auto values = dir.NewValueIterator();
    ASSERT_NE(values->Next(), nullptr);
    EXPECT_EQ(values->CurrentString(), nullptr);
    ASSERT_NE(values->Next(), nullptr);
    EXPECT_STREQ(values->CurrentString(), "text");
    EXPECT_EQ(KeyText(values->CurrentKey()), "s");
    EXPECT_EQ(values->Next(), nullptr);
    values->Reset();
    EXPECT_NE(values->Next(), nullptr);

    // An iterator keeps its directory alive.
    omDirBaseContainer* raw = dir.Get();
    dir.Release();
    EXPECT_EQ(raw->RefCount(), 2);
}

TEST(MapDir, BucketCountsOutsideTheRangeAreRefused) {
    for (int64_t count : {int64_t{0}, int64_t{-1}, omMapDir::kMaxBucketCount + 1}) {
        EXPECT_EQ(omMapDir::New(count), nullptr) << count;
    }
    omRef<omMapDir> map(static_cast<omMapDir*>(omMapDir::CreateInstance()));
    EXPECT_EQ(map->GetBucketCount(), 0u);
    EXPECT_TRUE(map->IsEmpty());
    EXPECT_EQ(map->NewEntry(omValIntData(1), true), nullptr);
    EXPECT_TRUE(map->InitBuckets(3));
    EXPECT_FALSE(map->InitBuckets(5));
    EXPECT_EQ(map->GetBucketCount(), 3u);
}

// A writer adds far more keys than the map has buckets (the map gets its
// lookup index and grows it) while readers look up every key added so far.
TEST(MapDirStress, LookupsRunWhileOneThreadAdds) {
    omDir map = omDir::NewMap(31);
    constexpr int32_t kKeys = 20000;
    std::atomic<int32_t> added{0};
    std::thread writer([&] {
        for (int32_t k = 0; k < kKeys; ++k) {
            map.SetIndexedInt(k, k * 2);
            added.store(k + 1, std::memory_order_release);
        }
    });
    std::vector<std::thread> readers;
    std::atomic<int64_t> missed{0};
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&, r] {
            for (int32_t done = 0; done < kKeys;) {
                done = added.load(std::memory_order_acquire);
                for (int32_t k = r; k < done; k += 61) {
                    // A value is published only once it holds its content.
                    auto* v = static_cast<omValIntData*>(map.LookupIndexedValue(k));
                    if (!v || v->GetValue() != k * 2) ++missed;
                }
            }
        });
    }
    writer.join();
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(missed.load(), 0);
    EXPECT_EQ(map->GetCount(), static_cast<uint32_t>(kKeys));
}

// Entries of equal keys (a stored file may hold them): the newest is found,
// and removing it shows the one before. Small maps walk their chains, large
// ones find through their index; both answer alike.
TEST(MapDir, NewestEntryOfAKeyIsFoundUntilItGoes) {
    for (const int32_t others : {3, 400}) {
        SCOPED_TRACE(others);
        omDir map = omDir::NewMap(7);
        // Key 0 hashes to 0, which the index must not take for an empty slot.
        for (int32_t k = 0; k < others; ++k) map.SetIndexedInt(k, k);
        const omValIntData key(-5);
        for (int32_t v : {1, 2, 3}) {
            omValRef value(new omValIntData(v));
            value->AddRef();
            ASSERT_TRUE(map->AppendValue(key, value.Get(), true));
        }
        for (int32_t expected : {3, 2, 1}) {
            omDirNamedData* entry = map->FindEntry(key);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(static_cast<omValIntData*>(entry->Value())->GetValue(), expected);
            EXPECT_TRUE(map->Remove(key, omDirPart::kValue));
        }
        EXPECT_EQ(map->FindEntry(key), nullptr);
        EXPECT_FALSE(map->Remove(key, omDirPart::kValue));
        for (int32_t k = 0; k < others; ++k) ASSERT_EQ(map.GetIndexedInt(k, -1), k);
        // Emptied, the map fills and finds again.
        map->RemoveAll();
        EXPECT_EQ(map.GetIndexedInt(0, -1), -1);
        for (int32_t k = 0; k < others; ++k) map.SetIndexedInt(k, k);
        EXPECT_EQ(map.GetIndexedInt(others - 1, -1), others - 1);
    }
}

// However many entries it holds, a map iterates (and so stores) its entries
// bucket by bucket, each bucket newest first.
TEST(MapDir, LargeMapKeepsItsBucketOrder) {
    omDir map = omDir::NewMap(7);
    constexpr int32_t kKeys = 300;
    for (int32_t k = 0; k < kKeys; ++k) map.SetIndexedInt(k, k);
    std::vector<int32_t> expected;
    for (int32_t bucket = 0; bucket < 7; ++bucket) {
        for (int32_t k = kKeys - 1; k >= 0; --k) {
            if (k % 7 == bucket) expected.push_back(k);
        }
    }
    std::vector<int32_t> order;
    omIteratorPtr<omDirIterator> it(map->NewIterator());
    while (omDirNamedData* e = it->Next()) {
        order.push_back(static_cast<const omValIntData*>(e->Key())->GetValue());
    }
    EXPECT_EQ(order, expected);
}

// Source {a=1, b=2, d=4*, s{x=10}} merged into target {a=100, c=3, e=5*, s{y=20}}.
struct MergeCase {
    uint32_t flags;
    const char* expected;
};

class MergeFlags : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeFlags, DecideWhatTheTargetKeeps) {
    omDir source, target;
    source.SetInt("a", 1);
    source.SetInt("b", 2);
    PutDefault(source, "d", 4);
    PutDefault(source, "e", 50);
    source.GetOrCreateSubDir("s").SetInt("x", 10);
    target.SetInt("a", 100);
    target.SetInt("c", 3);
    PutDefault(target, "e", 5);
    target.GetOrCreateSubDir("s").SetInt("y", 20);
    omDirMergeParams params(GetParam().flags);
    target.Merge(source, params);
    EXPECT_EQ(Dump(target), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergeFlags,
    ::testing::Values(
        // Only what the target lacks, and no defaults.
        MergeCase{0x01, "a=100,c=3,e=5*,s{y=20},b=2"},
        // What the target lacks, defaults too.
        MergeCase{0x02, "a=100,c=3,e=5*,s{y=20},b=2,d=4*"},
        // Replace existing items too (sub-directories merge recursively).
        MergeCase{0x09, "a=1,c=3,e=5*,s{y=20,x=10},b=2"},
        // Replace only what is a default in the target, and only by a non-default.
        MergeCase{0x04, "a=100,c=3,e=5*,s{y=20}"}, MergeCase{0x14, "a=100,c=3,e=50*,s{y=20}"},
        MergeCase{0x1D, "a=1,c=3,e=50*,s{y=20,x=10},b=2"},
        // The application data file's merge.
        MergeCase{0x8D, "a=1,c=3,e=5*,s{y=20,x=10},b=2"},
        // Drop the target first: a new directory of the source's kind.
        MergeCase{0x21, "a=1,b=2,s{x=10}"}, MergeCase{0x20, "null"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) {
        return "Flags" + std::to_string(info.param.flags);
    });

TEST(Merge, DroppingBuildsFromTheSourcesOwnObjects) {
    omDir source = omDir::NewMap(13);
    source.SetString("k", "v");
    source.GetOrCreateSubDir("s").SetInt("x", 1);
    omDir target;
    target.SetInt("old", 1);
    omDirMergeParams params(0x21);
    target.Merge(source, params);
    EXPECT_STREQ(target->GetTypeName(), "MAPDIR");
    EXPECT_EQ(target->GetBucketCount(), 13u);
    EXPECT_EQ(target.LookupValue("k"), source.LookupValue("k"));
    EXPECT_EQ(target->FindEntry(omValStringData("k"))->Key(),
              source->FindEntry(omValStringData("k"))->Key());
    EXPECT_NE(target.GetSubDir("s").Get(), source.GetSubDir("s").Get());
    EXPECT_EQ(target.GetSubDir("s").LookupValue("x"), source.GetSubDir("s").LookupValue("x"));
    EXPECT_EQ(target.LookupValue("old"), nullptr);
}

TEST(Merge, SubDirectoryFlagsApartFromValueFlags) {
    omDir source, target;
    source.SetInt("a", 1);
    source.GetOrCreateSubDir("s").SetInt("x", 1);
    target.SetInt("a", 2);
    target.GetOrCreateSubDir("s").SetInt("y", 2);
    omDirMergeParams params(0x01);
    params.subDirFlags = 0x21;  // drop and rebuild sub-directories, keep values
    target.Merge(source, params);
    EXPECT_EQ(Dump(target), "a=2,s{x=1}");
}

// A key whose Merge adds the incoming number to the existing one.
class SummingKey : public omValStringData {
  public:
    using omValStringData::omValStringData;
    omValBaseData* Merge(omDirMergeParams& p) const override {
        auto* existing = static_cast<omValIntData*>(p.existingValue);
        auto* incoming = static_cast<omValIntData*>(p.incomingValue);
        return new omValIntData((existing ? existing->GetValue() : 0) + incoming->GetValue());
    }
};

TEST(Merge, TheTargetKeyDecidesTheMergedValue) {
    omDir source, target;
    source.SetInt("n", 5);
    target.SetInt("other", 0);
    omValRef key(new SummingKey("n"));
    omValRef seven(new omValIntData(7));
    target.InsertKeyedValue(key.Get(), seven.Get());
    omDirMergeParams params(0x08);
    target.Merge(source, params);
    EXPECT_EQ(target.GetInt("n", 0), 12);
    EXPECT_EQ(target->GetCount(), 2u);
    EXPECT_EQ(seven->RefCount(), 1);
    EXPECT_EQ(source.LookupValue("n")->RefCount(), 1);
}

}  // namespace
