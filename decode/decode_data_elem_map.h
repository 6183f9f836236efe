#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "decode/decode_data_elem.h"

using omUINT = uint32_t;

// Protocol number (EtherType, SAP, port, message type) to an embedded
// descriptor. Filled while libraries load, read-only afterwards. Descriptors
// keep their addresses for the life of the map: the protocol directory points
// at them.
class omDecodeDataElemMap {
  public:
    explicit omDecodeDataElemMap(uint32_t bucketCount = 31);
    omDecodeDataElemMap(const omDecodeDataElemMap&) = delete;
    omDecodeDataElemMap& operator=(const omDecodeDataElemMap&) = delete;

    // Gives the map this many buckets; only allowed while it is empty.
    void SetBucketCount(uint32_t bucketCount);
    uint32_t BucketCount() const { return static_cast<uint32_t>(buckets_.size()); }

    // Adds an entry with texts that outlive the map (built-in rows); returns the
    // existing descriptor when the number is already present.
    omDecodeDataElem* Add(omUINT key, const char* name, const char* description = nullptr);
    // Same, keeping its own copies of the texts (rows read from files).
    omDecodeDataElem* AddCopy(omUINT key, std::string name, std::string description);
    // Like AddCopy, but an existing entry is initialised anew with the texts,
    // so the last row read for a number wins. An empty description means the
    // name. The texts it replaces stay alive with the map.
    omDecodeDataElem* SetCopy(omUINT key, std::string name, std::string description);

    // Fills the map from a number-to-name text file ("tcp.ports" and the
    // like): per line a number (decimal, or hex after "0x"), a name and an
    // optional description. True when the file could be opened, whatever its
    // lines held.
    static bool LoadTextTable(const std::string& path, omDecodeDataElemMap& map);

    const omDecodeDataElem* Find(omUINT key) const;
    omDecodeDataElem* Find(omUINT key);

    size_t Size() const { return entries_.size(); }
    // Entries in the order they were added.
    template <typename F>
    void ForEach(F&& f) {
        for (Entry& e : entries_) f(e.key, e.elem);
    }

  private:
    struct Entry {
        omUINT key;
        omDecodeDataElem elem;
        Entry* next;
    };
    size_t BucketOf(omUINT key) const;
    Entry* FindEntry(omUINT key) const;

    std::vector<Entry*> buckets_;
    std::deque<Entry> entries_;
    std::deque<std::string> texts_;
};
