#include "stats/dir_stat_data.h"

#include "foundation/values/fixed_pool.h"
#include "foundation/values/shared_pools.h"
#include "stats/stat_value_types.h"

namespace {

// Entries made on their own (factories, clones, the totals of a report) come
// from a pool of their size; entries inside arrays live in the array.
omFixedPool& DuplexPool() {
    static omFixedPool* pool = new omFixedPool(sizeof(omDirDuplexStatData));
    return *pool;
}

omFixedPool& NonDuplexPool() {
    static omFixedPool* pool = new omFixedPool(sizeof(omDirNonDuplexStatData));
    return *pool;
}

}  // namespace

void* omDirDuplexStatData::operator new(std::size_t size) noexcept {
    return omPooledNew(DuplexPool(), size);
}
void omDirDuplexStatData::operator delete(void* object, std::size_t size) noexcept {
    omPooledDelete(DuplexPool(), object, size);
}

omValBaseData* omDirDuplexStatData::CreateInstance() { return new omDirDuplexStatData; }

omTypeRecord& omDirDuplexStatData::typeRecord = kDuplexStatType;

void* omDirNonDuplexStatData::operator new(std::size_t size) noexcept {
    return omPooledNew(NonDuplexPool(), size);
}
void omDirNonDuplexStatData::operator delete(void* object, std::size_t size) noexcept {
    omPooledDelete(NonDuplexPool(), object, size);
}

omValBaseData* omDirNonDuplexStatData::CreateInstance() { return new omDirNonDuplexStatData; }

omTypeRecord& omDirNonDuplexStatData::typeRecord = kNonDuplexStatType;
