#pragma once

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/scrolwin.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/ui/gui/window_view.h"
#include "richtext/rtf_ctrl_stream.h"
#include "richtext/rtf_line_tag.h"
#include "richtext/rtf_reader.h"

class CPacketViewContainer;

// A read-only, scrollable text pane that shows what an rtfctrlstream streams
// into it: styled runs with their fonts, sizes and colours, one scroll unit a
// line. No word wrap: a line is as wide as its text.
//
// StreamIn may run on the worker thread (the detail decode streams at the end
// of its job): the document is read there and handed to the UI thread; the
// line count is kept in step at once so LineCount is right on any thread.
class CRtfPane : public wxScrolledCanvas, public RtfControl {
  public:
    CRtfPane(wxWindow* parent, bool verticalBar, bool horizontalBar);
    ~CRtfPane() override;

    void StreamIn(rtfctrlstream& source, bool atEnd) override;
    void SetModified(bool modified) override { modified_ = modified; }
    int LineCount() const override { return lineCount_.load(); }

    bool IsModified() const { return modified_.load(); }
    const RtfDocument& Document() const { return document_; }
    std::string PlainText() const { return document_.PlainText(); }

    // The line at a point of the pane (its own coordinates), or -1 where
    // there is no line.
    int LineAt(const wxPoint& point);
    // The notes the writer of the text put on its lines, by line.
    const std::vector<RtfLineTag>& LineTags() const { return lineTags_; }

    // The line shown at the top, and scrolling so that `line` is there (as
    // far as the text allows).
    int FirstVisibleLine() const;
    void ScrollToLine(int line);
    int LineHeight() const { return lineHeight_; }

    // Called after the user moved the text (scroll bar, wheel, keys).
    void SetUserScrollHandler(std::function<void()> handler) { onUserScroll_ = std::move(handler); }
    // Called when the pane is destroyed.
    void SetDestroyHandler(std::function<void()> handler) { onDestroy_ = std::move(handler); }
    // Called after each paint and after new text was taken.
    void SetPaintHandler(std::function<void()> handler) { onPaint_ = std::move(handler); }

    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

    // Empties the pane, after any text that is on its way to it.
    void Clear();

  private:
    struct Segment {
        wxString text;
        int x = 0;  // from the text's left edge
        const wxFont* font = nullptr;
        wxColour colour;
    };
    struct Line {
        std::vector<Segment> segments;
        int width = 0;
    };

    void Apply(const std::string& rtf, std::vector<RtfLineTag> tags, bool atEnd);
    void LayOutLines();
    // A font of the pane with what laying out needs of it, measured once.
    struct PaneFont {
        wxFont font;
        int height = 0;
        std::array<int, 128> advance{};  // widths of the printable ASCII characters
        bool measured = false;
    };
    const PaneFont& FontFor(int font, int halfPoints, bool bold, wxDC& dc);
    int Dpi();
    int Margin();
    static int TextWidth(const PaneFont& font, const std::string& text, size_t start, size_t end,
                         const wxString& segment, wxDC& dc);
    void OnPaint(wxPaintEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);

    RtfDocument document_;
    std::vector<RtfLineTag> lineTags_;
    std::vector<Line> lines_;
    std::map<std::tuple<std::string, int, bool>, PaneFont> fonts_;
    int dpi_ = 0;
    int lineHeight_ = 16;
    int ascent_ = 12;
    std::atomic<int> lineCount_{1};
    std::atomic<bool> modified_{false};
    bool programmaticScroll_ = false;
    bool userScrollPending_ = false;
    std::function<void()> onUserScroll_;
    std::function<void()> onPaint_;
    std::function<void()> onDestroy_;
};

// Base of the two panes of a packet-list frame below the grid: a view whose
// window is a CRtfPane. The decoded-text and hex views keep their first
// visible lines in step through the frame's view container.
class CVexaRtfView : public omWindowView {
  public:
    ~CVexaRtfView() override;

    // Registers the view in the container (as its text or hex view) and binds
    // the container's stream of that pane to this view's pane; null detaches.
    void SetViewContainer(CPacketViewContainer* container);
    CPacketViewContainer* ViewContainer() const { return container_; }

    // Null once the window is gone.
    CRtfPane* Pane() const { return pane_; }
    RtfControl* Control() const { return pane_; }
    // The view whose first line this one follows; null when there is none.
    virtual CVexaRtfView* Partner() const = 0;
    // Context-help id of the pane.
    virtual int HelpContextId() const = 0;

    // Brings the partner's first visible line to this view's when both panes
    // hold the same number of lines.
    void SyncScrollWith(CVexaRtfView* partner);

    void OnUpdateHint(wxView* sender, int hint, void* object) override;

  protected:
    // Which of the container's slots and streams belongs to this view.
    virtual wxView*& ContainerSlot(CPacketViewContainer& container) const = 0;
    virtual rtfctrlstream& ContainerStream(CPacketViewContainer& container) const = 0;
    virtual bool HasVerticalBar() const { return true; }

    wxWindow* CreateViewWindow(wxWindow* parent) override;

  private:
    void Detach();

    CPacketViewContainer* container_ = nullptr;
    wxView** slot_ = nullptr;          // the container's slot of this view
    rtfctrlstream* stream_ = nullptr;  // the container's stream of this pane
    CRtfPane* pane_ = nullptr;
    bool sync_ = true;
    bool userScrolled_ = false;
    bool reentryGuard_ = false;

    wxDECLARE_ABSTRACT_CLASS(CVexaRtfView);
};
