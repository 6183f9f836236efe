/*
 * Paints the page by building it at the window's client size and copying the rendered 24-bit
 * pixels into a wxImage. The buffered paint handler then draws that image at the origin over a
 * white background. RenderOffScreen instead hands the page to a chart to render, and offScreen_ is
 * raised only for the length of that call.
 */
#include "stats/reports/gui/chart_page_view.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <algorithm>

#include "platform/image/image.h"
#include "stats/reports/chart_image.h"

omQCPageView::omQCPageView(wxWindow* parent, std::unique_ptr<omQCPage> page, int resolution)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      page_(std::move(page)),
      resolution_(resolution) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &omQCPageView::OnPaint, this);
}

void omQCPageView::UpdateGraphs() {
    if (page_) page_->UpdateGraphs();
    Refresh(false);
}

bool omQCPageView::RenderPage(wxBitmap& out) {
    const wxSize size = GetClientSize();
    if (!page_ || size.x <= 0 || size.y <= 0) return false;
    page_->SetSize(size.x, size.y);
    if (resolution_ > 0) page_->SetResolution(resolution_);
    platform::RgbImage image;
    if (!page_->BuildPage().Render(image)) return false;
    wxImage converted(image.width, image.height, false);
    // wxImage data is width times height times three RGB bytes, so this copy relies on the
    // rendered pixels having that same packed layout.
    std::copy(image.pixels.begin(), image.pixels.end(), converted.GetData());
    out = wxBitmap(converted);
    return out.IsOk();
}

int omQCPageView::RenderOffScreen(omChart& chart) {
    if (!page_) return omChart::kNothingToRender;
    offScreen_ = true;
    if (resolution_ > 0) page_->SetResolution(resolution_);
    const int result = chart.Render(page_.get());
    offScreen_ = false;
    return result;
}

void omQCPageView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxBitmap drawn;
    if (RenderPage(drawn)) dc.DrawBitmap(drawn, 0, 0);
}
