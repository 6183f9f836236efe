/*
 * Shows RTF text pulled from a container's rtfctrlstream in a scrolled canvas, and keeps two such
 * views scrolled together. StreamIn reads the whole stream and applies it at once on the UI
 * thread, or posts it there from other threads. Apply replaces or extends the parsed document and
 * its line tags, and LayOutLines splits runs into lines of measured segments. OnPaint then draws
 * only the visible lines. CVexaRtfView registers itself in its container's slot, connects its pane
 * to the container's stream, and uses the pane's user-scroll and paint handlers to keep its
 * partner view on the same first line.
 */
#include "packetlist/gui/vexa_rtf_view.h"

#include <wx/dcclient.h>
#include <wx/thread.h>

#include <algorithm>
#include <span>

#include "packetlist/gui/vexa_doc.h"

namespace {

constexpr int kMarginTwips = 720;
constexpr int kTwipsPerInch = 1440;
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 126;

// A dpi of 0 or less falls back to 96. For example, 720 twips at 96 dpi is 720*96/1440 = 48
// pixels.
int TwipsToPixels(int twips, int dpi) { return twips * (dpi > 0 ? dpi : 96) / kTwipsPerInch; }

// The low byte is red, the next is green and the third is blue, so 0x0000FF gives pure red.
wxColour FromColorRef(uint32_t c) {
    return wxColour(static_cast<unsigned char>(c & 0xFF),
                    static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}

}  // namespace

// ---------------------------------------------------------------------------
// CRtfPane

CRtfPane::CRtfPane(wxWindow* parent, bool verticalBar, bool horizontalBar)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS) {
    SetBackgroundColour(*wxWHITE);
    // OnPaint clears the background itself, so the window is not erased before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    ShowScrollbars(horizontalBar ? wxSHOW_SB_DEFAULT : wxSHOW_SB_NEVER,
                   verticalBar ? wxSHOW_SB_DEFAULT : wxSHOW_SB_NEVER);
    Bind(wxEVT_PAINT, &CRtfPane::OnPaint, this);
    Bind(wxEVT_MOUSEWHEEL, &CRtfPane::OnWheel, this);
    Bind(wxEVT_SIZE, &CRtfPane::OnSize, this);
    // Laying out the empty document makes lineHeight_ at least 1 before the first paint, which
    // divides by it.
    LayOutLines();
}

CRtfPane::~CRtfPane() {
    // The view's destroy handler uses this to drop its pane pointer and the stream's link to this
    // pane.
    if (onDestroy_) onDestroy_();
}

// The control pulls the whole document at once: the stream is cleared right
// after this returns, and it may be running on the worker thread.
void CRtfPane::StreamIn(rtfctrlstream& source, bool atEnd) {
    constexpr size_t kChunk = 4096;
    std::string rtf;
    for (;;) {
        const size_t used = rtf.size();
        rtf.resize(used + kChunk);
        // The string grows by 4096 bytes per read and is shrunk back to what was read. A read of 0
        // bytes ends the loop.
        const size_t n = source.ReadForControl(std::span<char>(rtf.data() + used, kChunk));
        rtf.resize(used + n);
        if (n == 0) break;
    }
    // The tags go with the text they belong to.
    std::vector<RtfLineTag> tags = source.LineTags();
    if (wxIsMainThread()) {
        Apply(rtf, std::move(tags), atEnd);
        return;
    }
    const int lines = CountRtfLines(rtf);
    // Off the UI thread, LineCount is correct before the posted Apply runs. Appended text
    // continues the last existing line, so 10 lines plus 3 new ones give 12.
    lineCount_ = atEnd ? lineCount_.load() + lines - 1 : lines;
    CallAfter([this, rtf = std::move(rtf), tags = std::move(tags), atEnd]() mutable {
        Apply(rtf, std::move(tags), atEnd);
    });
}

void CRtfPane::Apply(const std::string& rtf, std::vector<RtfLineTag> tags, bool atEnd) {
    if (atEnd) {
        // The appended text goes on from the last line of the text there.
        const int first = document_.lineCount - 1;
        for (RtfLineTag& tag : tags) tag.line += first;
        lineTags_.insert(lineTags_.end(), tags.begin(), tags.end());
    } else {
        document_.Clear();
        lineTags_ = std::move(tags);
    }
    AppendRtf(document_, rtf);
    lineCount_ = document_.lineCount;
    LayOutLines();
    // ScrollToLine raises the programmatic flag, so replacing the text is not reported as the
    // user's scroll.
    if (!atEnd) ScrollToLine(0);  // new text is shown from its top
    Refresh(false);
    if (onPaint_) onPaint_();
}

void CRtfPane::Clear() {
    // Text taken on the worker thread reaches the pane through the same queue.
    CallAfter([this] { Apply(std::string(), {}, false); });
}

const CRtfPane::PaneFont& CRtfPane::FontFor(int font, int halfPoints, bool bold, wxDC& dc) {
    // A font index outside the document's table gives an empty face, which leaves the face unset
    // and uses the default.
    const std::string face = font >= 0 && static_cast<size_t>(font) < document_.fonts.size()
                                 ? document_.fonts[static_cast<size_t>(font)]
                                 : std::string();
    // The size is in half points, so the clamp keeps fonts between 1 and 200 points. Fonts are
    // cached by face, size and boldness and measured once.
    const int size = std::clamp(halfPoints, 2, 400);
    PaneFont& entry = fonts_[{face, size, bold}];
    if (!entry.measured) {
        wxFontInfo info(size / 2.0);
        if (!face.empty()) info.FaceName(wxString::FromUTF8(face));
        info.Bold(bold);
        entry.font = wxFont(info);
        // Dump text is nearly all ASCII: its widths are summed from a table
        // rather than measured segment by segment.
        dc.SetFont(entry.font);
        entry.height = dc.GetCharHeight();
        wxString ascii;
        for (int c = kFirstPrintable; c <= kLastPrintable; ++c) ascii += static_cast<wxChar>(c);
        wxArrayInt ends;
        dc.GetPartialTextExtents(ascii, ends);
        for (int c = kFirstPrintable;
             c <= kLastPrintable && c - kFirstPrintable < static_cast<int>(ends.size()); ++c) {
            const int i = c - kFirstPrintable;
            entry.advance[static_cast<size_t>(c)] =
                ends[static_cast<size_t>(i)] - (i > 0 ? ends[static_cast<size_t>(i - 1)] : 0);
        }
        entry.measured = true;
    }
    return entry;
}

int CRtfPane::Dpi() {
    // Asking costs a round trip to the display: once per pane.
    if (dpi_ <= 0) dpi_ = GetDPI().x;
    return dpi_;
}

int CRtfPane::Margin() { return TwipsToPixels(kMarginTwips, Dpi()); }

int CRtfPane::TextWidth(const PaneFont& font, const std::string& text, size_t start, size_t end,
                        const wxString& segment, wxDC& dc) {
    int width = 0;
    for (size_t i = start; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Any byte outside 32..126, such as part of a UTF-8 sequence, makes the whole segment be
        // measured by the DC instead.
        if (c < kFirstPrintable || c > kLastPrintable) {
            dc.SetFont(font.font);
            return dc.GetTextExtent(segment).x;
        }
        width += font.advance[c];
    }
    return width;
}

// Splits the runs into lines of measured segments; every line gets the
// height of the tallest font in use, so one scroll unit is one line.
void CRtfPane::LayOutLines() {
    // There is always at least one line, even for empty text.
    lines_.assign(1, Line{});
    wxClientDC dc(this);
    const int tabWidth = std::max(1, TwipsToPixels(document_.defaultTab, Dpi()));
    dc.SetFont(GetFont());
    // The height starts from the window font and grows to the tallest run font, and every line
    // shares it.
    lineHeight_ = std::max(1, dc.GetCharHeight());
    int charWidth = std::max(1, dc.GetCharWidth());
    for (const RtfRun& run : document_.runs) {
        const PaneFont& font = FontFor(run.font, run.halfPoints, run.bold, dc);
        lineHeight_ = std::max(lineHeight_, font.height);
        const wxColour colour = FromColorRef(run.color);
        size_t start = 0;
        // A run is cut at each tab or newline. A run ending in '\n' leaves start at its size,
        // which yields no empty segment before the break.
        while (start <= run.text.size()) {
            const size_t stop = run.text.find_first_of("\t\n", start);
            const size_t end = stop == std::string::npos ? run.text.size() : stop;
            Line& line = lines_.back();
            if (end > start) {
                Segment seg;
                seg.text = wxString::FromUTF8(run.text.data() + start, end - start);
                seg.x = line.width;
                seg.font = &font.font;
                seg.colour = colour;
                line.width += TextWidth(font, run.text, start, end, seg.text, dc);
                line.segments.push_back(std::move(seg));
            }
            if (stop == std::string::npos) break;
            if (run.text[stop] == '\t') {
                // A tab moves to the next multiple of tabWidth and always advances. With a
                // 48-pixel tab, 130 becomes 144 and 96 becomes 144.
                line.width = (line.width / tabWidth + 1) * tabWidth;
            } else {
                lines_.emplace_back();
            }
            start = stop + 1;
        }
    }
    int width = 0;
    for (const Line& line : lines_) width = std::max(width, line.width);
    const int margin = Margin();
    // The vertical scroll unit is one line, so the vertical view start is a line index. The margin
    // is added on both sides of the virtual size.
    SetScrollRate(charWidth, lineHeight_);
    SetVirtualSize(width + 2 * margin, static_cast<int>(lines_.size()) * lineHeight_ + 2 * margin);
}

int CRtfPane::LineAt(const wxPoint& point) {
    // The result is -1 above the top margin or below the last line.
    const int y = CalcUnscrolledPosition(point).y - Margin();
    if (y < 0) return -1;
    const int line = y / lineHeight_;
    return line < static_cast<int>(lines_.size()) ? line : -1;
}

int CRtfPane::FirstVisibleLine() const { return GetViewStart().y; }

void CRtfPane::ScrollToLine(int line) {
    // The flag keeps ScrollWindow from treating this move as the user's.
    programmaticScroll_ = true;
    Scroll(-1, std::max(0, line));
    programmaticScroll_ = false;
}

void CRtfPane::ScrollWindow(int dx, int dy, const wxRect* rect) {
    wxScrolledCanvas::ScrollWindow(dx, dy, rect);
    // The scroll position is updated only after this returns on some ports:
    // the partner follows once the event is over.
    if (dy == 0 || programmaticScroll_ || !onUserScroll_ || userScrollPending_) return;
    // Several scrolls within one event produce a single user-scroll callback.
    userScrollPending_ = true;
    CallAfter([this] {
        userScrollPending_ = false;
        if (onUserScroll_) onUserScroll_();
    });
}

void CRtfPane::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    const wxPoint origin = CalcUnscrolledPosition(wxPoint(0, 0));
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int margin = Margin();
    // Only visible lines are drawn. With lineHeight 16, margin 48, origin 160 and client height
    // 320, first is 7 and last is min(lines, 28).
    const int first = std::max(0, (origin.y - margin) / lineHeight_);
    const int last =
        std::min(static_cast<int>(lines_.size()), (origin.y + client.y - margin) / lineHeight_ + 1);
    for (int i = first; i < last; ++i) {
        const int y = margin + i * lineHeight_;
        for (const Segment& seg : lines_[static_cast<size_t>(i)].segments) {
            dc.SetFont(*seg.font);
            dc.SetTextForeground(seg.colour);
            dc.DrawText(seg.text, margin + seg.x, y);
        }
    }
    if (onPaint_)
        CallAfter([this] {
            // The handler is checked again because the view may have cleared it before the call
            // ran.
            if (onPaint_) onPaint_();
        });
}

// Three lines a notch, counted as the user's scroll; a sideways wheel, or
// the wheel with Shift, moves the text three characters sideways.
void CRtfPane::OnWheel(wxMouseEvent& event) {
    // A standard notch of 120 gives -3, so the wheel turned up moves three lines up. Rotations
    // under 40 give 0 and are ignored.
    const int delta = event.GetWheelRotation() / -40;
    if (delta == 0) return;
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
        Scroll(std::max(0, GetViewStart().x - delta), -1);
    } else if (event.ShiftDown()) {
        Scroll(std::max(0, GetViewStart().x + delta), -1);
    } else {
        Scroll(-1, std::max(0, FirstVisibleLine() + delta));
    }
}

void CRtfPane::OnSize(wxSizeEvent& event) {
    // Skip lets the scrolled window handle the resize, and the refresh repaints without an erase.
    event.Skip();
    Refresh(false);
}

// ---------------------------------------------------------------------------
// CVexaRtfView

wxIMPLEMENT_ABSTRACT_CLASS(CVexaRtfView, omWindowView);

CVexaRtfView::~CVexaRtfView() {
    Detach();
    // The handlers capture this view, so they are cleared in case the pane outlives it.
    if (pane_) {
        pane_->SetUserScrollHandler({});
        pane_->SetPaintHandler({});
        pane_->SetDestroyHandler({});
    }
}

wxWindow* CVexaRtfView::CreateViewWindow(wxWindow* parent) {
    // The horizontal bar is always offered; the vertical bar follows HasVerticalBar.
    pane_ = new CRtfPane(parent, HasVerticalBar(), true);
    pane_->SetUserScrollHandler([this] {
        // Marking the scroll as the user's makes SyncScrollWith push this pane's line to the
        // partner.
        userScrolled_ = true;
        SyncScrollWith(Partner());
    });
    pane_->SetPaintHandler([this] { SyncScrollWith(Partner()); });
    pane_->SetDestroyHandler([this] {
        // The stream is unlinked only if it still writes to this pane.
        if (stream_ && stream_->Control() == pane_) stream_->SetControl(nullptr);
        pane_ = nullptr;
    });
    if (stream_) stream_->SetControl(pane_);
    return pane_;
}

void CVexaRtfView::SetViewContainer(CPacketViewContainer* container) {
    // Leaves any previous container first. A null container leaves the view detached.
    Detach();
    container_ = container;
    if (!container_) return;
    slot_ = &ContainerSlot(*container_);
    stream_ = &ContainerStream(*container_);
    *slot_ = this;
    if (pane_) stream_->SetControl(pane_);
}

// Runs from the base destructor too, so it uses no virtual.
void CVexaRtfView::Detach() {
    if (!container_) return;
    // The slot is cleared only while it still names this view, since another view may have taken
    // it.
    if (*slot_ == this) *slot_ = nullptr;
    if (pane_ && stream_->Control() == pane_) stream_->SetControl(nullptr);
    container_ = nullptr;
    slot_ = nullptr;
    stream_ = nullptr;
}

void CVexaRtfView::OnUpdateHint(wxView*, int hint, void*) {
    // Hint 0 repaints the pane.
    if (hint == 0 && pane_) pane_->Refresh(false);
}

void CVexaRtfView::SyncScrollWith(CVexaRtfView* partner) {
    if (!sync_ || !partner || partner == this || !pane_ || !partner->pane_) return;
    CRtfPane* other = partner->pane_;
    // Lines of panes that do not match line for line are not followed.
    if (pane_->LineCount() != other->LineCount()) {
        userScrolled_ = false;
        return;
    }
    const int mine = pane_->FirstVisibleLine();
    if (userScrolled_) {
        userScrolled_ = false;
        // Sync is switched off on both views while the partner moves, so its own scroll and
        // repaint do not sync back.
        sync_ = partner->sync_ = false;
        other->ScrollToLine(mine);
        pane_->Refresh(false);
        sync_ = partner->sync_ = true;
    } else if (mine != other->FirstVisibleLine()) {
        partner->sync_ = false;
        other->ScrollToLine(mine);
        partner->sync_ = true;
    }
    // The partner could not go that far (a shorter scroll range): this pane
    // follows it back.
    if (!reentryGuard_ && pane_->FirstVisibleLine() != other->FirstVisibleLine()) {
        reentryGuard_ = partner->reentryGuard_ = true;
        partner->SyncScrollWith(this);
        reentryGuard_ = partner->reentryGuard_ = false;
    }
}
