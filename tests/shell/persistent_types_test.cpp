#include "shell/persistent_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/values/type_registry.h"

// Every stored type of the program has a record, under a name and an
// identifier of its own.
TEST(PersistentTypes, EveryTypeIsRegisteredOnceUnderItsOwnIdentifier) {
    omTypeRegistry types;
    RegisterPersistentTypes(types);
    ASSERT_TRUE(types.Build());
    std::set<std::string> names;
    std::set<std::vector<uint32_t>> identifiers;
    for (const omTypeRecord* record = types.FirstRecord(); record; record = record->next) {
        EXPECT_TRUE(names.insert(record->name).second) << record->name;
        const auto arcs = record->Arcs();
        EXPECT_TRUE(identifiers.emplace(arcs.begin(), arcs.end()).second) << record->name;
    }
    EXPECT_EQ(types.RecordCount(), names.size());
    EXPECT_EQ(types.RecordCount(), 47u);
}
