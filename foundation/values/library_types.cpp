#include "foundation/values/library_types.h"

#include "foundation/values/list_dir.h"
#include "foundation/values/map_dir.h"
#include "foundation/values/object_identifier.h"
#include "foundation/values/object_info_data.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/type_registry.h"

namespace {

constexpr uint32_t kBasicDirArcs[] = {1, 3, 6, 1, 4, 1, 32473, 1, 1};
constexpr uint32_t kListDirArcs[] = {1, 3, 6, 1, 4, 1, 32473, 1, 2};
constexpr uint32_t kMapDirArcs[] = {1, 3, 6, 1, 4, 1, 32473, 1, 3};
constexpr uint32_t kObjectInfoArcs[] = {1, 3, 6, 1, 4, 1, 32473, 1, 41};
constexpr uint32_t kBoolArcs[] = {1, 3, 6, 1, 4, 1, 32473, 4, 1};
constexpr uint32_t kIntArcs[] = {1, 3, 6, 1, 4, 1, 32473, 4, 2};
constexpr uint32_t kStringArcs[] = {1, 3, 6, 1, 4, 1, 32473, 4, 4};
constexpr uint32_t kNullArcs[] = {1, 3, 6, 1, 4, 1, 32473, 4, 5};
constexpr uint32_t kObjectIdArcs[] = {1, 3, 6, 1, 4, 1, 32473, 4, 6};

}  // namespace

constinit omTypeRecord omBasicDirTypeRecord("BASIC_DIR", kBasicDirArcs, nullptr);
constinit omTypeRecord omListDirTypeRecord("LISTDIR", kListDirArcs, &omListDir::CreateInstance);
constinit omTypeRecord omMapDirTypeRecord("MAPDIR", kMapDirArcs, &omMapDir::CreateInstance);
constinit omTypeRecord omObjectInfoTypeRecord("OBJINFO", kObjectInfoArcs,
                                              &omObjectInfoData::CreateInstance);
constinit omTypeRecord omBoolTypeRecord("BOOL", kBoolArcs, &omValBoolData::CreateInstance);
constinit omTypeRecord omIntTypeRecord("INT", kIntArcs, &omValIntData::NewIntValue);
constinit omTypeRecord omStringTypeRecord("STR", kStringArcs, &omValStringData::CreateInstance);
constinit omTypeRecord omNullTypeRecord("0", kNullArcs, &omValNullData::CreateInstance);
constinit omTypeRecord omObjectIdTypeRecord("OID", kObjectIdArcs,
                                            &omObjectIdentifier::CreateInstance);

void omRegisterLibraryTypes(omTypeRegistry& registry) {
    for (omTypeRecord* record : {&omBasicDirTypeRecord, &omListDirTypeRecord, &omMapDirTypeRecord,
                                 &omObjectInfoTypeRecord, &omBoolTypeRecord, &omIntTypeRecord,
                                 &omStringTypeRecord, &omNullTypeRecord, &omObjectIdTypeRecord}) {
        registry.Add(*record);
    }
}
