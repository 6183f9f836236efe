#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ber_builder.h"
#include "foundation/values/ber_archive.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/library_types.h"
#include "foundation/values/list_dir.h"
#include "foundation/values/map_dir.h"
#include "foundation/values/object_info_data.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/type_registry.h"

namespace {

using ber::Bytes;

void BuildRegistry() {
    omRegisterLibraryTypes(omTypeRegistry::Shared());
    ASSERT_TRUE(omTypeRegistry::Shared().Build());
}

Bytes LoadGolden(const char* name) {
    std::ifstream in(std::string(VEXA_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes WriteTree(const omDir& root, const omObjectIdentifier* format = nullptr) {
    omBlockStream stream;
    EXPECT_TRUE(stream.BeginWrite());
    omBerArchive archive(stream, format);
    if (!archive.WriteRoot(root.Get()) || !archive.WriteHeader()) return {};
    return stream.ToBytes();
}

// The error code of reading the bytes (0 when read); the root lands in `out`.
int ReadTree(const Bytes& bytes, omDir& out, const omObjectIdentifier* format = nullptr) {
    omBlockStream stream;
    stream.BeginReadingBytes(bytes);
    omBerArchive archive(stream, format);
    if (archive.ReadHeader()) archive.ReadRoot(out);
    return archive.ErrorCode();
}

int ReadTree(const Bytes& bytes) {
    omDir ignored;
    return ReadTree(bytes, ignored);
}

std::string Describe(const omValBaseData* v);

std::string Describe(const omDirBaseContainer* dir) {
    std::string out = std::string(dir->GetTypeName()) + "(";
    omIteratorPtr<omDirIterator> it(dir->NewIterator());
    while (omDirNamedData* e = it->Next()) {
        out += Describe(e->Key()) + ":" + Describe(e->Value());
        if (e->SubDir()) out += Describe(e->SubDir());
        out += ";";
    }
    return out + ")";
}

std::string Describe(const omValBaseData* v) {
    if (!v) return "-";
    if (auto* dir = omAsDirectory(v)) return Describe(dir);
    std::string type = v->GetTypeName();
    if (v->IsOfType(&omValIntData::NewIntValue)) {
        return type + " " + std::to_string(static_cast<const omValIntData*>(v)->GetValue());
    }
    if (v->IsOfType(&omValBoolData::CreateInstance)) {
        return type + (static_cast<const omValBoolData*>(v)->GetValue() ? " true" : " false");
    }
    if (v->IsOfType(&omObjectIdentifier::CreateInstance)) {
        return type + " " + static_cast<const omObjectIdentifier*>(v)->ToDotted();
    }
    if (v->IsOfType(&omValStringData::CreateInstance)) {
        return type + " '" + std::string(static_cast<const omValStringData*>(v)->View()) + "'";
    }
    return type;
}

// Every value type, a hashed directory with a shared bucket, an entry with
// both parts, and one string shared by two entries.
omDir MakeFullTree() {
    omDir root;
    root.SetBool("flag", true);
    root.SetInt("count", -129);
    root.SetString("name", "text");
    omValRef null(omValNullData::CreateInstance());
    root.SetValue("none", null.Get());
    omValRef format(omObjectIdentifier::New(kDefaultFormatArcs));
    root.SetValue("format", format.Get());
    omValRef shared(omValStringData::New("shared"));
    root.SetValue("first", shared.Get());
    root.SetValue("second", shared.Get());
    omDir map = omDir::NewMap(7);
    map.SetIndexedString(1, "one");
    map.SetIndexedString(8, "eight");  // same bucket as 1
    map.SetString("three", "3");
    root.InsertSubDir("hashed", map);
    root.SetInt("both", 5);
    root.GetOrCreateSubDir("both").SetInt("x", 0);
    return root;
}

class StoredForm : public ::testing::Test {
  protected:
    void SetUp() override { BuildRegistry(); }
};

TEST_F(StoredForm, EmptyListRootGivesTheGoldenBytes) {
    const Bytes golden = LoadGolden("empty_listdir.ber");
    ASSERT_EQ(golden.size(), 52u);
    EXPECT_EQ(golden, ber::File(ber::Header({ber::kListDir}, {1}), ber::Ref(1, {0x61, 0x00})));
    omDir root(&omListDir::CreateInstance);
    EXPECT_EQ(WriteTree(root), golden);

    omDir read;
    ASSERT_EQ(ReadTree(golden, read), kBerOk);
    ASSERT_FALSE(read.IsNull());
    EXPECT_STREQ(read->GetTypeName(), "LISTDIR");
    EXPECT_TRUE(read->IsEmpty());
}

TEST_F(StoredForm, FullTreeGivesTheGoldenBytesAndReadsBackEqual) {
    omDir tree = MakeFullTree();
    const Bytes golden = LoadGolden("full_tree.ber");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(WriteTree(tree), golden);

    omDir read;
    ASSERT_EQ(ReadTree(golden, read), kBerOk);
    EXPECT_EQ(Describe(read.Get()), Describe(tree.Get()));
    // The shared string was written once and is one object again.
    EXPECT_NE(read.LookupValue("first"), nullptr);
    EXPECT_EQ(read.LookupValue("first"), read.LookupValue("second"));
    EXPECT_EQ(read.LookupValue("first")->RefCount(), 2);
    omDir map = read.GetSubDir("hashed");
    EXPECT_EQ(map->GetBucketCount(), 7u);
    EXPECT_STREQ(map.GetIndexedString(8, ""), "eight");
    EXPECT_STREQ(map.GetString("three", ""), "3");
    // Written again, the tree read gives the same bytes.
    EXPECT_EQ(WriteTree(read), golden);
}

TEST_F(StoredForm, SharedStringIsWrittenOnce) {
    omDir tree(&omListDir::CreateInstance);
    omValRef shared(omValStringData::New("only-once"));
    tree.SetValue("a", shared.Get());
    tree.SetValue("b", shared.Get());
    const Bytes bytes = WriteTree(tree);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("only-once"), text.rfind("only-once"));
}

TEST_F(StoredForm, EveryPrefixOfAGoldenFileIsAnError) {
    for (const char* name : {"empty_listdir.ber", "full_tree.ber"}) {
        const Bytes golden = LoadGolden(name);
        ASSERT_FALSE(golden.empty());
        for (size_t n = 0; n < golden.size(); ++n) {
            const int code = ReadTree(Bytes(golden.begin(), golden.begin() + n));
            EXPECT_NE(code, kBerOk) << name << " cut at " << n;
            EXPECT_NE(code, kBerUnknownFormat) << name << " cut at " << n;
        }
    }
}

TEST_F(StoredForm, IntegersUseTheFewestOctets) {
    const std::pair<int32_t, Bytes> cases[] = {
        {0, {0x02, 0x01, 0x00}},
        {127, {0x02, 0x01, 0x7F}},
        {128, {0x02, 0x02, 0x00, 0x80}},
        {-1, {0x02, 0x01, 0xFF}},
        {-128, {0x02, 0x01, 0x80}},
        {-129, {0x02, 0x02, 0xFF, 0x7F}},
        {65536, {0x02, 0x03, 0x01, 0x00, 0x00}},
        {INT32_MIN, {0x02, 0x04, 0x80, 0x00, 0x00, 0x00}},
        {INT32_MAX, {0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& [value, encoding] : cases) {
        omBlockStream out;
        out.BeginWrite();
        omBerArchive writer(out);
        EXPECT_EQ(omValIntData(value).Encode(writer), encoding.size());
        EXPECT_EQ(out.ToBytes(), encoding) << value;

        omBlockStream in;
        in.BeginReadingBytes(encoding);
        omBerArchive reader(in);
        omValIntData read;
        ASSERT_EQ(read.Decode(reader), kBerOk) << value;
        EXPECT_EQ(read.GetValue(), value);
    }
}

struct ValueCase {
    const char* what;
    Bytes bytes;
    omTypeKey type;
    int error;  // 0: reads
    std::string described;
};

TEST_F(StoredForm, SingleValues) {
    const ValueCase cases[] = {
        {"true", {0x01, 0x01, 0xFF}, &omValBoolData::CreateInstance, 0, "BOOL true"},
        {"any non-zero octet is true",
         {0x01, 0x01, 0x02},
         &omValBoolData::CreateInstance,
         0,
         "BOOL true"},
        {"boolean of two octets", {0x01, 0x02, 0, 0}, &omValBoolData::CreateInstance, 4, ""},
        {"null", {0x05, 0x00}, &omValNullData::CreateInstance, 0, "0"},
        {"null with contents", {0x05, 0x01, 0x00}, &omValNullData::CreateInstance, 4, ""},
        {"empty integer", {0x02, 0x00}, &omValIntData::NewIntValue, 9, ""},
        {"five-octet integer", {0x02, 0x05, 1, 2, 3, 4, 5}, &omValIntData::NewIntValue, 5, ""},
        {"integer cut short", {0x02, 0x02, 0x01}, &omValIntData::NewIntValue, 6, ""},
        {"string", {0x04, 0x03, 'a', 'b', 'c'}, &omValStringData::CreateInstance, 0, "STR 'abc'"},
        {"constructed string, indefinite",
         {0x24, 0x80, 0x04, 0x02, 'a', 'b', 0x04, 0x01, 'c', 0x00, 0x00},
         &omValStringData::CreateInstance,
         0,
         "STR 'abc'"},
        {"constructed string, nested and definite",
         {0x24, 0x09, 0x24, 0x04, 0x04, 0x02, 'a', 'b', 0x04, 0x01, 'c'},
         &omValStringData::CreateInstance,
         0,
         "STR 'abc'"},
        {"indefinite string without its end",
         {0x24, 0x80, 0x04, 0x01, 'a'},
         &omValStringData::CreateInstance,
         7,
         ""},
        {"string segment of another type",
         {0x24, 0x03, 0x02, 0x01, 0x00},
         &omValStringData::CreateInstance,
         2,
         ""},
        {"string shorter than its length",
         {0x04, 0x05, 'a', 'b'},
         &omValStringData::CreateInstance,
         6,
         ""},
        {"string of a huge length",
         {0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},
         &omValStringData::CreateInstance,
         6,
         ""},
        {"five length octets",
         {0x04, 0x85, 0, 0, 0, 0, 1, 'a'},
         &omValStringData::CreateInstance,
         4,
         ""},
        {"wrong tag", {0x02, 0x01, 0x00}, &omValStringData::CreateInstance, 2, ""},
        {"identifier",
         {0x06, 0x03, 0x2B, 0x06, 0x01},
         &omObjectIdentifier::CreateInstance,
         0,
         "OID 1.3.6.1"},
        {"constructed identifier", {0x26, 0x00}, &omObjectIdentifier::CreateInstance, 2, ""},
        {"tag number of five octets",
         {0x1F, 0x81, 0x81, 0x81, 0x81, 0x01, 0x00},
         &omValStringData::CreateInstance,
         3,
         ""},
        {"nothing", {}, &omValStringData::CreateInstance, 2, ""},
    };
    for (const ValueCase& c : cases) {
        omBlockStream stream;
        stream.BeginReadingBytes(c.bytes);
        omBerArchive archive(stream);
        omValRef value(c.type());
        const int rc = value->Decode(archive);
        if (c.error == 0) {
            EXPECT_EQ(rc, kBerOk) << c.what;
            EXPECT_EQ(Describe(value.Get()), c.described) << c.what;
        } else {
            EXPECT_EQ(archive.ErrorCode(), c.error) << c.what;
        }
    }
}

TEST_F(StoredForm, TagsKeepClassAndConstructedBits) {
    const std::pair<Bytes, uint32_t> cases[] = {
        {{0x61}, 0x60000001u},
        {{0x24}, 0x20000004u},
        {{0x30}, 0x20000010u},
        {{0x1F, 0x81, 0x01}, 0x00000081u},
        {{0x7F, 0xFF, 0xFF, 0xFF, 0x7F}, 0x60000000u | 0x0FFFFFFFu},
    };
    for (const auto& [bytes, expected] : cases) {
        omBlockStream stream;
        stream.BeginReadingBytes(bytes);
        omBerArchive archive(stream);
        uint32_t tag = 0;
        ASSERT_TRUE(archive.ReadTag(tag));
        EXPECT_EQ(tag, expected);
    }
}

TEST_F(StoredForm, LongStringsUseLongLengths) {
    const std::pair<size_t, Bytes> cases[] = {{200, {0x04, 0x81, 0xC8}},
                                              {70000, {0x04, 0x83, 0x01, 0x11, 0x70}}};
    for (const auto& [size, prefix] : cases) {
        omValStringData text(std::string(size, 'q'));
        omBlockStream out;
        out.BeginWrite();
        omBerArchive writer(out);
        EXPECT_EQ(text.Encode(writer), size + prefix.size());
        const Bytes bytes = out.ToBytes();
        EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), bytes.begin()));
        EXPECT_GT(out.BlockCount(), size / 4032);

        omBlockStream in;
        in.BeginReadingBytes(bytes);
        omBerArchive reader(in);
        omValStringData read;
        ASSERT_EQ(read.Decode(reader), kBerOk);
        EXPECT_TRUE(read.Equals(text));
    }
}

TEST_F(StoredForm, FormatIdentifierMustMatch) {
    omDir tree = MakeFullTree();
    omValRef appData(omObjectIdentifier::New(kAppDataFormatArcs));
    const auto* format = static_cast<omObjectIdentifier*>(appData.Get());
    const Bytes bytes = WriteTree(tree, format);
    omDir read;
    EXPECT_EQ(ReadTree(bytes, read, format), kBerOk);
    omDir refused;
    EXPECT_EQ(ReadTree(bytes, refused), kBerUnknownFormat);
    EXPECT_TRUE(refused.IsNull());
}

TEST_F(StoredForm, UnregisteredTypesFailBothWays) {
    // Reading: a type identifier nobody registered.
    const Bytes unknown =
        ber::File(ber::Header({ber::VendorOid({4, 3})}, {1}), ber::Ref(1, {0x61, 0x00}));
    EXPECT_EQ(ReadTree(unknown), kBerUnknownFormat);

    // Writing: a value whose type has no record makes the whole write fail.
    class Unregistered : public omValIntData {
        omTypeKey GetTypeKey() const override { return &Make; }
        const omObjectIdentifier* GetTypeId() const override { return nullptr; }
        static omValBaseData* Make() { return new Unregistered; }
    };
    omDir tree(&omListDir::CreateInstance);
    omValRef value(new Unregistered);
    tree.SetValue("x", value.Get());
    omBlockStream stream;
    stream.BeginWrite();
    omBerArchive archive(stream);
    ASSERT_TRUE(archive.WriteRoot(tree.Get()));
    EXPECT_FALSE(archive.WriteHeader());
}

TEST_F(StoredForm, ObjectInfoWritesNothingAndReadsBackEmpty) {
    omDir tree(&omListDir::CreateInstance);
    omValRef info(omObjectInfoData::New(&omIntTypeRecord));
    tree.SetValue("info", info.Get());
    omDir read;
    ASSERT_EQ(ReadTree(WriteTree(tree), read), kBerOk);
    auto* back = static_cast<omObjectInfoData*>(
        read.FindNamedValue("info", &omObjectInfoData::CreateInstance));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRecord(), nullptr);
}

TEST_F(StoredForm, NullRootNeedsNoObjects) {
    omDir read(&omListDir::CreateInstance);
    EXPECT_EQ(ReadTree(ber::File(ber::Header({}, {}), ber::Int(0)), read), kBerOk);
    EXPECT_TRUE(read.IsNull());
    EXPECT_EQ(WriteTree(omDir()), ber::File(ber::Header({}, {}), ber::Int(0)));
}

// Object 3 (a string) is referenced with length 0 as a map key before its full
// encoding arrives as a list value; the map must find it by its real text.
TEST_F(StoredForm, ObjectFilledByALaterReference) {
    using namespace ber;
    const Bytes map = MapDir(5, {Entry(Ref(3), Ref(4, Int(7)), Ref(0))});
    const Bytes root = ListDir({
        Entry(Ref(2, Str("m")), Ref(0), Ref(5, map)),
        Entry(Ref(6, Str("k")), Ref(3, Str("late")), Ref(0)),
    });
    const Bytes file =
        File(Header({kListDir, kStr, kInt, kMapDir}, {1, 2, 2, 3, 4, 2}), Ref(1, root));
    omDir read;
    ASSERT_EQ(ReadTree(file, read), kBerOk);
    omDir m = read.GetSubDir("m");
    EXPECT_EQ(m.GetInt("late", 0), 7);
    EXPECT_EQ(read.LookupValue("k"), m->FindEntry(omValStringData("late"))->Key());
}

// Keys that are also values elsewhere are filled after their map entry is read;
// the map still comes back with its chains in their order.
TEST_F(StoredForm, MapChainsSurviveKeysFilledLater) {
    omDir root(&omListDir::CreateInstance);
    // "k1", "k2" and "k3" all hash into bucket 1 of 2.
    omDir map = omDir::NewMap(2);
    root.InsertSubDir("map", map);
    for (const char* name : {"k1", "k2", "k3"}) {
        omValRef key(omValStringData::New(name));
        omValRef value(new omValIntData(static_cast<int32_t>(name[1])));
        map.InsertKeyedValue(key.Get(), value.Get());
        if (name[1] != '2') root.SetValue(name, key.Get());
    }
    const Bytes first = WriteTree(root);
    omDir read;
    ASSERT_EQ(ReadTree(first, read), kBerOk);
    EXPECT_EQ(Describe(read.Get()), Describe(root.Get()));
    EXPECT_EQ(WriteTree(read), first);
    EXPECT_EQ(read.GetSubDir("map").GetInt("k1", 0), '1');
}

// A map holding many more entries than buckets (its keys partly filled after
// their entries are read) reads back finding every key, and writes the same
// bytes again.
TEST_F(StoredForm, LargeMapReadsBackWhole) {
    omDir root(&omListDir::CreateInstance);
    omDir map = omDir::NewMap(2);
    root.InsertSubDir("map", map);
    constexpr int kKeys = 120;
    for (int i = 0; i < kKeys; ++i) {
        const std::string name = "k" + std::to_string(i);
        omValRef key(omValStringData::New(name));
        omValRef value(new omValIntData(i));
        map.InsertKeyedValue(key.Get(), value.Get());
        if (i % 3 == 0) root.SetValue(name, key.Get());
    }
    const Bytes first = WriteTree(root);
    omDir read;
    ASSERT_EQ(ReadTree(first, read), kBerOk);
    omDir readMap = read.GetSubDir("map");
    for (int i = 0; i < kKeys; ++i) {
        ASSERT_EQ(readMap.GetInt("k" + std::to_string(i), -1), i) << i;
    }
    EXPECT_EQ(WriteTree(read), first);
}

struct HardeningCase {
    const char* what;
    Bytes file;
    int error;
};

std::vector<HardeningCase> HardeningCases() {
    using namespace ber;
    const Bytes emptyList = ListDir({});
    const auto listRoot = [](const Bytes& body, std::initializer_list<Bytes> types,
                             std::initializer_list<int32_t> objects) {
        return File(Header(types, objects), Ref(1, body));
    };
    // A reference to a chain of nested list directories 2..depth, each the only
    // sub-directory of its parent; the key is object 1, never filled.
    const auto nested = [](int depth) {
        Bytes ref = Ref(depth, ListDir({}));
        for (int i = depth - 1; i >= 2; --i) {
            ref = Ref(i, ListDir({Entry(Ref(1), Ref(0), ref)}));
        }
        return ref;
    };
    Bytes deepHeader = Cat({kDefaultFormat, Int(2), kListDir, kStr, Int(151), Int(2)});
    for (int i = 0; i < 150; ++i) deepHeader = Cat({deepHeader, Int(1)});
    const Bytes deepRef = nested(151);
    // Directories 3..152 each point at the next with a length-0 reference and
    // are filled one after another inside the root: a chain as long as the file.
    Bytes chainBody;
    for (int i = 3; i <= 151; ++i) {
        chainBody = Cat({chainBody, Entry(Ref(1), Ref(0),
                                          Ref(i, ListDir({Entry(Ref(1), Ref(0), Ref(i + 1))})))});
    }
    const Bytes keyFirst = Cat({Int(1), Len(3), Str("k")});  // object 1 with its full TLV
    Bytes chainHeader = Cat({kDefaultFormat, Int(2), kStr, kListDir, Int(152), Int(1)});
    for (int i = 0; i < 151; ++i) chainHeader = Cat({chainHeader, Int(2)});

    return {
        {"type without a factory", File(Header({kBasicDir}, {1}), Ref(1, emptyList)),
         kBerBadStructure},
        {"root that is not a directory", File(Header({kInt}, {1}), Ref(1, Int(5))),
         kBerBadStructure},
        {"sub-directory that is not a directory",
         listRoot(ListDir({Entry(Ref(2, Str("k")), Ref(0), Ref(3, Int(1)))}),
                  {kListDir, kStr, kInt}, {1, 2, 3}),
         kBerEntryFailed},
        {"null key",
         listRoot(ListDir({Entry(Ref(0), Ref(2, Int(1)), Ref(0))}), {kListDir, kInt}, {1, 2}),
         kBerEntryFailed},
        {"map of 0 buckets", File(Header({kMapDir}, {1}), Ref(1, MapDir(0, {}))), kBerBadStructure},
        {"map of -1 buckets", File(Header({kMapDir}, {1}), Ref(1, MapDir(-1, {}))),
         kBerBadStructure},
        {"map of 2^30 buckets", File(Header({kMapDir}, {1}), Ref(1, MapDir(1 << 30, {}))),
         kBerBadStructure},
        {"object count beyond the bytes left",
         Cat({kDefaultFormat, Int(1), kListDir, Int(0x7FFFFFFF), Int(1)}), kBerBadStructure},
        {"type count beyond the bytes left", Cat({kDefaultFormat, Int(1000000), kListDir}),
         kBerBadStructure},
        {"negative count", Cat({kDefaultFormat, Int(-2)}), kBerBadStructure},
        {"object index out of range", File(Header({kListDir}, {1}), Ref(2, emptyList)),
         kBerBadStructure},
        {"type index out of range", File(Header({kListDir}, {2}), Ref(1, emptyList)),
         kBerBadStructure},
        {"string length beyond the bytes left",
         listRoot(ListDir({Entry(Ref(2, {0x04, 0x84, 0x7F, 0xFF, 0xFF, 0xFF}), Ref(0), Ref(0))}),
                  {kListDir, kStr}, {1, 2}),
         kBerShortContents},
        {"entry overrunning its directory",
         File(Header({kListDir, kStr}, {1, 2}),
              Ref(1, Cat({{0x61, 0x03}, Int(2), Len(3), Str("k")}))),
         kBerBadLength},
        {"reference length overrunning the root",
         Cat({Header({kListDir}, {1}), kBasicDir, Len(4), Int(1), Len(2), {0x61, 0x00}}),
         kBerBadLength},
        {"object shorter than its reference",
         Cat({Header({kListDir}, {1}), kBasicDir, Len(7), Int(1), Len(3), {0x61, 0x00, 0x00}}),
         kBerBadStructure},
        {"map entries overrunning the map",
         File(Header({kMapDir}, {1}), Ref(1, {0x62, 0x04, 0x02, 0x01, 0x05, 0x05})), kBerBadLength},
        {"directory containing itself",
         listRoot(ListDir({Entry(Ref(2, Str("k")), Ref(0), Ref(1))}), {kListDir, kStr}, {1, 2}),
         kBerBadStructure},
        {"two directories containing each other",
         listRoot(
             ListDir(
                 {Entry(Ref(2, Str("k")), Ref(0), Ref(3, ListDir({Entry(Ref(2), Ref(0), Ref(4))}))),
                  Entry(Ref(2), Ref(0), Ref(4, ListDir({Entry(Ref(2), Ref(0), Ref(3))})))}),
             {kListDir, kStr}, {1, 2, 1, 1}),
         kBerBadStructure},
        {"second full encoding of one object",
         listRoot(ListDir({Entry(Ref(2, Str("k")), Ref(2, Str("k")), Ref(0))}), {kListDir, kStr},
                  {1, 2}),
         kBerBadStructure},
        {"full encoding inside itself",
         listRoot(ListDir({Entry(Ref(2, Str("k")), Ref(0), Ref(1, ListDir({})))}), {kListDir, kStr},
                  {1, 2}),
         kBerBadStructure},
        {"nesting deeper than the bound",
         Cat({deepHeader, kBasicDir, Len(deepRef.size()), deepRef}), kBerBadStructure},
        {"chain of references deeper than the bound",
         Cat({chainHeader, kBasicDir,
              Len(Ref(2, ListDir({Entry(keyFirst, Ref(0), Ref(3)), chainBody})).size()),
              Ref(2, ListDir({Entry(keyFirst, Ref(0), Ref(3)), chainBody}))}),
         kBerBadStructure},
        {"directory that is only ever referenced empty", File(Header({kMapDir}, {1}), Ref(1)),
         kBerBadStructure},
        {"root identifier of another type",
         Cat({Header({kListDir}, {1}), kListDir, Len(5), Ref(1, emptyList)}), kBerBadStructure},
    };
}

TEST_F(StoredForm, HostileInputIsRefusedWithItsCode) {
    for (const HardeningCase& c : HardeningCases()) {
        omDir read;
        EXPECT_EQ(ReadTree(c.file, read), c.error) << c.what;
        EXPECT_TRUE(read.IsNull()) << c.what;
    }
}

TEST_F(StoredForm, HostileInputPrefixesAreErrorsToo) {
    for (const HardeningCase& c : HardeningCases()) {
        for (size_t n = 0; n < c.file.size(); n += 1 + c.file.size() / 64) {
            EXPECT_NE(ReadTree(Bytes(c.file.begin(), c.file.begin() + n)), kBerOk) << c.what;
        }
    }
}

TEST_F(StoredForm, ReadsFromAPullSource) {
    class Chunks : public omBlockStreamSource {
      public:
        explicit Chunks(Bytes bytes) : bytes_(std::move(bytes)) {}
        bool Pull(omBlockStream& stream) override {
            auto area = stream.PullArea();
            const size_t n = std::min<size_t>({area.size(), bytes_.size() - at_, 5});
            std::memcpy(area.data(), bytes_.data() + at_, n);
            at_ += n;
            stream.SetPulled(n);
            return n > 0;
        }

      private:
        Bytes bytes_;
        size_t at_ = 0;
    };
    omDir tree = MakeFullTree();
    Chunks source(WriteTree(tree));
    omBlockStream stream;
    ASSERT_TRUE(stream.BeginPull(source));
    omBerArchive archive(stream);
    omDir read;
    ASSERT_TRUE(archive.ReadHeader());
    ASSERT_TRUE(archive.ReadRoot(read));
    EXPECT_EQ(Describe(read.Get()), Describe(tree.Get()));
}

}  // namespace
