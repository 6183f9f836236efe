#include "decode/decode_data_elem_map.h"

#include "foundation/values/text_file_reader.h"

namespace {

constexpr size_t kTextTableBufferBytes = 4000;

}  // namespace

omDecodeDataElemMap::omDecodeDataElemMap(uint32_t bucketCount) { SetBucketCount(bucketCount); }

void omDecodeDataElemMap::SetBucketCount(uint32_t bucketCount) {
    if (!entries_.empty()) return;
    buckets_.assign(bucketCount ? bucketCount : 1, nullptr);
}

size_t omDecodeDataElemMap::BucketOf(omUINT key) const { return key % buckets_.size(); }

omDecodeDataElemMap::Entry* omDecodeDataElemMap::FindEntry(omUINT key) const {
    for (Entry* e = buckets_[BucketOf(key)]; e; e = e->next) {
        if (e->key == key) return e;
    }
    return nullptr;
}

omDecodeDataElem* omDecodeDataElemMap::Add(omUINT key, const char* name, const char* description) {
    if (Entry* existing = FindEntry(key)) return &existing->elem;
    Entry& e = entries_.emplace_back();
    e.key = key;
    e.elem.InitNameAndDescription(name, description ? description : name);
    Entry*& head = buckets_[BucketOf(key)];
    e.next = head;
    head = &e;
    return &e.elem;
}

omDecodeDataElem* omDecodeDataElemMap::AddCopy(omUINT key, std::string name,
                                               std::string description) {
    if (Entry* existing = FindEntry(key)) return &existing->elem;
    const char* n = texts_.emplace_back(std::move(name)).c_str();
    const char* d = description.empty() ? n : texts_.emplace_back(std::move(description)).c_str();
    return Add(key, n, d);
}

omDecodeDataElem* omDecodeDataElemMap::SetCopy(omUINT key, std::string name,
                                               std::string description) {
    Entry* existing = FindEntry(key);
    if (!existing) return AddCopy(key, std::move(name), std::move(description));
    const char* n = texts_.emplace_back(std::move(name)).c_str();
    const char* d = description.empty() ? n : texts_.emplace_back(std::move(description)).c_str();
    existing->elem.InitNameAndDescription(n, d);
    return &existing->elem;
}

const omDecodeDataElem* omDecodeDataElemMap::Find(omUINT key) const {
    const Entry* e = FindEntry(key);
    return e ? &e->elem : nullptr;
}

omDecodeDataElem* omDecodeDataElemMap::Find(omUINT key) {
    Entry* e = FindEntry(key);
    return e ? &e->elem : nullptr;
}

bool omDecodeDataElemMap::LoadTextTable(const std::string& path, omDecodeDataElemMap& map) {
    CTextFileReader reader(kTextTableBufferBytes, 0);
    if (!reader.Open(path)) return false;
    std::string name;
    std::string description;
    while (!reader.AtEnd()) {
        const uint32_t line = reader.LineNumber();
        uint32_t number = 0;
        if (!reader.ReadNumber(number)) {
            // A line that ended before any number (a blank line) is still open.
            if (reader.LineNumber() == line) reader.SkipLine();
            continue;
        }
        // A seven-digit number may take the line end with it: that line has no name.
        if (reader.LineNumber() != line) continue;
        if (!reader.ReadWord(name)) {
            reader.SkipLine();
            continue;
        }
        if (!reader.ReadRestOfLine(description)) description.clear();
        reader.SkipLine();
        map.SetCopy(number, name, description);
    }
    return true;
}
