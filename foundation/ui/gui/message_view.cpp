#include "foundation/ui/gui/message_view.h"

#include <wx/dcclient.h>
#include <wx/mdi.h>

#include <algorithm>
#include <optional>
#include <string>

#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/frame_icon.h"
#include "resources/resource_ids.h"
#include "resources/view_hints.h"

wxIMPLEMENT_DYNAMIC_CLASS(CMessageView, CGridView);

namespace {

constexpr int kMessageColumnWidth = 150;
// The widest a message's text makes a column that has columns after it:
// wide enough for most messages, narrow enough to leave the later columns
// (the time) in sight on a small screen.
constexpr int kMaxFittedColumnWidth = 420;

}  // namespace

int CMessageView::GetIconId() const { return res::kIconMainFrame; }

wxWindow* CMessageView::CreateViewWindow(wxWindow* parent) {
    wxWindow* window = CGridView::CreateViewWindow(parent);
    if (window) {
        GetGrid()->SetDataSource(&messages_);
        SetFrameIcon(GetFrame(), GetIconId());
    }
    return window;
}

void CMessageView::OnUpdateHint(wxView* sender, int hint, void* object) {
    CGridCtrl* grid = GetGrid();
    if (!grid) return;
    if (hint == 0) {
        if (!GetDocument()) return;
        std::vector<std::string> headings(static_cast<size_t>(columns_));
        for (int col = 0; col < columns_; ++col) GetColumnHeading(col, headings[col]);
        messages_.Reset(std::move(headings));
        grid->SetNumberCols(columns_);
        grid->SetNumberRows(0);
        grid->SetSH_Width(0);
        for (int col = 0; col < columns_; ++col) grid->SetColWidth(col, kMessageColumnWidth);
        OnInitMessages(GetDocument());
    } else if (hint == viewhint::kDisplayMessage && object) {
        // A message may name a file or folder: the bytes of its name that
        // are no UTF-8 show as octal escapes.
        CDisplayMessage message = *static_cast<const CDisplayMessage*>(object);
        for (std::optional<std::string>* text : {&message.text0, &message.text1}) {
            if (*text) *text = ShownText(**text).utf8_string();
        }
        if (messages_.Apply(message)) {
            grid->SetNumberRows(messages_.GetNumRows());
        }
        WidenColumnsFor(message);
        grid->RedrawAll();
    }
}

void CMessageView::WidenColumnsFor(const CDisplayMessage& message) {
    // A message's texts (a time as the user's locale writes it, a reason)
    // show whole: its columns grow, and never shrink under the user. A column
    // with columns after it grows only so far; a longer text ends in an
    // ellipsis and shows whole in its tooltip.
    constexpr int kCellMargins = 8;
    CGridCtrl* grid = GetGrid();
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    const std::optional<std::string>* texts[] = {&message.text0, &message.text1};
    for (int col = 0; col < std::min(columns_, 2); ++col) {
        if (!*texts[col]) continue;
        int needed = dc.GetTextExtent(wxString::FromUTF8(**texts[col])).x + kCellMargins;
        if (col < columns_ - 1) needed = std::min(needed, grid->FromDIP(kMaxFittedColumnWidth));
        if (needed > grid->GetColWidth(col)) grid->SetColWidth(col, needed);
    }
}
