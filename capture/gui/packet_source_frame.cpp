/*
 * Builds the Packet Sources frame: a splitter whose upper pane holds the source view and whose
 * lower pane holds the sink view, both views of the frame's document. The upper pane's height is
 * read from the settings key when the client is created. The destructor writes it back only while
 * the splitter exists and is split and the key tests true. The default dock size is measured from
 * the system GUI font, so it follows the user's font settings.
 */
#include "capture/gui/packet_source_frame.h"

#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "capture/gui/packet_sink_view.h"
#include "capture/gui/packet_source_view.h"
#include "capture/packet_source_base.h"
#include "foundation/ui/gui/always_visible_splitter_wnd.h"
#include "foundation/values/registry_key.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketSourceFrame, omMDIComboDocChildFrame);

namespace {

// A function-local static, so one key is shared by every frame and exists before any frame is
// made; the height is read and written only while it tests true.
platform::RegKey& SettingsKey() {
    static platform::RegKey key;
    return key;
}

}  // namespace

void CPacketSourceFrame::SetSettingsKey(const platform::RegKey& key) { SettingsKey() = key; }

const platform::RegKey& CPacketSourceFrame::GetSettingsKey() { return SettingsKey(); }

CPacketSourceFrame::~CPacketSourceFrame() {
    if (!splitter_ || !splitter_->IsSplit() || !SettingsKey()) return;
    CRegistryKey key(SettingsKey(), false);
    key.WriteInt(kHeightValue, splitter_->GetRowHeight(0));
}

wxSize CPacketSourceFrame::DefaultDockSize() {
    // Margins of a grid cell, and room for the grid's and the bar's borders.
    constexpr int kCellMargins = 8;
    constexpr int kBorders = 16;
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // The row heading is sized for the condition word of a source that went down, which is drawn
    // below the source's number.
    const int heading = dc.GetTextExtent(SourceConditionName(SourceCondition::kDown)).x;
    const int name = kOrdinaryNameChars * dc.GetCharWidth();
    // Heading, name and counter columns, plus the vertical scroll bar and borders, make up the
    // width; the height is the default upper row plus the lower row.
    const int width = heading + name + 2 * kCellMargins + CPacketSourceView::kColumnWidths[1] +
                      wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) + kBorders;
    return wxSize(width, kDefaultUpperHeight + kLowerHeight);
}

CPacketSourceView* CPacketSourceFrame::GetSourceView() const {
    // Views are found by the order OnCreateClient added them: the source view first, the sink view
    // second; a view of another class gives null.
    return GetViews().empty() ? nullptr : dynamic_cast<CPacketSourceView*>(GetViews().front());
}

CPacketSinkView* CPacketSourceFrame::GetSinkView() const {
    return GetViews().size() < 2 ? nullptr : dynamic_cast<CPacketSinkView*>(GetViews()[1]);
}

bool CPacketSourceFrame::OnCreateClient(const omCreateContext& context) {
    int upper = kDefaultUpperHeight;
    if (SettingsKey()) {
        CRegistryKey key(SettingsKey(), false);
        int stored = 0;
        // A missing or non-positive stored height keeps the default upper height.
        if (key.ReadInt(kHeightValue, stored) && stored > 0) upper = stored;
    }

    splitter_ = new omAlwaysVisibleSplitterWnd(this, wxID_ANY, wxDefaultPosition,
                                               wxSize(kPaneWidth, upper + kLowerHeight));
    GetSizer()->Add(splitter_, 1, wxEXPAND);

    omCreateContext sourceContext = context;
    // A view class given in the context wins for the upper pane; the source view is used only when
    // none is given.
    if (!sourceContext.newViewClass) sourceContext.newViewClass = wxCLASSINFO(CPacketSourceView);
    omWindowView* sources = CreateViewFromContext(sourceContext, splitter_, this);
    if (!sources) return false;
    AddView(sources);
    // The sink view is made for the same document as the upper pane, so both views hear that
    // document's updates.
    omCreateContext sinkContext{wxCLASSINFO(CPacketSinkView), context.currentDoc};
    omWindowView* sinks = CreateViewFromContext(sinkContext, splitter_, this);
    if (!sinks) return false;
    AddView(sinks);

    // A nonzero minimum pane size keeps a drag of the sash from unsplitting the window, which the
    // destructor's height store needs.
    splitter_->SetMinimumPaneSize(1);
    splitter_->SplitHorizontally(sources->GetViewWindow(), sinks->GetViewWindow(), upper);
    Layout();
    return true;
}
