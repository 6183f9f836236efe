// Load over Time as a user sets it up and saves it: the Values list of its
// settings offers only counts to chart, a value an older settings file
// names that is no count charts the module's first count instead, the chart
// shows the entities it counted, and File > Save As proposes a name after
// the window's title whose extension follows the image type chosen, while a
// typed extension decides the type written.

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "capture/gui/doc_prompt.h"
#include "foundation/ui/gui/file_dialog_resize_dlg.h"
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
#include "tests/file_bytes.h"
#include "tests/program/dialog_answers.h"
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

// The chart's file chooser answered as a user answers it: once it shows,
// `act` does what the user does in it, then the chooser is accepted.
class ChartChooserUser : public wxModalDialogHook {
  public:
    explicit ChartChooserUser(std::function<void(CFileDialogResize&)> act) : act_(std::move(act)) {
        Register();
    }

  protected:
    int Enter(wxDialog* dialog) override {
        auto* chooser = dynamic_cast<CFileDialogResize*>(dialog);
        if (!chooser || chooser != dialog || entered_++ > 0) return wxID_NONE;
        wxTheApp->CallAfter([this, chooser] {
            WaitFor([&] { return chooser->IsShown(); });
            act_(*chooser);
            PumpEvents();
            RespondAsGtk(*chooser, gtkresponse::kAccept);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

  private:
    std::function<void(CFileDialogResize&)> act_;
    int entered_ = 0;
};

bool IsPng(const std::string& bytes) { return bytes.rfind("\x89PNG", 0) == 0; }
bool IsBmp(const std::string& bytes) { return bytes.rfind("BM", 0) == 0; }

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

// Choosing BMP in the chooser turns the proposed ".png" name into ".bmp" and
// a BMP is written there; a name typed with ".png" while BMP is chosen gets
// a PNG.
TEST(LoadOverTime, TheChartsFileNameFollowsTheChosenTypeAndATypedExtensionDecides) {
    auto* doc = dynamic_cast<CTimeStatDoc*>(NewDocument(kCmdFileNewLoadOverTime));
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<wxFrame*>(doc->GetFirstView()->GetFrame());
    ASSERT_NE(frame, nullptr);
    const std::filesystem::path folder = std::filesystem::path(TestHome()) / "out" / "charts";
    std::filesystem::create_directories(folder);

    std::string proposed;
    std::string followed;
    {
        ChartChooserUser user([&](CFileDialogResize& chooser) {
            proposed = chooser.GetTypedName().utf8_string();
            chooser.SetPath((folder / "chart.png").string());
            chooser.SetFilterIndex(kTimeStatBmp24);
            PumpEvents();
            followed = chooser.GetTypedName().utf8_string();
        });
        SendCommand(frame, cmd::kFileSaveAs);
        PumpEvents();
    }
    EXPECT_EQ(proposed.rfind(doc->GetTitle().utf8_string(), 0), 0u) << proposed;
    EXPECT_TRUE(proposed.ends_with(".png")) << proposed;
    EXPECT_EQ(followed, "chart.bmp");
    EXPECT_TRUE(IsBmp(FileBytes(folder / "chart.bmp")));
    EXPECT_FALSE(std::filesystem::exists(folder / "chart.png"));

    {
        ChartChooserUser user([&](CFileDialogResize& chooser) {
            chooser.SetFilterIndex(kTimeStatBmp24);
            PumpEvents();
            chooser.SetPath((folder / "typed.png").string());
        });
        SendCommand(frame, cmd::kFileSaveAs);
        PumpEvents();
    }
    EXPECT_TRUE(IsPng(FileBytes(folder / "typed.png")));
    EXPECT_FALSE(std::filesystem::exists(folder / "typed.bmp"));

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
