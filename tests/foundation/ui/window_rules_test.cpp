#include <gtest/gtest.h>

#include "foundation/ui/bar_id_allocator.h"
#include "foundation/ui/grid_font_metrics.h"
#include "foundation/ui/help_context.h"
#include "foundation/ui/splitter_rows.h"

namespace {

TEST(AlwaysVisibleSplitter, Row0HeightRule) {
    struct Case {
        int row0, row0Min, row1, row1Min;
        std::optional<int> want;
    } cases[] = {
        {300, 25, 10, 25, 275},            // row 1 too small: row 0 gives way
        {40, 25, 10, 25, std::nullopt},    // row 0 cannot give 25 and keep 25
        {50, 25, 10, 25, 25},              // exactly enough
        {10, 25, 300, 25, 25},             // row 0 too small: raised to its minimum
        {10, 25, 40, 25, std::nullopt},    // row 1 cannot spare it
        {100, 25, 100, 25, std::nullopt},  // both fine
        {300, 0, 10, 5, 275},              // minimums are raised to 25
        {300, 60, 10, 40, 260},            // larger minimums stay
        {10, 60, 100, 40, 60},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlwaysVisibleRow0Height(c.row0, c.row0Min, c.row1, c.row1Min), c.want)
            << c.row0 << "/" << c.row1;
    }
}

TEST(BarIds, SharedFirstIdBecomesRunningIds) {
    omBarIdAllocator ids;
    EXPECT_EQ(ids.Assign(59440), 59440);
    EXPECT_EQ(ids.Assign(59439), 59439);  // own ids are kept
    EXPECT_EQ(ids.Assign(59440), 59441);
    EXPECT_EQ(ids.Assign(59440), 59442);
}

class FakeHelp : public omHelpService {
  public:
    bool html = true;
    bool UsesHtmlHelp() const override { return html; }
    std::string HelpFilePath() const override { return "/usr/share/vexa/vexa.chm"; }
    void ShowControlHelp(const omControlHelpRequest&, int, int) override {}
    void ShowContext(uint32_t) override {}
};

TEST(HelpContext, ControlTopicChoice) {
    FakeHelp help;
    struct Case {
        int id;
        const char* topic;
    } cases[] = {{1, "/usr/share/vexa/vexa.chm::/std_controls.txt"},
                 {5, "/usr/share/vexa/vexa.chm::/std_controls.txt"},
                 {11, "/usr/share/vexa/vexa.chm::/std_controls.txt"},
                 {12, "/usr/share/vexa/vexa.chm::/cshelp.txt"},
                 {1200, "/usr/share/vexa/vexa.chm::/cshelp.txt"}};
    for (const Case& c : cases) {
        const omControlHelpRequest r = MakeControlHelpRequest(help, c.id, kDefaultDialogTopicFile);
        EXPECT_TRUE(r.htmlHelp);
        EXPECT_EQ(r.topic, c.topic);
        EXPECT_EQ(r.controlId, static_cast<uint32_t>(c.id));
        EXPECT_EQ(r.context, 0x50000u + c.id);
    }
    EXPECT_EQ(MakeControlHelpRequest(help, 1200, "customize.txt").topic,
              "/usr/share/vexa/vexa.chm::/customize.txt");

    help.html = false;
    const omControlHelpRequest plain = MakeControlHelpRequest(help, 1200, kDefaultDialogTopicFile);
    EXPECT_FALSE(plain.htmlHelp);
    EXPECT_TRUE(plain.topic.empty());
    EXPECT_EQ(plain.context, 0x50000u + 1200);

    EXPECT_EQ(FrameHelpContext(3), 0x60003u);
}

TEST(GridFontMetrics, RowHeights) {
    EXPECT_EQ(GridRowHeightForFont(-13, true), 17);
    EXPECT_EQ(GridRowHeightForFont(-13, false), 18);  // 13 + 1 + 4
    EXPECT_EQ(GridRowHeightForFont(16, false), 22);   // 16 + 2 + 4
    EXPECT_EQ(GridRowHeightForFont(7, false), 11);
}

}  // namespace
