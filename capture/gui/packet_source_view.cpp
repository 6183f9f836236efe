/*
 * Shows the capture manager's packet sources in a grid of two rows per source, with a wrapped
 * notice above it when capture has a status to tell. The grid is built on the start-up hint; its
 * cells live in cells_, which the grid reads as its data source. Sources post messages through
 * PostSourceMessage, which are handled on the UI thread by OnSourceMessage. The first reception
 * start subscribes updateSink_ to the fixed tick source, whose ticks refresh the loss counters and
 * ask the sink view to refresh its fill levels; the last stop unsubscribes. Names come from the
 * address database and can be edited in place; colours are picked with a popup.
 */
#include "capture/gui/packet_source_view.h"

#include <wx/arrstr.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "addressdb/address_info.h"
#include "capture/capture_manager.h"
#include "capture/device_info.h"
#include "capture/gui/capture_app_context.h"
#include "capture/gui/doc_prompt.h"
#include "capture/gui/packet_sink_view.h"
#include "capture/gui/packet_source_doc.h"
#include "capture/gui/source_condition_notice.h"
#include "capture/notification_hub.h"
#include "capture/packet_source.h"
#include "capture/source_mask.h"
#include "capture/tick_notification_source.h"
#include "foundation/ui/gui/colour_popup.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/help_context.h"
#include "resources/string_table.h"
#include "resources/view_hints.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketSourceView, CGridView);

namespace {

// Headings: first and second row of each column.
constexpr uint32_t kHeadingIds[CPacketSourceView::kColumns][2] = {
    {113, 115}, {110, 111}, {117, 118}, {114, 122}, {119, 120}};
// String ID of the sample text that each source's colour cell draws in the source's colour.
constexpr uint32_t kTextColorStringId = 114;

std::string Str(uint32_t id) { return std::string(LoadResString(id)); }

// The cell's margins and a grid line around a text.
constexpr int kCellMargins = 8;

// Space around the notice's text, and the narrowest it is wrapped to.
constexpr int kNoticeMargin = 4;
constexpr int kMinNoticeWrapWidth = 80;

// A cell with only text and background; callers add alignment, text colour or cell type where they
// need them.
CUGCell TextCell(const std::string& text, COLORREF background) {
    CUGCell cell;
    cell.SetText(text.c_str());
    cell.SetBackColor(background);
    return cell;
}

// A function-local static, so SetColourChooser replaces the popup for every view and the default
// exists before any view does.
CPacketSourceView::ColourChooser& Chooser() {
    static CPacketSourceView::ColourChooser chooser = ShowColourPopup;
    return chooser;
}

// The colour of a source's condition in its row heading.
const wxColour kConditionColour(0x80, 0, 0);

// The grid of the source view: the row heading of a source's two rows is
// one cell over both, with the source's number and, below it, the word for
// its condition when it does not capture ("ended", "went down").
class CPacketSourceGrid : public CGridCtrl {
  protected:
    // Draws one label over both rows of a source: first is the even row of the pair and last is
    // its odd partner, clamped to the last row. For example, row 5 gives 4 and 5; in a grid of 5
    // rows, row 4 gives 4 and 4.
    void DrawRowLabel(wxDC& dc, int row) override {
        const int first = row - row % 2;
        const int last = std::min(first + 1, GetNumberRows() - 1);
        // With no rows, last is -1 while first is 0, so nothing is drawn.
        if (first < 0 || last < first) return;
        wxRect rect(0, GetRowTop(first), GetRowLabelSize(), GetRowBottom(last) - GetRowTop(first));
        // Static: one renderer serves every call on every grid.
        static wxGridRowHeaderRendererDefault renderer;
        renderer.DrawBorder(*this, dc, rect);
        int horizontal = 0, vertical = 0;
        GetRowLabelAlignment(&horizontal, &vertical);
        dc.SetFont(GetLabelFont());
        dc.SetTextForeground(GetLabelTextColour());
        // The odd row's label holds the condition word written by WriteNames; when it is empty,
        // the number alone is drawn over both rows with the grid's alignment.
        const wxString condition = last > first ? GetRowLabelValue(last) : wxString();
        if (condition.empty()) {
            renderer.DrawLabel(*this, dc, GetRowLabelValue(first), rect, horizontal, vertical,
                               wxHORIZONTAL);
            return;
        }
        // Otherwise the number fills the upper row and the condition word fills the lower row,
        // drawn in kConditionColour.
        wxRect upper = rect;
        upper.SetHeight(GetRowBottom(first) - rect.y);
        wxRect lower = rect;
        lower.SetTop(upper.GetBottom() + 1);
        lower.SetHeight(rect.GetBottom() - upper.GetBottom());
        renderer.DrawLabel(*this, dc, GetRowLabelValue(first), upper, horizontal, wxALIGN_CENTRE,
                           wxHORIZONTAL);
        dc.SetTextForeground(kConditionColour);
        renderer.DrawLabel(*this, dc, condition, lower, horizontal, wxALIGN_CENTRE, wxHORIZONTAL);
    }
};

}  // namespace

CGridCtrl* CPacketSourceView::MakeGrid() { return new CPacketSourceGrid(); }

// Called when the tick source goes away; both pointers are cleared so OnTickAction finds no view
// to call.
void CPacketSourceViewUpdateNotificationSink::OnSourceDestroyed(CNotificationSourceBase*) {
    view = nullptr;
    sinkView = nullptr;
}

void CPacketSourceViewUpdateNotificationSink::OnTickAction() {
    // Every tick: a source may have ended without a counter changing.
    if (CPacketSourceView* v = view.load()) v->RefreshCounters();
    // The sink view's fill levels refresh on the same ticks; the posting call is used because the
    // tick may run off the UI thread.
    if (CPacketSinkView* s = sinkView.load()) s->PostFillRefresh();
}

void CPacketSourceView::SetColourChooser(ColourChooser chooser) {
    // An empty chooser restores the colour popup, so Chooser() is never left empty.
    Chooser() = chooser ? std::move(chooser) : ColourChooser(ShowColourPopup);
}

// Order matters: sources first stop posting to this view, then the tick sink's pointers are
// cleared under the hub lock so a tick in progress cannot reach a dying view, and only then does
// the subscription end.
CPacketSourceView::~CPacketSourceView() {
    ClearSourceViews();
    {
        std::lock_guard guard(CNotificationHub::Lock());
        updateSink_.view = nullptr;
        updateSink_.sinkView = nullptr;
    }
    SetUpdateSubscription(false);
}

void CPacketSourceView::ClearSourceViews() {
    CPacketSourceDoc* doc = GetSourceDoc();
    if (!doc || !doc->GetSources()) return;
    // Sources post from the hub thread with the hub lock held: once it has
    // been taken here, none posts to this view any more.
    std::lock_guard guard(CNotificationHub::Lock());
    for (const auto& source : *doc->GetSources()) {
        // Only sources still bound to this view are detached; a binding to another view is left
        // alone.
        if (source && source->View() == this) source->SetView(nullptr);
    }
}

// Null when the view's document is not a Packet Sources document.
CPacketSourceDoc* CPacketSourceView::GetSourceDoc() const {
    return dynamic_cast<CPacketSourceDoc*>(GetDocument());
}

size_t CPacketSourceView::SourceCount() const {
    CPacketSourceDoc* doc = GetSourceDoc();
    return doc ? doc->SourceCount() : 0;
}

// The view's window is a panel with the hidden notice box on top and the grid below it, not the
// grid itself.
wxWindow* CPacketSourceView::CreateViewWindow(wxWindow* parent) {
    auto* panel = new wxPanel(parent, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(sizer);
    noticeBox_ = new wxScrolledWindow(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    noticeBox_->SetSizer(new wxBoxSizer(wxVERTICAL));
    notice_ = new wxStaticText(noticeBox_, wxID_ANY, wxEmptyString);
    notice_->SetForegroundColour(wxColour(0x80, 0, 0));
    noticeBox_->GetSizer()->Add(notice_, 0, wxALL, kNoticeMargin);
    // The notice scrolls one text line per step.
    noticeBox_->SetScrollRate(0, notice_->GetCharHeight());
    sizer->Add(noticeBox_, 0, wxEXPAND);
    // Stays hidden until LayOutNotice has text to show.
    noticeBox_->Hide();
    // The notice is wrapped again whenever the pane's width changes, before
    // the panel lays its children out.
    panel->Bind(wxEVT_SIZE, [this, panel](wxSizeEvent& event) {
        event.Skip();
        // Rewraps only when the width differs from the one last wrapped to; false skips the forced
        // layout, because the skipped event lays the panel out next.
        if (!noticeText_.empty() && panel->GetClientSize().x != noticeWidth_) {
            LayOutNotice(false);
        }
    });
    // The grid is made inside the panel; if that fails, the panel is destroyed too and the view
    // has no window.
    if (!CGridView::CreateViewWindow(panel)) {
        panel->Destroy();
        return nullptr;
    }
    CGridCtrl* grid = GetGrid();
    grid->SetNumberCols(kColumns);
    for (int col = 0; col < kColumns; ++col) grid->SetColWidth(col, kColumnWidths[col]);
    // The heading row is two default rows high plus a small margin, for the two heading lines.
    grid->SetTH_Height(2 * grid->GetDefaultRowSize() + 4);
    // The name edit takes at most 25 characters of any kind.
    grid->SetDefaultEditor(new wxGridCellTextEditor(kMaxNameLength));
    for (int col = 0; col < kColumns; ++col) {
        CUGCell heading;
        heading.SetText((Str(kHeadingIds[col][0]) + "\n" + Str(kHeadingIds[col][1])).c_str());
        // In cells_, row -1 holds the column headings and column -1 holds the row headings.
        cells_.WriteCell(col, -1, heading);
    }
    grid->SetDataSource(&cells_);
    // The label width as first set is the least width FitColumns ever gives the row heading.
    labelWidth_ = grid->GetRowLabelSize();
    // A name shortened to its column shows whole in the tooltip of its cell.
    grid->GetGridWindow()->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        event.Skip();
        ShowNameTip(event.GetPosition());
    });
    // The name column takes what room the pane's width leaves.
    grid->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // Runs only after BuildGrid, and is deferred so FitColumns sees the new client size once
        // the event has been handled.
        if (gridBuilt_) CallAfter([this] { FitColumns(); });
    });
    // F2 and Insert on a source's name come before the windows' shortcut
    // keys (F2 is a packet list's Next Bookmark), which the toolkit looks up
    // before the grid hears of the key.
    grid->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        int key = event.GetKeyCode();
        if (!event.HasAnyModifiers() && (key == WXK_F2 || key == WXK_INSERT)) {
            OnGridKeyDown(&key, false);
            // A key of 0 means OnGridKeyDown used it; the event then stops here, so no shortcut
            // sees it.
            if (key == 0) return;
        }
        event.Skip();
    });
    // Whatever became of the edit, the name cell shows the name fitted to it.
    grid->Bind(wxEVT_GRID_EDITOR_HIDDEN, [this](wxGridEvent& event) {
        event.Skip();
        CallAfter([this] {
            // Edit start wrote the whole name into the cell; this puts the shortened one back.
            WriteFittedNames();
            if (CGridCtrl* grid = GetGrid()) grid->RedrawAll();
        });
    });
    return panel;
}

void CPacketSourceView::OnUpdateHint(wxView*, int hint, void*) {
    // The sources are listed only once start-up is done.
    if (hint == viewhint::kStartupDone) {
        BuildGrid();
        if (CGridCtrl* grid = GetGrid()) grid->RedrawAll();
    } else if (hint == viewhint::kAddressNamesChanged) {
        // A rename anywhere in the application changes the names shown here.
        ShowNames();
    }
}

void CPacketSourceView::ShowNames() {
    WriteNames();
    FitColumns();
    if (CGridCtrl* grid = GetGrid()) grid->RedrawAll();
}

// The manager's status text takes precedence. With no status text and no sources, the status name
// explains the empty grid; without a capture context, an empty list gets a fixed message. An empty
// text hides the notice.
void CPacketSourceView::ShowNotice() {
    if (!notice_) return;
    CCaptureAppContext* context = GetCaptureAppContext();
    std::string text;
    if (context) {
        const CCaptureManager& manager = context->GetCaptureManager();
        text = manager.StatusText();
        if (text.empty() && SourceCount() == 0) {
            text = std::string("No packet sources: ") + CaptureManagerStatusName(manager.Status()) +
                   ".";
        }
    } else if (SourceCount() == 0) {
        text = "No packet sources: capture is not available.";
    }
    noticeText_ = wxString::FromUTF8(text);
    LayOutNotice(true);
}

// relayOut is false for size events: the panel lays itself out afterwards and the sash is left
// where it is.
void CPacketSourceView::LayOutNotice(bool relayOut) {
    if (!noticeBox_) return;
    wxWindow* panel = noticeBox_->GetParent();
    const bool shown = !noticeText_.empty();
    noticeBox_->Show(shown);
    notice_->Show(shown);
    noticeWidth_ = panel->GetClientSize().x;
    if (shown) {
        // Room for the scroll bar is kept, so the text never hides under it.
        const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, noticeBox_);
        // A scroll bar metric of -1 counts as 0. For example, a pane 300 wide with a 17-pixel bar
        // wraps at 300 - 8 - 17 = 275, and anything under 80 wraps at 80.
        const int width = std::max(noticeWidth_ - 2 * kNoticeMargin - std::max(scrollBar, 0),
                                   kMinNoticeWrapWidth);
        notice_->SetLabel(noticeText_);
        notice_->Wrap(width);
        const int textHeight = notice_->GetBestSize().y + 2 * kNoticeMargin;
        // A taller notice scrolls, because the box is at most kNoticeLines lines high.
        const int mostHeight = kNoticeLines * notice_->GetCharHeight() + 2 * kNoticeMargin;
        noticeBox_->SetMinSize(wxSize(-1, std::min(textHeight, mostHeight)));
        noticeBox_->FitInside();
        // A new notice gets its room: the upper row grows until the notice,
        // the grid's heading and a source's two rows show.
        auto* splitter = dynamic_cast<wxSplitterWindow*>(panel->GetParent());
        CGridCtrl* grid = GetGrid();
        if (relayOut && splitter && splitter->IsSplit() && grid) {
            // Room for the notice, the heading row and one source's two rows, plus a margin.
            const int needed = noticeBox_->GetMinSize().y + grid->GetColLabelSize() +
                               2 * grid->GetDefaultRowSize() + kNoticeMargin;
            // The sash only moves down; a taller upper row is kept as it is.
            if (splitter->GetSashPosition() < needed) splitter->SetSashPosition(needed);
        }
    }
    if (relayOut) panel->Layout();
}

// Writes two rows per source into cells_, binds each source to this view so its messages arrive
// here, then sizes the grid to the cells. A source without device info keeps blank rows apart from
// its number.
void CPacketSourceView::BuildGrid() {
    CGridCtrl* grid = GetGrid();
    if (!grid) return;
    CPacketSourceDoc* doc = GetSourceDoc();
    const size_t count = SourceCount();
    // With no sources, two rows still show the colour sample in the first palette colour.
    cells_.Reset(count == 0 ? 2 : static_cast<long>(2 * count));
    const std::string colourText = Str(kTextColorStringId);
    if (count == 0) {
        CUGCell sample = TextCell(colourText, kEvenBackground);
        sample.SetTextColor(kPalette[0]);
        cells_.WriteCell(kColourColumn, 0, sample);
    }
    for (size_t i = 0; i < count; ++i) {
        CPacketSource* source = doc->Source(i);
        CDeviceInfo* info = source ? source->GetDeviceInfo() : nullptr;
        const long first = static_cast<long>(2 * i);
        // Backgrounds alternate per source and colours cycle through five palette entries; for
        // example, source 7 (i = 6) gets the even background and palette entry 1.
        const COLORREF back = i % 2 ? kOddBackground : kEvenBackground;
        const COLORREF colour = kPalette[i % 5];
        cells_.WriteCell(-1, first, TextCell(std::to_string(i + 1), back));
        cells_.WriteCell(-1, first + 1, TextCell("", back));
        for (int col = 0; col < kColumns; ++col) {
            cells_.WriteCell(col, first, TextCell("", back));
            cells_.WriteCell(col, first + 1, TextCell("", back));
        }
        if (source) source->SetView(this);
        if (!info) continue;
        // The colour is kept in the device info as well as in the colour cell.
        info->textColor = colour;

        cells_.WriteCell(0, first + 1, TextCell(info->currentMacText, back));
        // Both loss counters start at 0, aligned right; RefreshCounters writes the total in the
        // first row and the count since start in the second.
        for (long row = first; row <= first + 1; ++row) {
            CUGCell lost = TextCell("0", back);
            lost.SetAlignment(kUgAlignRight | kUgAlignVCenter);
            cells_.WriteCell(1, row, lost);
        }
        cells_.WriteCell(2, first, TextCell(info->mediumName, back));
        cells_.WriteCell(2, first + 1, TextCell(info->linkSpeedText, back));
        CUGCell sample = TextCell(colourText, back);
        sample.SetTextColor(colour);
        // The ellipsis cell type gives the cell the button that OnGridEllipsis answers.
        sample.SetCellType(grid->EllipsisIndex());
        cells_.WriteCell(kColourColumn, first, sample);
        char frame[24];
        // The value is cast to long to match %ld; 24 bytes hold any 64-bit long with its sign and
        // terminator.
        std::snprintf(frame, sizeof frame, "%ld", static_cast<long>(info->largestFrame));
        cells_.WriteCell(3, first + 1, TextCell(frame, back));
        cells_.WriteCell(4, first, TextCell(info->adapterName, back));
        cells_.WriteCell(4, first + 1, TextCell(info->description, back));
    }
    // Set before WriteNames, which does nothing until the grid is built.
    gridBuilt_ = true;
    WriteNames();
    // The grid's row count follows cells_ only after every row has been written.
    grid->SetNumberRows(cells_.GetNumRows());
    FitColumns();
    ShowNotice();
}

// Widens the row heading for the condition words and sizes each column to its widest text, never
// below its default width. It then narrows the name column to the room the grid leaves, but not
// below leastName.
void CPacketSourceView::FitColumns() {
    CGridCtrl* grid = GetGrid();
    if (!grid) return;
    wxClientDC dc(grid->GetGridWindow());
    // The row heading widens for the condition words it shows below the
    // numbers.
    dc.SetFont(grid->GetLabelFont());
    int label = labelWidth_;
    for (const SourceName& shown : names_) {
        if (shown.state.empty()) continue;
        label = std::max(label, dc.GetTextExtent(wxString::FromUTF8(shown.state)).x + kCellMargins);
    }
    if (label != grid->GetRowLabelSize()) grid->SetSH_Width(label);
    int widths[kColumns] = {};
    // The name column keeps room for its heading and the addresses below the
    // names, however narrow the grid.
    int leastName = kColumnWidths[0];
    for (int col = 0; col < kColumns; ++col) {
        int widest = kColumnWidths[col];
        for (long row = -1; row < cells_.GetNumRows(); ++row) {
            std::string text;
            // Name cells are measured by the whole name, not by the shortened text in the cell.
            const bool name = IsNameCell(col, row) && static_cast<size_t>(row / 2) < names_.size();
            if (name) {
                text = names_[static_cast<size_t>(row / 2)].name;
            } else if (CUGCell cell;
                       !cells_.ReadCell(col, row, cell) || cell.GetTextCopy(text) != kUgSuccess) {
                // Cells that are empty or cannot be read do not count.
                continue;
            }
            dc.SetFont(row < 0 ? grid->GetLabelFont() : grid->GetDefaultCellFont());
            // Headings hold two lines, and each line is measured on its own.
            for (const wxString& line : wxSplit(wxString::FromUTF8(text), '\n', '\0')) {
                const int width = dc.GetTextExtent(line).x + kCellMargins;
                widest = std::max(widest, width);
                // Everything in column 0 except the names, such as the heading and the addresses,
                // sets the least width of the name column.
                if (col == 0 && !name) leastName = std::max(leastName, width);
            }
        }
        // The colour column is widened by one row height beside its sample text.
        if (col == kColourColumn) widest += grid->GetDefaultRowSize();
        widths[col] = widest;
    }
    // A name too long for the grid's width gives way to the loss counters
    // beside it; the columns after them scroll.
    const int room = grid->GetClientSize().x - grid->GetRowLabelSize();
    // Example: with room 400, counters 90, widest name 350 and least width 120, the name column
    // gets clamp(310, 120, 350) = 310. leastName never exceeds widths[0], because both start from
    // the same default and every text that raises leastName also raises the widest width.
    widths[0] = std::clamp(room - widths[1], leastName, widths[0]);
    for (int col = 0; col < kColumns; ++col) grid->SetColWidth(col, widths[col]);
    WriteFittedNames();
}

// Writes each name into the first cell of its even row, shortened in the middle when it is wider
// than the column less its margins.
void CPacketSourceView::WriteFittedNames() {
    CGridCtrl* grid = GetGrid();
    if (!grid) return;
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    const int room = grid->GetColSize(0) - kCellMargins;
    for (size_t i = 0; i < names_.size(); ++i) {
        wxString text = wxString::FromUTF8(names_[i].name);
        if (dc.GetTextExtent(text).x > room) {
            // Cut in the middle: file names that differ at their end (a
            // number, the extension) stay apart.
            text = wxControl::Ellipsize(text, dc, wxELLIPSIZE_MIDDLE, std::max(room, 0));
        }
        const long row = static_cast<long>(2 * i);
        CUGCell cell;
        // The cell is read first so its background and other attributes survive the text change.
        cells_.ReadCell(0, row, cell);
        cell.SetText(text.utf8_string().c_str());
        cells_.WriteCell(0, row, cell);
    }
}

// The whole name, followed by the condition word in parentheses when the source has one.
wxString CPacketSourceView::NameTip(size_t index) const {
    if (index >= names_.size()) return wxString();
    const SourceName& shown = names_[index];
    wxString tip = wxString::FromUTF8(shown.name);
    if (!shown.state.empty()) tip += wxString::FromUTF8(" (" + shown.state + ")");
    return tip;
}

void CPacketSourceView::ShowNameTip(const wxPoint& position) {
    CGridCtrl* grid = GetGrid();
    if (!grid) return;
    // The pointer position is turned into unscrolled grid coordinates before it is mapped to a
    // cell, so scrolling is accounted for.
    const wxPoint at = grid->CalcUnscrolledPosition(position);
    const int col = grid->XToCol(at.x);
    const long row = grid->YToRow(at.y);
    const wxString tip = IsNameCell(col, row) ? NameTip(static_cast<size_t>(row / 2)) : wxString();
    wxWindow* window = grid->GetGridWindow();
    if (tip.empty()) {
        // The tooltip is set only when its text changes, so moving within one cell does not reset
        // it.
        if (window->GetToolTip()) window->UnsetToolTip();
    } else if (window->GetToolTipText() != tip) {
        window->SetToolTip(tip);
    }
}

// Rebuilds names_ from the sources. Each name is the user's name for the MAC address, else the
// adapter name, then the description, then the adapter number. The condition word goes into the
// odd row's heading, and endedShown_ records which ended sources carry their mark.
void CPacketSourceView::WriteNames() {
    if (!gridBuilt_) return;
    CPacketSourceDoc* doc = GetSourceDoc();
    // A source without device info keeps an empty name and condition.
    names_.assign(SourceCount(), SourceName{});
    for (size_t i = 0; i < names_.size(); ++i) {
        CPacketSource* source = doc->Source(i);
        const CDeviceInfo* info = source ? source->GetDeviceInfo() : nullptr;
        if (!info) continue;
        std::string& name = names_[i].name;
        if (info->macAddressInfo) name = std::string(info->macAddressInfo->GetUserName().view());
        // Without a name of the user's the adapter's own names say which it is.
        if (name.empty()) name = info->adapterName;
        if (name.empty()) name = info->description;
        if (name.empty()) name = std::to_string(info->adapterNumber);
        // A source that went down or ended stays listed, its condition in
        // its row heading below its number, as the settings page marks it
        // beside its name.
        names_[i].state = SourceConditionName(source->Condition());
        CUGCell heading;
        cells_.ReadCell(-1, static_cast<long>(2 * i + 1), heading);
        heading.SetText(names_[i].state.c_str());
        cells_.WriteCell(-1, static_cast<long>(2 * i + 1), heading);
        // An adapter back under its name is marked again when it next ends.
        if (source->HasEnded()) {
            // endedShown_ is atomic because RefreshCounters reads it on each tick.
            endedShown_.fetch_or(info->sourceMask);
        } else {
            endedShown_.fetch_and(~info->sourceMask);
        }
    }
}

// The changed bits are taken and cleared in one exchange, so bits marked meanwhile wait for the
// next tick; bit n stands for source n.
void CPacketSourceView::RefreshCounters() {
    uint32_t mask = changedMask_.exchange(0);
    CPacketSourceDoc* doc = GetSourceDoc();
    if (!doc) return;
    bool any = false;
    // A source that ended since the names were written gets its mark.
    bool ended = false;
    for (size_t n = 0; n < SourceCount(); ++n) {
        const CPacketSource* source = doc->Source(n);
        const CDeviceInfo* info = source ? source->GetDeviceInfo() : nullptr;
        // An ended source whose bit is not yet in endedShown_ has no mark yet.
        ended = ended || (info && source->HasEnded() && !(endedShown_.load() & info->sourceMask));
    }
    // Names and layout are rewritten on the UI thread.
    if (ended) CallAfter([this] { ShowNames(); });
    if (mask == 0) return;
    // The mask shifts right each step and the loop stops once no bits remain; for example, mask
    // 0b101 updates sources 0 and 2.
    for (uint32_t n = 0; mask != 0 && n < kMaxPacketSources; ++n, mask >>= 1) {
        if (!(mask & 1)) continue;
        CPacketSource* source = doc->Source(n);
        if (!source) continue;
        const uint32_t values[2] = {source->LostTotal(), source->LostSinceStart()};
        for (int k = 0; k < 2; ++k) {
            const long row = static_cast<long>(2 * n + k);
            CUGCell cell;
            if (!cells_.ReadCell(1, row, cell)) continue;
            cell.SetText(std::to_string(values[k]).c_str());
            cells_.WriteCell(1, row, cell);
        }
        any = true;
    }
    // Painting belongs to the UI thread.
    if (any) {
        CallAfter([this] {
            if (CGridCtrl* grid = GetGrid()) grid->RedrawAll();
        });
    }
}

// The message is handled on the UI thread whatever thread posts it.
void CPacketSourceView::PostSourceMessage(uint32_t message, uint32_t sourceMask) {
    CallAfter([this, message, sourceMask] { OnSourceMessage(message, sourceMask); });
}

// Only marks the sources; the next tick's RefreshCounters writes their counters.
void CPacketSourceView::MarkSourcesChanged(uint32_t sourceMask) {
    changedMask_.fetch_or(sourceMask);
}

void CPacketSourceView::OnSourceMessage(uint32_t message, uint32_t sourceMask) {
    if (message == kMsgSourceReceptionStarted) {
        changedMask_.fetch_or(sourceMask);
        // The first source to start subscribes to ticks; the sink view is taken as the document's
        // last view, the order in which the frame creates the views.
        if (activeSources_++ == 0) {
            CPacketSinkView* sinkView = nullptr;
            if (wxDocument* doc = GetDocument(); doc && !doc->GetViews().empty()) {
                sinkView = dynamic_cast<CPacketSinkView*>(doc->GetViews().GetLast()->GetData());
            }
            {
                std::lock_guard guard(CNotificationHub::Lock());
                updateSink_.view = this;
                updateSink_.sinkView = sinkView;
            }
            SetUpdateSubscription(true);
        }
    } else if (message == kMsgSourceConditionChanged) {
        ShowNames();
        TellConditions(sourceMask);
    } else if (message == kMsgSourceReceptionStopped) {
        ShowNames();
        // A stop with no start to match it is ignored, so the count never wraps below zero.
        if (activeSources_ == 0) return;
        if (--activeSources_ == 0) {
            {
                std::lock_guard guard(CNotificationHub::Lock());
                updateSink_.view = nullptr;
                updateSink_.sinkView = nullptr;
            }
            SetUpdateSubscription(false);
        }
    }
}

void CPacketSourceView::TellConditions(uint32_t sourceMask) {
    CPacketSourceDoc* doc = GetSourceDoc();
    if (!doc) return;
    bool lost = false;
    // Only sources in the mask whose condition differs from the one last told are handled, so each
    // change is told once.
    for (size_t n = 0; n < std::min(SourceCount(), conditionsTold_.size()); ++n) {
        const CPacketSource* source = doc->Source(n);
        const CDeviceInfo* info = source ? source->GetDeviceInfo() : nullptr;
        if (!info || !(sourceMask & info->sourceMask)) continue;
        const SourceCondition condition = source->Condition();
        if (condition == conditionsTold_[n]) continue;
        conditionsTold_[n] = condition;
        // An ended source gets no condition notice, but it still counts toward the single
        // lost-source message.
        if (condition != SourceCondition::kEnded) {
            TellSourceCondition(*source, condition, notices_[n]);
        }
        lost = lost || source->WasLost();
    }
    if (lost) TellSourceLost();
}

// The flag is recorded even without a tick source, so a repeated call with the same value does
// nothing.
void CPacketSourceView::SetUpdateSubscription(bool on) {
    if (updateSubscribed_ == on) return;
    CCaptureAppContext* context = GetCaptureAppContext();
    CTickNotificationSource* ticks =
        context ? context->GetTickSource(CCaptureAppContext::kFixedTickSource) : nullptr;
    updateSubscribed_ = on;
    if (!ticks) return;
    ticks->SetSubscription(&updateSink_, on);
}

// Name cells are the even rows of column 0 that belong to a source.
bool CPacketSourceView::IsNameCell(int col, long row) const {
    return col == 0 && row >= 0 && row % 2 == 0 && static_cast<size_t>(row / 2) < SourceCount();
}

CSourceConditionNotice* CPacketSourceView::ConditionNotice(size_t index) const {
    // A notice that is being deleted counts as none.
    CSourceConditionNotice* notice = index < notices_.size() ? notices_[index].get() : nullptr;
    return notice && !notice->IsBeingDeleted() ? notice : nullptr;
}

// Only a source whose address entry is a CAddrInfo can be renamed, because the name is kept with
// that entry.
bool CPacketSourceView::CanRenameSource(long row) const {
    if (!IsNameCell(0, row)) return false;
    const CPacketSource* source = GetSourceDoc()->Source(static_cast<size_t>(row / 2));
    const CDeviceInfo* info = source ? source->GetDeviceInfo() : nullptr;
    return info && dynamic_cast<CAddrInfo*>(info->macAddressInfo);
}

void CPacketSourceView::TellNotRenamable(long row) {
    const size_t index = static_cast<size_t>(row / 2);
    const wxString name = index < names_.size() ? wxString::FromUTF8(names_[index].name) : "";
    const std::string text = "The name of packet source " + std::to_string(index + 1) + " (" +
                             name.utf8_string() +
                             ") cannot be changed here: a name is kept with an adapter's MAC "
                             "address, and this source has none.";
    DocMessageBox(text, wxOK | wxICON_INFORMATION, GetGrid());
}

// Returns 1 to allow the edit and 0 to refuse it.
int CPacketSourceView::OnGridEditStart(int col, long row, wxWindow**) {
    // A name that could not be kept is not offered for editing.
    if (!CanRenameSource(row) || col != 0) return 0;
    // The edit starts from the whole name, not the shortened one shown, as
    // much of it as the edit takes.
    const size_t index = static_cast<size_t>(row / 2);
    if (index < names_.size()) {
        CUGCell cell;
        cells_.ReadCell(col, row, cell);
        const wxString name = wxString::FromUTF8(names_[index].name).Left(kMaxNameLength);
        cell.SetText(name.utf8_string().c_str());
        cells_.WriteCell(col, row, cell);
    }
    return 1;
}

int CPacketSourceView::OnGridEditFinish(int col, long row, wxWindow*, const char* text,
                                        bool cancelled) {
    if (cancelled || !IsNameCell(col, row)) return 0;
    return RenameSource(row, text) ? 1 : 0;
}

bool CPacketSourceView::RenameSource(long row, const char* text) {
    if (!IsNameCell(0, row) || !text) return false;
    CPacketSource* source = GetSourceDoc()->Source(static_cast<size_t>(row / 2));
    CDeviceInfo* info = source ? source->GetDeviceInfo() : nullptr;
    auto* address = info ? dynamic_cast<CAddrInfo*>(info->macAddressInfo) : nullptr;
    if (!address) return false;
    std::string name(text);
    if (name.size() > static_cast<size_t>(kMaxNameLength)) name.resize(kMaxNameLength);
    address->SetUserName(name);
    // The edited name is the user's: it is kept with the address database.
    address->SetPersistent(true);
    if (CCaptureAppContext* context = GetCaptureAppContext()) {
        // Every document's views hear of the new name, this view included, which then rewrites its
        // names; without a context, only this document's views are told.
        context->UpdateAllDocumentViews(nullptr, viewhint::kAddressNamesChanged, nullptr);
    } else {
        UpdateAllViewsWithHint(GetDocument(), nullptr, viewhint::kAddressNamesChanged, nullptr);
    }
    return true;
}

bool CPacketSourceView::SetSourceColour(long row, COLORREF colour) {
    // Colour cells are the even rows that belong to a source.
    if (row < 0 || row % 2 != 0 || static_cast<size_t>(row / 2) >= SourceCount()) return false;
    CUGCell cell;
    if (!cells_.ReadCell(kColourColumn, row, cell)) return false;
    cell.SetTextColor(colour);
    cells_.WriteCell(kColourColumn, row, cell);
    CPacketSource* source = GetSourceDoc()->Source(static_cast<size_t>(row / 2));
    // The device info keeps the colour as well.
    if (CDeviceInfo* info = source ? source->GetDeviceInfo() : nullptr) info->textColor = colour;
    if (CGridCtrl* grid = GetGrid()) grid->RedrawAll();
    return true;
}

void CPacketSourceView::OnGridEllipsis(int col, long row) {
    if (col != kColourColumn || row % 2 != 0 || static_cast<size_t>(row / 2) >= SourceCount()) {
        return;
    }
    CUGCell cell;
    if (!cells_.ReadCell(col, row, cell)) return;
    wxRect rect;
    if (!GetCellScreenRect(col, row, rect)) return;
    // A weak reference, because the popup may answer after the grid is gone; the chosen colour is
    // then dropped.
    wxWeakRef<CGridCtrl> grid(GetGrid());
    // The automatic choice is the palette colour BuildGrid gave the source.
    const COLORREF automatic = kPalette[(row / 2) % 5];
    Chooser()(GetGrid(), rect, cell.GetTextColor(), automatic, [this, grid, row](COLORREF colour) {
        if (grid) SetSourceColour(row, colour);
    });
}

void ShowPacketSourcesHelp() {
    if (omHelpService* help = GetAppHelpService())
        help->ShowContext(CPacketSourceView::kHelpContext);
}

void CPacketSourceView::OnGridKeyDown(int* key, bool) {
    // Setting the key to 0 marks F1 as used.
    if (*key == WXK_F1) {
        ShowPacketSourcesHelp();
        *key = 0;
        return;
    }
    if (*key != WXK_F2 && *key != WXK_INSERT) return;
    CGridCtrl* grid = GetGrid();
    // Keys belong to the editor while an edit is open.
    if (!grid || grid->IsCellEditControlShown()) return;
    const long row = grid->GetGridCursorRow();
    if (!IsNameCell(grid->GetGridCursorCol(), row)) return;
    *key = 0;
    if (CanRenameSource(row)) {
        grid->StartEdit();
    } else {
        TellNotRenamable(row);
    }
}

// A double click on a name starts the same rename as F2, or explains why the name cannot be
// changed.
void CPacketSourceView::OnGridDClicked(int col, long row, const wxRect&, const wxPoint&, bool) {
    CGridCtrl* grid = GetGrid();
    if (!grid || !IsNameCell(col, row) || grid->IsCellEditControlShown()) return;
    if (CanRenameSource(row)) {
        grid->StartEdit();
    } else {
        TellNotRenamable(row);
    }
}
