// Load over Time as a user sets it up and saves it: the Values list of its
// settings offers only counts to chart, a value an older settings file
// names that is no count charts the module's first count instead, the chart
// shows the entities it counted, and File > Save As proposes a name after
// the window's title.

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/listbox.h>

#include <mutex>
#include <string>
#include <vector>

#include "capture/gui/doc_prompt.h"
#include "platform/chart/chart_kit.h"
#include "resources/command_ids.h"
#include "stats/reports/gui/dlg_time_stat_settings.h"
#include "stats/reports/gui/time_stat_doc.h"
#include "stats/reports/time_stat_chart.h"
#include "stats/reports/time_stat_history.h"
#include "stats/reports/time_stat_info.h"
#include "stats/stat_column_def.h"
#include "stats/stat_type_entry.h"
#include "tests/cancelled_file_choosers.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

using namespace appcmd;

namespace {

constexpr const char* kPairsWithProtocol = "Internet Traffic A<->B with Protocol (Detailed)";

const StatTypeEntry* StatTypeNamed(const std::string& name) {
    for (const StatTypeEntry* type : StatTypeList()) {
        if (type->GetDisplayName(true) == name) return type;
    }
    return nullptr;
}

std::vector<std::string> Entries(const wxListBox& list) {
    std::vector<std::string> entries;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        entries.push_back(list.GetString(i).utf8_string());
    return entries;
}

// The names of the module's text columns (addresses and protocols).
std::vector<std::string> TextColumnNames(const StatTypeEntry& type) {
    std::vector<std::string> names;
    for (const StatColumnDef& def : StatColumnsOf(type.columnTable)) {
        if (def.IsText() && def.FitsClasses(type.columnClasses)) names.push_back(def.name);
    }
    return names;
}

// The chart as the window draws it now.
chart::Graph ShownChart(CTimeStatDoc& doc) {
    TimeStatHistory* history = doc.History();
    if (!history) return {};
    std::lock_guard guard(history->Lock());
    return BuildTimeStatGraph(*history);
}

bool ShowsAnEntity(const chart::Graph& graph) {
    for (const chart::Series& series : graph.series) {
        if (series.label != "Other") return true;
    }
    return false;
}

}  // namespace

// The last value the settings kept names "Address A (User)", as an older
// version stored it: the page shows the module's counts only and chooses
// the first of them; the chart then counts the pairs.
TEST(LoadOverTime, ValuesAreCountsAndAStoredTextValueChartsTheFirstCount) {
    const StatTypeEntry* type = StatTypeNamed(kPairsWithProtocol);
    ASSERT_NE(type, nullptr);
    omTimeStatInfo::Fields older = omTimeStatInfo::PageDefaults();
    older.module = type->key;
    older.valueColumn = 71;  // "Address A (User)"
    older.interval = 1;
    ASSERT_TRUE(StoreTimeStatInfo(*TestApp().GetSettingsTree(), older));

    std::vector<std::string> values;
    std::string chosen;
    auto* doc = dynamic_cast<CTimeStatDoc*>(
        NewDocument(kCmdFileNewLoadOverTime, [&](omSettingsDlg& dialog) {
            auto* list = dynamic_cast<wxListBox*>(dialog.FindWindow(kIdTsValues));
            auto* module = dynamic_cast<wxComboBox*>(dialog.FindWindow(kIdTsModule));
            ASSERT_NE(list, nullptr);
            ASSERT_NE(module, nullptr);
            EXPECT_TRUE(module->GetStringSelection().EndsWith(kPairsWithProtocol))
                << module->GetStringSelection();
            values = Entries(*list);
            chosen = list->GetStringSelection().utf8_string();
        }));
    ASSERT_NE(doc, nullptr);
    for (const std::string& text : TextColumnNames(*type)) {
        EXPECT_EQ(std::count(values.begin(), values.end(), text), 0)
            << "\"" << text << "\" offered in " << ::testing::PrintToString(values);
    }
    EXPECT_EQ(chosen, "Total Packets") << ::testing::PrintToString(values);

    ASSERT_TRUE(doc->HasSettings());
    const StatColumnDef* charted = FindStatColumn(type->columnTable, doc->Settings().valueColumn);
    ASSERT_NE(charted, nullptr);
    EXPECT_FALSE(charted->IsText()) << charted->name;
    ASSERT_TRUE(WaitFor([&] { return ShowsAnEntity(ShownChart(*doc)); }))
        << "the pairs of the replay reach the chart";
    const chart::Graph graph = ShownChart(*doc);
    EXPECT_EQ(graph.yAxis.title.rfind("Total Packets", 0), 0u) << graph.yAxis.title;
    EXPECT_GT(graph.yAxis.maximum, 1.0);

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// A chart never saved proposes its window's title and the time of its last
// period, never the framework's "unnamed" name.
TEST(LoadOverTime, SaveAsProposesANameAfterTheWindowsTitle) {
    auto* doc = dynamic_cast<CTimeStatDoc*>(NewDocument(kCmdFileNewLoadOverTime));
    ASSERT_NE(doc, nullptr);
    wxView* view = doc->GetFirstView();
    auto* frame = view ? dynamic_cast<wxFrame*>(view->GetFrame()) : nullptr;
    ASSERT_NE(frame, nullptr);
    const std::string title = doc->GetTitle().utf8_string();
    ASSERT_FALSE(title.empty());

    CancelledFileChoosers chooser;
    SendCommand(frame, cmd::kFileSaveAs);
    PumpEvents();
    ASSERT_EQ(chooser.names.size(), 1u);
    EXPECT_EQ(chooser.names[0].rfind(title, 0), 0u) << chooser.names[0];
    EXPECT_EQ(chooser.names[0].find("unnamed"), std::string::npos) << chooser.names[0];

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
