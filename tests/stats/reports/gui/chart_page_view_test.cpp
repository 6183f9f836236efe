/*
 * Checks that a chart page view renders its page at the view's size, passes update requests on to
 * its graphs and draws into an off-screen chart. A counting bar graph draws one known bar, so
 * pixel colours at fixed points show where the bar landed.
 */
#include "stats/reports/gui/chart_page_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <memory>

#include "stats/reports/chart_image.h"

namespace {

// One bar in the middle of the page; counts its updates.
class CountingBarGraph : public omUpdatingQCGraphWnd {
  public:
    explicit CountingBarGraph(int* updates) : updates_(updates) {}
    void UpdateGraph() override { ++*updates_; }
    // The plot area spans the whole page and the x axis runs to 10, so a bar of width 2 at x 5
    // covers 4..6 of 10, which is 80..120 on a 200-wide view; the value 0.5 fills the lower half.
    void DrawGraph(chart::Graph& g, const omQCPage&) override {
        g.plotArea = {0, 0, 1, 1};
        g.plot = chart::PlotType::kBars;
        g.barWidth = 2;
        g.xAxis.maximum = 10;
        g.xAxis.visible = false;
        g.yAxis.visible = false;
        g.x = {5};
        chart::Series bar;
        bar.colour = 0x4080FF;
        bar.values = {0.5};
        g.series.push_back(bar);
    }

  private:
    int* updates_;
};

TEST(ChartPageView, ShowsThePageAtItsSizeAndRendersOffScreen) {
    int updates = 0;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "chart", wxDefaultPosition, wxSize(300, 200));
    auto page = std::make_unique<omQCPage>(10, 10);
    page->AddGraph(std::make_unique<CountingBarGraph>(&updates));
    auto* view = new omQCPageView(frame, std::move(page));
    view->SetSize(200, 100);

    wxBitmap shown;
    ASSERT_TRUE(view->RenderPage(shown));
    EXPECT_EQ(shown.GetWidth(), 200);
    EXPECT_EQ(view->Page()->Width(), 200);
    const wxImage image = shown.ConvertToImage();
    EXPECT_EQ(image.GetRed(100, 80), 0x40);  // the bar: x 80..120, y 50..100
    EXPECT_EQ(image.GetBlue(100, 80), 0xFF);
    EXPECT_EQ(image.GetRed(20, 20), 0xFF);   // background

    view->UpdateGraphs();
    EXPECT_EQ(updates, 1);

    // On a 100x40 chart the point (50,30) lies in the bar's centre column and lower half, and
    // (10,10) lies in the background.
    omChart chart(100, 40);
    ASSERT_EQ(chart.Create(24), omChart::kOk);
    EXPECT_EQ(view->RenderOffScreen(chart), omChart::kOk);
    // Once RenderOffScreen returns, the view is expected to be out of off-screen mode again.
    EXPECT_FALSE(view->IsOffScreen());
    platform::RgbImage drawn;
    ASSERT_TRUE(chart.GetImage(drawn));
    EXPECT_EQ(drawn.At(50, 30), 0x4080FFu);
    EXPECT_EQ(drawn.At(10, 10), 0xFFFFFFu);
    EXPECT_EQ(chart.Resolution(), 96);
    frame->Destroy();
}

}  // namespace
