#pragma once

#include <wx/window.h>

#include "foundation/ui/gui/window_view.h"

class CTimeStatDoc;

// The window that draws a load-over-time chart: the history's page at the
// window's size, drawn again on every paint.
class CTimeStatChartWindow : public wxWindow {
  public:
    CTimeStatChartWindow(wxWindow* parent, CTimeStatDoc* document);

    // Forgets the document (it closes first).
    void Detach() { document_ = nullptr; }
    // The chart as the window shows it, drawn into a bitmap of its size;
    // false without history or size.
    bool RenderChart(wxBitmap& out) const;

  private:
    void OnPaint(wxPaintEvent& event);

    CTimeStatDoc* document_;
};

// The view of a load-over-time document: one chart over the frame's client
// area, repainted when a period was added.
class CTimeStatView : public omWindowView {
  public:
    static constexpr int kIconId = 263;

    CTimeStatView() = default;

    CTimeStatDoc* TimeStatDocument() const;
    CTimeStatChartWindow* ChartWindow() const;
    // How often the chart was invalidated by a period (for tests).
    int PeriodsSeen() const { return periodsSeen_; }

    // Made by the document template: the view opens its frame in the main
    // MDI frame and shows itself there.
    bool OnCreate(wxDocument* document, long flags) override;
    void OnUpdateHint(wxView* sender, int hint, void* object) override;
    bool OnClose(bool deleteWindow) override;

  protected:
    wxWindow* CreateViewWindow(wxWindow* parent) override;

  private:
    int periodsSeen_ = 0;

    wxDECLARE_DYNAMIC_CLASS(CTimeStatView);
};
