#pragma once

#include <cstdint>
#include <span>

#include "foundation/values/type_record.h"

class omTypeRegistry;

// Every identifier of the program lies under this arc.
inline constexpr uint32_t kVendorArcs[] = {1, 3, 6, 1, 4, 1, 32473};

// The library's own types.
extern omTypeRecord omBasicDirTypeRecord;  // the root directory reference; no factory
extern omTypeRecord omListDirTypeRecord;
extern omTypeRecord omMapDirTypeRecord;
extern omTypeRecord omObjectInfoTypeRecord;
extern omTypeRecord omBoolTypeRecord;
extern omTypeRecord omIntTypeRecord;
extern omTypeRecord omStringTypeRecord;
extern omTypeRecord omNullTypeRecord;
extern omTypeRecord omObjectIdTypeRecord;

// Hands the library's records to the registry (before it is built).
void omRegisterLibraryTypes(omTypeRegistry& registry);

// Format identifiers that open a stored stream.
inline constexpr uint32_t kDefaultFormatArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2};
inline constexpr uint32_t kAppDataFormatArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 1};
inline constexpr uint32_t kAddressDbFormatArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 2};
inline constexpr uint32_t kSettingsFileFormatArcs[] = {1, 3, 6, 1, 4, 1, 32473, 3, 1};
inline constexpr uint32_t kSettingsPageFormatArcs[] = {1, 3, 6, 1, 4, 1, 32473, 3, 1, 2};
