// The stored form of the directories.
#include <vector>

#include "foundation/values/ber_archive.h"
#include "foundation/values/list_dir.h"
#include "foundation/values/map_dir.h"

namespace {

int DecodeTagged(omValBaseData& dir, omBerArchive& archive, uint8_t expected) {
    uint32_t tag;
    if (!archive.ReadTag(tag)) return kBerUnexpectedTag;
    if (tag != omBerExpandTag(expected)) {
        return archive.Fail(kBerUnexpectedTag);
    }
    if (!archive.ReadLength()) return kBerBadLength;
    return dir.DecodeConstructed(archive);
}

}  // namespace

// Back to front, so that the stream reads key, value, sub-directory.
size_t omDirBaseContainer::EncodeEntry(omBerArchive& archive, const omDirNamedData& entry) {
    return archive.WriteObjectRef(entry.SubDir()) + archive.WriteObjectRef(entry.Value()) +
           archive.WriteObjectRef(entry.Key());
}

bool omDirBaseContainer::DecodeEntry(omBerArchive& archive) {
    omValBaseData* part = nullptr;
    if (!archive.ReadObjectRef(part)) return false;
    omValRef key(part);
    if (!archive.ReadObjectRef(part)) return false;
    omValRef value(part);
    if (!archive.ReadObjectRef(part)) return false;
    omValRef sub(part);
    if (!key || (sub && !sub->IsDirectory())) {
        archive.Fail(kBerEntryFailed);
        return false;
    }
    // An entry with neither part does not stay in a directory.
    if (!value && !sub) return true;
    omDirNamedData* entry = omDirNamedData::New(key.Detach());
    if (!entry) {
        archive.Fail(kBerEntryFailed);
        return false;
    }
    entry->SetValue(value.Detach());
    entry->SetSubDir(static_cast<omDirBaseContainer*>(sub.Detach()));
    if (!AddEntry(entry)) {
        entry->Destroy();
        archive.Fail(kBerEntryFailed);
        return false;
    }
    return true;
}

bool omDirBaseContainer::DecodeEntries(omBerArchive& archive) {
    while (!archive.AtContentsEnd()) {
        if (!DecodeEntry(archive)) {
            archive.SetError(kBerEntryFailed);
            return false;
        }
    }
    return !archive.Failed();
}

// --------------------------------------------------------------- "LISTDIR"

size_t omListDir::Encode(omBerArchive& archive) const {
    std::vector<const omDirNamedData*> entries;
    for (omDirNode* node = Head(); node; node = node->Next()) entries.push_back(node->entry);
    size_t size = 0;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) size += EncodeEntry(archive, **it);
    size += archive.WriteLength(size);
    return size + archive.WriteTag(kTagListDir);
}

int omListDir::Decode(omBerArchive& archive) { return DecodeTagged(*this, archive, kTagListDir); }

int omListDir::DecodeConstructed(omBerArchive& archive) {
    if (!archive.EnterContents()) return kBerBadLength;
    const bool ok = DecodeEntries(archive);
    archive.LeaveContents();
    return ok ? kBerOk : archive.ErrorCode();
}

// --------------------------------------------------------------- "MAPDIR"

// Buckets first to last, each chain from its head: the stream holds the entries
// in the reverse of the iteration order, and reading, which pushes each entry in
// front of its bucket, restores every chain.
size_t omMapDir::Encode(omBerArchive& archive) const {
    size_t entries = 0;
    for (uint32_t b = 0; b < bucketCount_; ++b) {
        for (omDirNode* node = BucketHead(b); node; node = node->Next()) {
            entries += EncodeEntry(archive, *node->entry);
        }
    }
    size_t size = entries + archive.WriteLength(entries);
    size += archive.WriteInteger(static_cast<int32_t>(bucketCount_));
    size += archive.WriteLength(size);
    return size + archive.WriteTag(kTagMapDir);
}

int omMapDir::Decode(omBerArchive& archive) { return DecodeTagged(*this, archive, kTagMapDir); }

int omMapDir::DecodeConstructed(omBerArchive& archive) {
    if (!archive.EnterContents()) return kBerBadLength;
    int rc = kBerOk;
    int32_t buckets = 0;
    if (!archive.ReadIntegerTLV(buckets) || buckets < 1 ||
        buckets > omBerArchive::kMaxStoredBuckets ||
        (bucketCount_ == 0 ? !InitBuckets(buckets) : bucketCount_ != uint32_t(buckets))) {
        rc = archive.Fail(kBerBadStructure);
    } else if (!archive.ReadLength() || !archive.EnterContents()) {
        rc = archive.Fail(kBerBadLength);
    } else {
        rehashPending_ = true;
        const bool ok = DecodeEntries(archive);
        archive.LeaveContents();
        // The entries' length must close the map's contents.
        if (!ok) {
            rc = archive.ErrorCode();
        } else if (!archive.AtContentsEnd()) {
            rc = archive.Fail(kBerBadLength);
        }
    }
    archive.LeaveContents();
    return rc;
}
