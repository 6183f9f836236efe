// An unattended run takes only settings files that can run by themselves:
// of the kind its switch names, a collection that ends, modules that exist.
#include "shell/automatic_run_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/values/dir_handle.h"
#include "stats/reports/report_info.h"
#include "stats/reports/report_object.h"
#include "stats/reports/sched_coll_info.h"
#include "stats/reports/sched_coll_sink.h"
#include "stats/reports/schedule_output_folder.h"
#include "stats/stat_sink.h"

namespace {

// Report settings with a report info value and a first module in the content section; a second
// module goes into an enabled sl2 slot, so modules beyond the first are checked too. A null module
// leaves the content with no module key.
omDir ReportSettings(const char* module, const char* secondModule = nullptr) {
    omDir set;
    EXPECT_TRUE(set.Reset());
    set.GetOrCreateSubDir(kReportSettingsSection)
        .SetValue(kReportInfoKey, omRef<omReportInfo>(new omReportInfo()).Get());
    omDir content = set.GetOrCreateSubDir(kReportContentSection);
    if (module) content.SetString(kStatModuleKey, module);
    if (secondModule) {
        omDir slot = content.GetOrCreateSubDir("sl2");
        slot.SetBool(kReportSlotEnable, true);
        slot.SetString(kStatModuleKey, secondModule);
    }
    return set;
}

// Collection settings built on the default schedule with the weekday flags; scheduled adds the
// flag for a collection that ends by itself, and directory and name set the output folder and file
// prefix.
omDir CollectionSettings(bool scheduled, const std::string& directory = {},
                         const std::string& name = {}) {
    omDir set;
    EXPECT_TRUE(set.Reset());
    omScheduleSettings s = omSchedCollInfo().Schedule();
    s.flags = kScheduleWeekdayMask | (scheduled ? kSchedCollScheduled : 0);
    s.directory = directory;
    s.name = name;
    set.GetOrCreateSubDir(kSchedCollSection)
        .SetValue(kSchedCollInfoKey, omRef<omSchedCollInfo>(new omSchedCollInfo(s)).Get());
    return set;
}

TEST(AutomaticRunSettings, RefusesWhatCannotRunByItself) {
    omDir empty;
    ASSERT_TRUE(empty.Reset());
    // Folders of five 40-byte names and more: they run where they say, up to
    // what leaves room in the system's path limit for a run's file names.
    std::string deep = "/tmp";
    // deep ends up as "/tmp" plus five parts of 41 bytes each, 209 bytes in all, and is accepted.
    for (int i = 0; i < 5; ++i) deep += "/" + std::string(40, 'a' + i);
    // longest is a slash followed by kMaxScheduleFolderBytes - 1 bytes, exactly the limit, and is
    // accepted; tooLong adds one byte and is refused with its length in the message.
    const std::string longest = "/" + std::string(kMaxScheduleFolderBytes - 1, 'f');
    const std::string tooLong = longest + "g";
    // Each case pairs settings with the kind its switch asks for; an empty refusal means the
    // settings are accepted. The 30-character prefix takes 35 bytes, since each of its five
    // accented letters is two bytes in UTF-8, and it is still accepted, so the prefix limit counts
    // characters.
    const struct {
        const char* what;
        omDir settings;
        AutomaticRunKind kind;
        std::string refusal;
    } cases[] = {
        {"a report", ReportSettings("L2AddrStat", "L3AddrStat"), AutomaticRunKind::kReport, ""},
        {"a scheduled collection", CollectionSettings(true), AutomaticRunKind::kCollection, ""},
        {"a collection for -r", CollectionSettings(true), AutomaticRunKind::kReport,
         "holds the settings of a scheduled collection, not of a report (-c runs it)"},
        {"a report for -c", ReportSettings("L2AddrStat"), AutomaticRunKind::kCollection,
         "holds the settings of a report, not of a scheduled collection (-r runs it)"},
        {"other settings for -r", empty, AutomaticRunKind::kReport, "holds no report settings"},
        {"other settings for -c", empty, AutomaticRunKind::kCollection,
         "holds no scheduled collection settings"},
        {"a collection by hand", CollectionSettings(false), AutomaticRunKind::kCollection,
         "holds a collection started by hand, which never ends by itself; an unattended run "
         "needs a scheduled collection"},
        {"an unknown module", ReportSettings("NoSuchStat"), AutomaticRunKind::kReport,
         "names the unknown statistics module \"NoSuchStat\""},
        {"an unknown second module", ReportSettings("L2AddrStat", "NoSuchStat"),
         AutomaticRunKind::kReport, "names the unknown statistics module \"NoSuchStat\""},
        {"no module", ReportSettings(nullptr), AutomaticRunKind::kReport,
         "names no statistics module for the report"},
        {"a deep folder", CollectionSettings(true, deep), AutomaticRunKind::kCollection, ""},
        {"the longest folder", CollectionSettings(true, longest), AutomaticRunKind::kCollection,
         ""},
        {"a folder too long", CollectionSettings(true, tooLong), AutomaticRunKind::kCollection,
         "the output folder \"" + tooLong + "\" is " + std::to_string(tooLong.size()) +
             " bytes long: the names of a run's files fit in the system's path limit only with "
             "a folder of at most 3839 bytes"},
        {"a 30-character prefix",
         CollectionSettings(
             true, {},
             std::string(15, 'x') + "\u00e9\u00e9\u00e9\u00e9\u00e9" + std::string(10, 'y')),
         AutomaticRunKind::kCollection, ""},
        {"a longer prefix", CollectionSettings(true, {}, std::string(31, 'x')),
         AutomaticRunKind::kCollection, "names a file prefix of more than 30 characters"},
    };
    // Each refusal is compared as a whole string, so the wording of every message is part of the
    // check; the case's name is printed on a mismatch.
    for (const auto& c : cases) {
        EXPECT_EQ(AutomaticRunRefusal(c.settings, c.kind), c.refusal) << c.what;
    }
}

}  // namespace
