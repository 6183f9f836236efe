#pragma once

#include "foundation/values/type_record.h"

class omTypeRegistry;

// The persistent value types of the statistics: key values, entry records and
// entry arrays. None of them is ever written (they encode nothing), but their
// identifiers belong to the program's type table.
extern omTypeRecord kPointerRefType;
extern omTypeRecord kPointerPairRefType;
extern omTypeRecord kPointerTripleRefType;
extern omTypeRecord kDuplexStatType;
extern omTypeRecord kNonDuplexStatType;
extern omTypeRecord kAddrStatArrayType;
extern omTypeRecord kAddrPairStatArrayType;
extern omTypeRecord kAddrProtStatArrayType;
extern omTypeRecord kConnStatArrayType;
extern omTypeRecord kProtStatArrayType;
extern omTypeRecord kPSourceStatArrayType;
extern omTypeRecord kVLanStatArrayType;

// Hands the statistics records to the registry (at start-up, before it is built).
void RegisterStatValueTypes(omTypeRegistry& registry);
