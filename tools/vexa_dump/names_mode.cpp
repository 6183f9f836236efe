/*
 * Lists the address-database entries that replayed traffic gave names to. RunNames builds the
 * capture engines, replays every file into a counting sink with no observer, and then hands the
 * manager's address database to WriteTaughtNames. WriteTaughtNames walks the families in the order
 * of kFamilies; for each one, TaughtEntries collects the entries that count as taught, sorted by
 * raw address text. Each entry becomes one tab-separated line with escaped fields. The replay
 * status is the exit status unless stdout cannot be flushed.
 */
#include "tools/vexa_dump/names_mode.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/addr_info_data.h"
#include "addressdb/address_info.h"
#include "capture/counting_sink.h"
#include "capture/replay_road.h"
#include "foundation/values/dir_named_data.h"
#include "shell/capture_engines.h"
#include "tools/vexa_dump/capture_files.h"
#include "tools/vexa_dump/escaped_text.h"
#include "tools/vexa_dump/tool_name.h"

namespace {

// What the traffic teaches a family: nothing but what the user edits, the
// system names decoders give its entries, or its entries themselves (a
// NetBIOS name is both the address and the name).
enum class Taught { kNothing, kSystemNames, kEntries };

// One printed family: the label for the first column and what traffic can teach its entries.
struct FamilyRow {
    AddrFamily family;
    const char* label;
    Taught taught;
};

// The order of the rows is the order of the families in the output, so MAC lines always come
// before IPv4 lines.
constexpr FamilyRow kFamilies[] = {
    {AddrFamily::kMac, "MAC", Taught::kNothing},
    {AddrFamily::kIp4, "IPv4", Taught::kSystemNames},
    {AddrFamily::kIp6, "IPv6", Taught::kSystemNames},
    {AddrFamily::kOsiSysId, "OSI", Taught::kNothing},
    {AddrFamily::kNovell, "Novell", Taught::kNothing},
    {AddrFamily::kNetBIOS, "NetBIOS", Taught::kEntries},
    {AddrFamily::kVLan, "VLAN", Taught::kNothing},
};

struct TaughtEntry {
    std::string address;
    std::string systemName;
    std::string userName;
};

// Returns an empty list when the family has no directory, no container or no iterator. Values that
// are not address-info data, or that carry no info, are skipped.
std::vector<TaughtEntry> TaughtEntries(const CAddrDatabase& database, const FamilyRow& row) {
    std::vector<TaughtEntry> entries;
    const omDir dir = database.GetDir(row.family);
    if (dir.IsNull()) return entries;
    const omDirBaseContainer* container = dir.Get();
    if (!container) return entries;
    omIteratorPtr<omDirIterator> it(container->NewIterator());
    if (!it) return entries;
    while (const omDirNamedData* entry = it->Next()) {
        const omValBaseData* value = entry->Value();
        if (!value || !value->IsOfType(&omDirAddrInfoData::CreateInstance)) continue;
        const CAddrInfo* info = static_cast<const omDirAddrInfoData*>(value)->Info();
        if (!info) continue;
        const CAddrInfo::Names names = info->GetNames();
        // An entry is learned when its family's entries count by themselves (NetBIOS) or when it
        // is an IP entry whose system-name flag is set; MAC, OSI, Novell and VLAN entries are
        // never learned.
        const bool learned =
            row.taught == Taught::kEntries ||
            (row.taught == Taught::kSystemNames && (names.flags & kAddrSystemNameSet));
        // An entry that is not learned is still kept when its user name was edited. For example,
        // an IPv4 entry with no system name but an edited user name is listed.
        if (!learned && !(names.flags & kAddrUserNameEdited)) continue;
        entries.push_back({std::string(names.raw.view()), std::string(names.system.view()),
                           std::string(names.user.view())});
    }
    std::sort(entries.begin(), entries.end(),
              [](const TaughtEntry& a, const TaughtEntry& b) { return a.address < b.address; });
    return entries;
}

}  // namespace

void WriteTaughtNames(const CAddrDatabase& database, std::FILE* out) {
    std::string line;
    for (const FamilyRow& row : kFamilies) {
        for (const TaughtEntry& entry : TaughtEntries(database, row)) {
            // Assigning the label starts the line afresh, so one buffer is reused for every entry.
            line = row.label;
            // Every field is escaped, so a tab or newline inside a name cannot split a column or a
            // line.
            for (const std::string* text : {&entry.address, &entry.systemName, &entry.userName}) {
                line += '\t';
                AppendEscaped(line, *text);
            }
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), out);
        }
    }
}

int RunNames(const DumpOptions& options) {
    CaptureEngines engines(kToolName);
    CountingSink sink;
    // If Collect fails, the tool exits with kExitFileProblem before any file is replayed.
    if (!engines.Collect(sink)) return kExitFileProblem;
    ReplayRoad road = engines.Road();
    RecordObserver noObserver;
    // The progress callback ignores its count; the names are read from the database after the
    // replay, not from the sink.
    const int status = ReplayFiles(road, engines.LinkProtocols(), options.files, sink, noObserver,
                                   [](uint64_t) {});
    // The names are printed even when the replay reported damage or an unreadable file, so a
    // partial replay still lists what it taught.
    WriteTaughtNames(engines.Manager().AddrDatabase(), stdout);
    return std::fflush(stdout) == 0 ? status : kExitFileProblem;
}
