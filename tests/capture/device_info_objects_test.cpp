/*
 * Round-trips device description objects through the reference encoding that the writer and reader
 * share. The first time an object appears, the writer emits a new-class tag, schema, class name
 * and fields. Later references to the same object repeat only its 16-bit index. Further objects of
 * a known class carry the class index with the high bit set. The reader has to rebuild the same
 * index table in the same order, and must refuse references it cannot resolve.
 */
#include "capture/device_info_objects.h"

#include <gtest/gtest.h>

namespace {

// Sets the source index that Serialize stores, and with it the mask. That way two descriptions
// differ in their fields, and the reader's result can be matched to the right one.
void Fill(CLanDeviceInfo& info, const char* name, uint32_t index) {
    info.mediumName = "Ethernet";
    info.adapterName = name;
    info.SetSourceIndex(index);
}

// Gives only the field bytes Serialize writes for one object, with no reference header. The
// expected streams below are built by splicing these between the header bytes.
std::vector<uint8_t> FieldsOf(const CDeviceInfo& info) {
    ArchiveWriter writer;
    info.Serialize(writer);
    return writer.Bytes();
}

TEST(DeviceInfoObjectsTest, FirstReferenceStoresClassAndFieldsLaterOnesTheIndex) {
    CLanDeviceInfo a, b;
    Fill(a, "eth0", 0);
    Fill(b, "eth1", 1);
    ArchiveWriter archive;
    DeviceInfoObjectWriter writer;
    writer.Write(archive, &a);
    writer.Write(archive, &a);
    writer.Write(archive, &b);
    writer.Write(archive, nullptr);

    // 0xFFFF marks a new class, 0x0001 is its schema, and 0x000E (14) is the length of the class
    // name that follows, all little-endian. The class takes index 1 and the object takes index 2.
    std::vector<uint8_t> expected = {0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00};
    for (char c : std::string("CLanDeviceInfo")) expected.push_back(static_cast<uint8_t>(c));
    const std::vector<uint8_t> fieldsA = FieldsOf(a), fieldsB = FieldsOf(b);
    expected.insert(expected.end(), fieldsA.begin(), fieldsA.end());  // class 1, object 2
    expected.insert(expected.end(), {0x02, 0x00});                    // object 2 again
    // 0x8001 is class index 1 with the high bit set, which means a new object of an already stored
    // class. It takes the next index, 3.
    expected.insert(expected.end(), {0x01, 0x80});                    // class 1: a new object 3
    expected.insert(expected.end(), fieldsB.begin(), fieldsB.end());
    expected.insert(expected.end(), {0x00, 0x00});  // null: the end
    ASSERT_EQ(archive.Bytes(), expected);

    ArchiveReader reader(archive.Bytes());
    DeviceInfoObjectReader objects(nullptr);
    const CDeviceInfo* first = nullptr;
    const CDeviceInfo* again = nullptr;
    const CDeviceInfo* other = nullptr;
    ASSERT_EQ(objects.Read(reader, &first), DeviceInfoObjectReader::Result::kObject);
    ASSERT_EQ(objects.Read(reader, &again), DeviceInfoObjectReader::Result::kObject);
    ASSERT_EQ(objects.Read(reader, &other), DeviceInfoObjectReader::Result::kObject);
    EXPECT_EQ(objects.Read(reader, &other), DeviceInfoObjectReader::Result::kNull);
    // A repeated index gives back the very same object pointer, not a second copy.
    EXPECT_EQ(first, again);
    EXPECT_STREQ(first->GetRuntimeClassName(), "CLanDeviceInfo");
    EXPECT_EQ(first->adapterName, "eth0");
    EXPECT_EQ(other->adapterName, "eth1");
    // A source index of 1 gives mask 1 << 1.
    EXPECT_EQ(other->sourceMask, 0x2u);
}

TEST(DeviceInfoObjectsTest, LargeIndexesUseTheLongForm) {
    ArchiveWriter archive;
    DeviceInfoObjectWriter writer;
    std::vector<std::unique_ptr<CLanDeviceInfo>> infos;
    // The class takes index 1 and these objects take indexes 2 through 0x8000. The last index
    // needs the high bit, so it cannot use the short form.
    for (int i = 0; i < 0x7FFF; ++i) {
        infos.push_back(std::make_unique<CLanDeviceInfo>());
        writer.Write(archive, infos.back().get());
    }
    // Object 0x7FFF + 1 is referred to through the long form.
    writer.Write(archive, infos.back().get());
    const std::vector<uint8_t>& bytes = archive.Bytes();
    const std::vector<uint8_t> tail(bytes.end() - 6, bytes.end());
    // 0xFF7F (0x7FFF) escapes to a 32-bit index. 0x00008000 little-endian is the last object's
    // index.
    EXPECT_EQ(tail, (std::vector<uint8_t>{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}));

    ArchiveReader reader(bytes);
    DeviceInfoObjectReader objects(nullptr);
    const CDeviceInfo* info = nullptr;
    const CDeviceInfo* last = nullptr;
    for (int i = 0; i < 0x7FFF; ++i) {
        ASSERT_EQ(objects.Read(reader, &last), DeviceInfoObjectReader::Result::kObject) << i;
    }
    ASSERT_EQ(objects.Read(reader, &info), DeviceInfoObjectReader::Result::kObject);
    EXPECT_EQ(info, last);
}

TEST(DeviceInfoObjectsTest, DamagedReferencesAreRefused) {
    auto withClass = [](std::string name, uint16_t schema) {
        ArchiveWriter w;
        w.WriteU16(0xFFFF);
        w.WriteU16(schema);
        w.WriteU16(static_cast<uint16_t>(name.size()));
        w.WriteBytes({reinterpret_cast<const uint8_t*>(name.data()), name.size()});
        CLanDeviceInfo info;
        info.Serialize(w);
        return w.Bytes();
    };
    // The reader must return kBad for each stream: an unresolved index, a long index cut short, a
    // class that is not a description class, an unknown schema, a 65-character name, or a name cut
    // short.
    const std::vector<std::vector<uint8_t>> cases = {
        {0x01, 0x00},                    // an object never stored
        {0x01, 0x80},                    // a class never stored
        {0xFF, 0x7F, 0x05, 0x00},        // cut inside the long index
        withClass("CPacketSource", 1),   // not a description class
        withClass("CLanDeviceInfo", 2),  // unknown schema
        withClass(std::string(65, 'C'), 1),
        {0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00, 'C', 'L', 'a', 'n'},  // cut in the name
    };
    for (const std::vector<uint8_t>& bytes : cases) {
        ArchiveReader reader(bytes);
        DeviceInfoObjectReader objects(nullptr);
        const CDeviceInfo* info = nullptr;
        EXPECT_EQ(objects.Read(reader, &info), DeviceInfoObjectReader::Result::kBad)
            << ::testing::PrintToString(bytes);
    }
    // An object index used as a class: new object of "class 2", which is an object.
    std::vector<uint8_t> mixed = withClass("CLanDeviceInfo", 1);
    // The first read gave the object index 2. 0x8002 then asks for a new object of class 2, which
    // is not a class.
    mixed.insert(mixed.end(), {0x02, 0x80});
    ArchiveReader reader(mixed);
    DeviceInfoObjectReader objects(nullptr);
    const CDeviceInfo* info = nullptr;
    ASSERT_EQ(objects.Read(reader, &info), DeviceInfoObjectReader::Result::kObject);
    EXPECT_EQ(objects.Read(reader, &info), DeviceInfoObjectReader::Result::kBad);
}

}  // namespace
