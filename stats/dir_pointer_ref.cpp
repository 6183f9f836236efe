/*
 * Defines the factories, type records, equality and assignment of the three reference keys. Each
 * Equals and Assign first asks IsOfType with the class's own factory, then compares or copies the
 * references field by field; on a type mismatch Equals is false, and Assign returns false and
 * leaves the target unchanged.
 */
#include "stats/dir_pointer_ref.h"

#include "stats/stat_value_types.h"

// Makes a key whose references are all null; its address is also the tag that IsOfType checks
// against.
omValBaseData* omDirPointerRef::CreateInstance() { return new omDirPointerRef; }

omTypeRecord& omDirPointerRef::typeRecord = kPointerRefType;

bool omDirPointerRef::Equals(const omValBaseData& other) const {
    // The short-circuit keeps the cast from running on another class.
    return other.IsOfType(&CreateInstance) &&
           static_cast<const omDirPointerRef&>(other).ref_ == ref_;
}

bool omDirPointerRef::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    ref_ = static_cast<const omDirPointerRef&>(other).ref_;
    return true;
}

omValBaseData* omDirPointerPairRef::CreateInstance() { return new omDirPointerPairRef; }

omTypeRecord& omDirPointerPairRef::typeRecord = kPointerPairRefType;

bool omDirPointerPairRef::Equals(const omValBaseData& other) const {
    if (!other.IsOfType(&CreateInstance)) return false;
    const auto& o = static_cast<const omDirPointerPairRef&>(other);
    // Order counts: a pair (a, b) does not equal (b, a).
    return o.first_ == first_ && o.second_ == second_;
}

bool omDirPointerPairRef::Assign(const omValBaseData& other) {
    // The cast below is valid only after this check confirms the class.
    if (!other.IsOfType(&CreateInstance)) return false;
    const auto& o = static_cast<const omDirPointerPairRef&>(other);
    first_ = o.first_;
    second_ = o.second_;
    return true;
}

omValBaseData* omDirPointerTripleRef::CreateInstance() { return new omDirPointerTripleRef; }

omTypeRecord& omDirPointerTripleRef::typeRecord = kPointerTripleRefType;

bool omDirPointerTripleRef::Equals(const omValBaseData& other) const {
    if (!other.IsOfType(&CreateInstance)) return false;
    const auto& o = static_cast<const omDirPointerTripleRef&>(other);
    return o.first_ == first_ && o.second_ == second_ && o.third_ == third_;
}

bool omDirPointerTripleRef::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    const auto& o = static_cast<const omDirPointerTripleRef&>(other);
    first_ = o.first_;
    second_ = o.second_;
    third_ = o.third_;
    return true;
}
