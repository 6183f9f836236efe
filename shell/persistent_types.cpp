/*
 * Gathers the persistent value types of every module into one type registry by calling each
 * module's registration function once, in a fixed order that starts with the library's own types.
 * It holds no state of its own: everything goes into the registry passed in.
 */
#include "shell/persistent_types.h"

#include "addressdb/address_types.h"
#include "decode/protocol_directory.h"
#include "foundation/ui/check_tree.h"
#include "foundation/values/library_types.h"
#include "packetlist/packet_list_column_entry.h"
#include "stats/reports/chart_object_style.h"
#include "stats/reports/report_info.h"
#include "stats/reports/sched_coll_info.h"
#include "stats/reports/time_stat_info.h"
#include "stats/stat_value_types.h"

void RegisterPersistentTypes(omTypeRegistry& types) {
    omRegisterLibraryTypes(types);
    omRegisterAddressTypes(types);
    omRegisterProtocolTypes(types);
    omRegisterCheckTreeTypes(types);
    omRegisterPacketListTypes(types);
    RegisterStatValueTypes(types);
    RegisterReportValueTypes(types);
    RegisterChartValueTypes(types);
    RegisterTimeStatValueTypes(types);
    RegisterScheduleValueTypes(types);
}
