#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

#include <memory>

#include "stats/reports/chart_page.h"

class omChart;

// A window that shows a chart page: the page takes the window's client size
// and is drawn on a 24-bit image that is blitted on each paint, so the screen
// shows the same drawing a saved chart has. Made only to render (off screen),
// the view draws its page at the size of the chart it renders into instead.
class omQCPageView : public wxWindow {
  public:
    omQCPageView(wxWindow* parent, std::unique_ptr<omQCPage> page, int resolution = 96);

    omQCPage* Page() const { return page_.get(); }
    int Resolution() const { return resolution_; }
    bool IsOffScreen() const { return offScreen_; }

    // New data arrived: every updating graph takes it and the window repaints.
    void UpdateGraphs();
    // The page drawn into a bitmap of the client size; false without size.
    bool RenderPage(wxBitmap& out);
    // Draws the page at the chart's size and resolution into the chart
    // (omChart::Render); the view is off screen meanwhile.
    int RenderOffScreen(omChart& chart);

  private:
    void OnPaint(wxPaintEvent& event);

    std::unique_ptr<omQCPage> page_;
    int resolution_;
    bool offScreen_ = false;
};
