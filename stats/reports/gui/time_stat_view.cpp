/*
 * Shows a load-over-time document as a chart. The view makes a CTimeStatChartWindow as its window,
 * and on each paint that window renders the document's history into a bitmap of its client size.
 * Hints from the document are counted in periodsSeen_ when they add a period, and every hint
 * invalidates the window. Closing the view detaches the window from the document, so any later
 * paint draws only the white background.
 */
#include "stats/reports/gui/time_stat_view.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/mdi.h>

#include <mutex>

#include "foundation/ui/gui/frame_icon.h"
#include "resources/view_hints.h"
#include "stats/reports/gui/time_stat_doc.h"
#include "stats/reports/gui/time_stat_frame.h"
#include "stats/reports/time_stat_chart.h"
#include "stats/reports/time_stat_history.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTimeStatView, omWindowView);

// ------------------------------------------------------------ chart window

CTimeStatChartWindow::CTimeStatChartWindow(wxWindow* parent, CTimeStatDoc* document)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      document_(document) {
    // wxBG_STYLE_PAINT leaves all background painting to OnPaint, which clears to white itself;
    // the buffered paint DC relies on this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTimeStatChartWindow::OnPaint, this);
}

bool CTimeStatChartWindow::RenderChart(wxBitmap& out) const {
    const wxSize size = GetClientSize();
    TimeStatHistory* history = document_ ? document_->History() : nullptr;
    // No document, no history yet, or a zero-sized window gives no bitmap.
    if (!history || size.x <= 0 || size.y <= 0) return false;
    chart::Page page;
    {
        std::lock_guard guard(history->Lock());
        // The page is built under the history lock at the window's size and 96 dpi, the resolution
        // WriteChart uses for vector pages.
        page = BuildTimeStatPage(*history, size.x, size.y, 96);
    }
    platform::RgbImage image;
    if (!page.Render(image)) return false;
    wxImage converted(image.width, image.height, false);
    // The rendered pixels are copied into the RGB buffer of a wxImage of the same width and
    // height.
    std::copy(image.pixels.begin(), image.pixels.end(), converted.GetData());
    out = wxBitmap(converted);
    return out.IsOk();
}

void CTimeStatChartWindow::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxBitmap chart;
    // When no chart can be rendered the window stays plain white.
    if (RenderChart(chart)) dc.DrawBitmap(chart, 0, 0);
}

// ------------------------------------------------------------ view

CTimeStatDoc* CTimeStatView::TimeStatDocument() const {
    return dynamic_cast<CTimeStatDoc*>(GetDocument());
}

CTimeStatChartWindow* CTimeStatView::ChartWindow() const {
    return dynamic_cast<CTimeStatChartWindow*>(GetViewWindow());
}

wxWindow* CTimeStatView::CreateViewWindow(wxWindow* parent) {
    return new CTimeStatChartWindow(parent, TimeStatDocument());
}

bool CTimeStatView::OnCreate(wxDocument* document, long) {
    // A view that already has its window is already shown, so a second call makes no second frame.
    if (GetViewWindow()) return true;
    auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!parent) return false;
    auto* frame = new CTimeStatFrame();
    if (!frame->Create(document, parent, document->GetUserReadableName(), this)) {
        frame->Destroy();
        return false;
    }
    SetFrameIcon(frame, kIconId);
    frame->ActivateFrame();
    return true;
}

void CTimeStatView::OnUpdateHint(wxView*, int hint, void*) {
    if (hint == viewhint::kTimeStatPeriodAdded) ++periodsSeen_;
    // Every hint repaints the chart, not only period hints; false keeps the background from being
    // erased first.
    if (wxWindow* window = GetViewWindow()) window->Refresh(false);
}

bool CTimeStatView::OnClose(bool deleteWindow) {
    if (!omWindowView::OnClose(deleteWindow)) return false;
    // The window forgets the document only after the base close succeeds, so a paint that comes
    // after the document closes never reaches the document.
    if (CTimeStatChartWindow* window = ChartWindow()) window->Detach();
    return true;
}
