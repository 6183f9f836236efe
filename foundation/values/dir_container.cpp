#include "foundation/values/dir_container.h"

#include "foundation/values/list_dir.h"

namespace {

omValBaseData* KeyFor(const omValBaseData& key, bool clone) {
    if (clone) return key.Clone();
    key.AddRef();
    return const_cast<omValBaseData*>(&key);
}

// Whether an item the target lacks is added.
bool AddsMissing(uint32_t flags, const omValBaseData& incoming) {
    return ((flags & kMergeAddIfNotDefault) && !incoming.IsDefaultValue()) ||
           (flags & kMergeAddAlways);
}

// Whether an item the target holds is replaced (or, for a directory, merged into).
bool Replaces(uint32_t flags, const omValBaseData& incoming, const omValBaseData& existing) {
    return (!incoming.IsDefaultValue() || (flags & kMergeReplaceByDefault)) &&
           ((flags & kMergeReplaceAlways) ||
            ((flags & kMergeReplaceDefault) && existing.IsDefaultValue()));
}

}  // namespace

omDirNamedData* omDirBaseContainer::NewEntry(const omValBaseData& key, bool cloneKey) {
    omValBaseData* ownKey = KeyFor(key, cloneKey);
    if (!ownKey) return nullptr;
    omDirNamedData* entry = omDirNamedData::New(ownKey);
    if (!entry) return nullptr;
    bool added;
    {
        // The lock of the 12-byte pool is the process-wide directory insertion lock.
        omCritSecLock guard(omPool12().Lock());
        added = AddEntry(entry);
    }
    if (!added) {
        entry->Destroy();
        return nullptr;
    }
    return entry;
}

omDirNamedData* omDirBaseContainer::FindOrNewEntry(const omValBaseData& key, bool cloneKey) {
    if (omDirNamedData* entry = FindEntry(key)) return entry;
    return NewEntry(key, cloneKey);
}

bool omDirBaseContainer::AppendValue(const omValBaseData& key, omValBaseData* value,
                                     bool cloneKey) {
    omDirNamedData* entry = NewEntry(key, cloneKey);
    if (!entry || entry->Value()) return false;
    entry->SetValue(value);
    return true;
}

int omDirBaseContainer::InsertValue(const omValBaseData& key, omValBaseData* value, bool cloneKey) {
    omDirNamedData* entry = FindOrNewEntry(key, cloneKey);
    if (!entry || entry->Value()) return 0;
    entry->SetValue(value);
    return 1;
}

int omDirBaseContainer::SetEntryValue(const omValBaseData& key, omValBaseData* value,
                                      bool cloneKey) {
    omDirNamedData* entry = FindOrNewEntry(key, cloneKey);
    if (!entry) return 0;
    if (entry->Value() == value) return 2;
    entry->SetValue(value);
    return 1;
}

int omDirBaseContainer::SetSubDir(const omValBaseData& key, omDirBaseContainer* dir,
                                  bool cloneKey) {
    omDirNamedData* entry = FindOrNewEntry(key, cloneKey);
    if (!entry || entry->SubDir()) return 0;
    entry->SetSubDir(dir);
    return 1;
}

omValBaseData* omDirBaseContainer::GetOrCreateTypedValue(
    const omValBaseData& key, omTypeKey type, bool cloneKey,
    const std::function<bool(omValBaseData&)>& fill) {
    omDirNamedData* entry = FindEntry(key);
    if (entry && entry->Value()) {
        omValBaseData* value = entry->Value();
        if (!value->IsOfType(type)) return nullptr;
        return !fill || fill(*value) ? value : nullptr;
    }
    if (!type) return nullptr;
    omValRef made(type());
    if (!made || (fill && !fill(*made))) return nullptr;
    if (!entry) entry = NewEntry(key, cloneKey);
    if (!entry) return nullptr;
    omValBaseData* value = made.Detach();
    entry->SetValue(value);
    return value;
}

omDirBaseContainer* omDirBaseContainer::GetOrCreateSubDirIn(const omValBaseData& key,
                                                            omTypeKey factory, bool cloneKey) {
    omDirNamedData* entry = FindEntry(key);
    if (entry && entry->SubDir()) return entry->SubDir();
    omRef<omDirBaseContainer> made(omAsDirectory(factory ? factory() : omListDir::New()));
    if (!made) return nullptr;
    if (!entry) entry = NewEntry(key, cloneKey);
    if (!entry) return nullptr;
    omDirBaseContainer* dir = made.Detach();
    entry->SetSubDir(dir);
    return dir;
}

bool omDirBaseContainer::MoveSubDir(const omValBaseData& oldKey, const omValBaseData& newKey,
                                    bool cloneKey) {
    omDirNamedData* from = FindEntry(oldKey);
    if (!from || !from->SubDir()) return false;
    omDirNamedData* to = FindEntry(newKey);
    if (to && to->SubDir()) return false;
    if (!to) to = NewEntry(newKey, cloneKey);
    if (!to) return false;
    omDirBaseContainer* dir = from->SubDir();
    dir->AddRef();
    to->SetSubDir(dir);
    Remove(oldKey, omDirPart::kSubDir);
    return true;
}

omDirBaseContainer* omDirBaseContainer::NewOfSameKind() const {
    omTypeKey factory = GetTypeKey();
    omRef<omDirBaseContainer> made(omAsDirectory(factory ? factory() : nullptr));
    if (!made) return nullptr;
    const uint32_t buckets = GetBucketCount();
    if (buckets > 0 && !made->InitBuckets(buckets)) return nullptr;
    return made.Detach();
}

bool omDirBaseContainer::AppendCopiesOf(const omDirBaseContainer& other, bool deep) {
    omIteratorPtr<omDirIterator> it(other.NewIterator());
    if (!it) return other.IsEmpty();
    auto copyOf = [deep](omValBaseData* part) -> omValBaseData* {
        if (!part || !deep) {
            if (part) part->AddRef();
            return part;
        }
        return part->Clone();
    };
    while (omDirNamedData* source = it->Next()) {
        omValRef key(copyOf(source->Key()));
        omValRef value(copyOf(source->Value()));
        omRef<omDirBaseContainer> sub(omAsDirectory(copyOf(source->SubDir())));
        if (!key || (source->Value() && !value) || (source->SubDir() && !sub)) return false;
        omDirNamedData* entry = omDirNamedData::New(key.Detach());
        if (!entry) return false;
        entry->SetValue(value.Detach());
        entry->SetSubDir(sub.Detach());
        if (!AddEntry(entry)) {
            entry->Destroy();
            return false;
        }
    }
    return true;
}

omValBaseData* omDirBaseContainer::Clone() const {
    omRef<omDirBaseContainer> copy(NewOfSameKind());
    if (!copy || !copy->AppendCopiesOf(*this, true)) return nullptr;
    return copy.Detach();
}

bool omDirBaseContainer::Assign(const omValBaseData& other) {
    const omDirBaseContainer* source = omAsDirectory(&other);
    if (!source || !other.IsOfType(GetTypeKey())) return false;
    if (source == this) return true;
    if (GetBucketCount() == 0 && source->GetBucketCount() > 0 &&
        !InitBuckets(source->GetBucketCount())) {
        return false;
    }
    return AppendCopiesOf(*source, true);
}

void omDirBaseContainer::MergeValue(omDirNamedData& target, omValBaseData* incoming,
                                    omDirMergeParams& params) {
    params.existingValue = target.Value();
    incoming->AddRef();
    params.incomingValue = incoming;
    omValBaseData* kept = target.Key()->Merge(params);
    // A key that did not hand the incoming value on leaves it with the params.
    if (params.incomingValue) {
        params.incomingValue->Release();
        params.incomingValue = nullptr;
    }
    params.existingValue = nullptr;
    if (kept == target.Value()) {
        if (kept) kept->Release();
        return;
    }
    target.SetValue(kept);
}

void omDirBaseContainer::MergeSubDir(omDirNamedData& target, const omDirBaseContainer& incoming,
                                     omDirMergeParams& params) {
    if (target.SubDir()) {
        params.created = false;
    } else {
        omDirBaseContainer* made = incoming.NewOfSameKind();
        if (!made) return;
        target.SetSubDir(made);
        params.created = true;
    }
    target.SubDir()->MergeInto(incoming, params);
}

void omDirBaseContainer::MergeInto(const omDirBaseContainer& source, omDirMergeParams& params) {
    if (&source == this) return;
    const bool created = params.created;
    omIteratorPtr<omDirIterator> it(source.NewIterator());
    if (!it) return;
    const uint32_t vf = params.valueFlags;
    const uint32_t sf = params.subDirFlags;
    while (omDirNamedData* from = it->Next()) {
        omValBaseData* value = from->Value();
        omDirBaseContainer* sub = from->SubDir();
        omDirNamedData* to = created ? nullptr : FindEntry(*from->Key());
        if (!to) {
            const bool addValue = value && AddsMissing(vf, *value);
            const bool addSub = sub && AddsMissing(sf, *sub);
            if (!addValue && !addSub) continue;
            to = NewEntry(*from->Key(), false);
            if (!to) continue;
            if (addValue) MergeValue(*to, value, params);
            if (addSub) MergeSubDir(*to, *sub, params);
            continue;
        }
        if (vf & kMergeDropTarget) to->SetValue(nullptr);
        if (value) {
            const omValBaseData* existing = to->Value();
            if (existing ? Replaces(vf, *value, *existing) : AddsMissing(vf, *value)) {
                MergeValue(*to, value, params);
            }
        }
        if (sf & kMergeDropTarget) to->SetSubDir(nullptr);
        if (sub) {
            const omDirBaseContainer* existing = to->SubDir();
            if (existing ? Replaces(sf, *sub, *existing) : AddsMissing(sf, *sub)) {
                MergeSubDir(*to, *sub, params);
            }
        }
        // Dropping parts may leave the entry with nothing; such entries do not stay.
        if (to->IsEmpty()) Remove(*to->Key(), omDirPart::kValue);
    }
}

bool omDirBaseContainer::DropPart(omDirNamedData& entry, omDirPart part) {
    if (part == omDirPart::kSubDir) {
        entry.SetSubDir(nullptr);
    } else {
        entry.SetValue(nullptr);
    }
    return entry.IsEmpty();
}
