#include "stats/gui/stat_grid.h"

#include <wx/cshelp.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/thread.h>

#include <algorithm>
#include <string>
#include <utility>

#include "addressdb/address_info.h"
#include "foundation/ui/gui/address_text_width.h"
#include "foundation/ui/gui/grid_font_cache_wx.h"
#include "foundation/ui/gui/side_heading_sizer.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/help_context.h"
#include "foundation/values/registry_key.h"
#include "platform/fonts/installed_fonts.h"

namespace {

constexpr const char* kFontFaceValue = "SFont";
constexpr const char* kFontSizeValue = "SFSize";
constexpr const char* kSystemFontValue = "SSysFont";
constexpr const char* kDefaultFontFace = "Small Fonts";
constexpr int kDefaultFontPoints = 7;
// Long texts widen the side heading or a column up to two thirds of the
// grid's width; the user may widen either further.
constexpr int kFittedShareOf3 = 2;
// Rows measured from the first one shown.
constexpr long kMeasuredRows = 500;
// Room beside a text: a label's or a cell's margins and the lines.
constexpr int kTextRoom = 16;

}  // namespace

CStatGrid::CStatGrid() = default;

CStatGrid::~CStatGrid() {
    if (source_) source_->SetGrid(nullptr);
}

bool CStatGrid::Create(wxWindow* parent, wxWindowID id) {
    if (!CreateGrid(parent, id)) return false;
    EnableEditing(false);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, [this](wxGridEvent& event) {
        // Only headings of columns sort; the corner and row labels do nothing.
        if (event.GetRow() < 0 && event.GetCol() >= 0) {
            OnHeadingClicked(event.GetCol());
        } else {
            event.Skip();
        }
    });
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { ShowHelp(); });
    // Grid events carry the point in the grid's own client coordinates,
    // headings included.
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this](wxGridEvent& event) {
        OnCellRightClicked(event.GetCol(), event.GetRow(), ClientToScreen(event.GetPosition()));
    });
    Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, [this](wxGridEvent& event) {
        if (event.GetCol() < 0 && event.GetRow() >= 0) {
            OnRowLabelRightClicked(event.GetRow(), event.GetPosition().x,
                                   ClientToScreen(event.GetPosition()));
        }
    });
    sideSizer_ = std::make_unique<SideHeadingSizer>(*this, kSideHeadingWidth / 2,
                                                    [this](int width) { userSideWidth_ = width; });
    // Rows scrolled into view and a wider window may widen the texts' room.
    const auto fitLater = [this](wxEvent& event) {
        event.Skip();
        CallAfter([this] { FitToTexts(); });
    };
    Bind(wxEVT_SIZE, [fitLater](wxSizeEvent& event) { fitLater(event); });
    for (const wxEventTypeTag<wxScrollWinEvent>& type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
          wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
          wxEVT_SCROLLWIN_THUMBRELEASE}) {
        Bind(type, [fitLater](wxScrollWinEvent& event) { fitLater(event); });
    }
    GetGridWindow()->Bind(wxEVT_MOUSEWHEEL, [fitLater](wxMouseEvent& event) { fitLater(event); });
    return true;
}

void CStatGrid::OnSetup() {
    sortArrowIndex_ = AddCellType(&sortArrow_);
    // The five display types index the same five slots for both widths: text,
    // small bar, small percent bar, bar, percent bar (the bar types twice).
    const int u32 = AddCellType(&uval32_);
    const int b32 = AddCellType(&bar32_);
    const int p32 = AddCellType(&percent32_);
    types32_ = {u32, b32, p32, b32, p32};
    const int u64 = AddCellType(&uval64_);
    const int b64 = AddCellType(&bar64_);
    const int p64 = AddCellType(&percent64_);
    types64_ = {u64, b64, p64, b64, p64};
    setUp_ = true;
    ApplyStatisticsFont();
    HandToSource();
}

void CStatGrid::HandToSource() {
    if (!source_ || !setUp_) return;
    source_->SetGridCellTypes32(types32_);
    source_->SetGridCellTypes64(types64_);
    source_->SetSortArrowCellType(sortArrowIndex_);
}

void CStatGrid::AttachSource(CStatDataSrc* source) {
    if (source_ == source) return;
    if (source_) source_->SetGrid(nullptr);
    source_ = source;
    labelled_.source = source;
    labelWidth_ = 0;
    fittedColumns_.clear();
    addressColumns_ = false;
    SetDataSource(source ? &labelled_ : nullptr);
    if (source_) {
        HandToSource();
        source_->SetGrid(this);
    }
    FitToTexts();
}

long CStatGrid::LabelledSource::GetNumRows() { return source ? source->GetNumRows() : 0; }

int CStatGrid::LabelledSource::GetCell(int col, long row, CUGCell* cell) {
    if (!source || !cell) return kUgNa;
    if (col != -1 || row < 0) return source->GetCell(col, row, cell);
    const std::string label = source->GetRowLabel(row);
    if (label.empty()) return kUgNa;
    cell->SetText(label.c_str());
    return kUgSuccess;
}

void CStatGrid::SetNumberRows(long rows) {
    if (!wxThread::IsMain()) {
        PostNumberRows(rows);
        // The texts of the rows that came are measured on the UI thread, once
        // the count is applied.
        if (tickedRows_.exchange(rows) != rows && !fitPosted_.exchange(true)) {
            CallAfter([this] {
                fitPosted_.store(false);
                FitToTexts();
            });
        }
        return;
    }
    tickedRows_.store(rows);
    CUGCtrl::SetNumberRows(rows);
    FitToTexts();
    RedrawAll();
}

void CStatGrid::SetFittedColumns(std::vector<int> columns, bool addressColumns) {
    fittedColumns_ = std::move(columns);
    addressColumns_ = addressColumns;
    FitToTexts();
}

void CStatGrid::OnColSized(int col, int* width) {
    std::erase(fittedColumns_, col);
    omBaseGrid::OnColSized(col, width);
}

int CStatGrid::SortedHeadingWidth(const std::string& name) {
    wxClientDC dc(GetGridColLabelWindow());
    dc.SetFont(GetLabelFont());
    return CUGSortArrowType::HeadingWidth(dc.GetTextExtent(wxString::FromUTF8(name)).x,
                                          GetColLabelSize());
}

int CStatGrid::WidestText(int col, const wxFont& font) {
    int x = 0, top = 0;
    CalcUnscrolledPosition(0, 0, &x, &top);
    const long first = std::max(0, YToRow(top));
    const long end = std::min<long>(GetNumberRows(), first + kMeasuredRows);
    wxClientDC dc(GetGridWindow());
    dc.SetFont(font.IsOk() ? font : GetFont());
    int widest = 0;
    for (long row = first; row < end; ++row) {
        std::string text;
        if (col < 0) {
            text = source_->GetRowLabel(row);
        } else if (CUGCell cell; source_->GetCell(col, row, &cell) == kUgSuccess) {
            cell.GetValueText(text);
        }
        if (!text.empty()) widest = std::max(widest, dc.GetTextExtent(wxString::FromUTF8(text)).x);
    }
    return widest == 0 ? 0 : widest + kTextRoom;
}

void CStatGrid::FitToTexts() {
    if (!source_ || !GetGridWindow() || GetRowLabelSize() <= 0) return;
    const int width = GetClientSize().x;
    const int share = width * kFittedShareOf3 / 3;
    int columns = 0;
    for (int col = 0; col < GetNumberCols(); ++col) columns += GetColWidth(col);
    // Fitted columns widen only into the room the other columns and the side
    // heading's narrowest width leave, so that the counts stay in sight. The
    // labels' pair of addresses keeps its room unless the addresses have
    // columns of their own.
    const int sideKept = addressColumns_ ? kSideHeadingWidth / 2 : sideMinimum_;
    for (int col : fittedColumns_) {
        if (col < 0 || col >= GetNumberCols()) continue;
        const int before = GetColWidth(col);
        const int room = width - (columns - before) - sideKept;
        const int wanted = std::min({WidestText(col, GetDefaultCellFont()), share, room});
        if (wanted <= before) continue;
        SetColWidth(col, wanted);
        columns += GetColWidth(col) - before;
    }
    // Labels widen the side heading only into the room the columns leave;
    // where they leave less than its narrowest width it narrows too, down to
    // the width a drag may give it, rather than push the columns out of
    // sight. A pair's addresses are in columns of their own too, and a label
    // cut shows whole in the pointer's tip.
    labelWidth_ = std::max(labelWidth_, WidestText(-1, GetLabelFont()));
    const int room = width - columns;
    const int narrowest = std::clamp(room, kSideHeadingWidth / 2, sideKept);
    const int side = std::max({narrowest, std::min({labelWidth_, share, room}), userSideWidth_});
    if (side != GetRowLabelSize()) SetRowLabelSize(side);
}

const char* CStatGrid::GetGridName() { return source_ ? source_->GetName() : nullptr; }

int CStatGrid::GetColumnKey(int col) { return source_ ? source_->GetColumnId(col) : -1; }

void CStatGrid::OnHeadingClicked(int col) {
    if (!source_) return;
    source_->ToggleSort(col);
    source_->Refresh();
    RedrawAll();
}

void CStatGrid::OnCellRightClicked(int col, long row, const wxPoint& screen) {
    if (source_) source_->OnCellMenu(col, row, AddrScreenPoint{screen.x, screen.y});
}

void CStatGrid::OnRowLabelRightClicked(long row, int x, const wxPoint& screen) {
    if (!source_) return;
    const std::vector<CStatDataSrc::LabelAddress> addresses = source_->RowLabelAddresses(row);
    if (addresses.empty()) return;
    const CStatDataSrc::LabelAddress* chosen = &addresses.front();
    if (addresses.size() > 1) {
        // Where the second name begins as the label is drawn; a label cut in
        // its middle shows the first name left of the middle.
        wxClientDC dc(GetGridRowLabelWindow());
        dc.SetFont(GetLabelFont());
        constexpr int kMargin = 2;
        const int width = GetRowLabelSize();
        const wxString label = GetRowLabelValue(static_cast<int>(row));
        const wxString shown =
            CUGCellType::FittedText(dc, label, width - 2 * kMargin, kUgTextEllipsisMiddle);
        int boundary = width / 2;
        if (shown == label) {
            int horizontal = 0, vertical = 0;
            GetRowLabelAlignment(&horizontal, &vertical);
            const int textWidth = dc.GetTextExtent(label).x;
            int start = kMargin;
            if (horizontal == wxALIGN_CENTRE) start = (width - textWidth) / 2;
            if (horizontal == wxALIGN_RIGHT) start = width - kMargin - textWidth;
            const std::string text = label.utf8_string();
            const std::string lead = text.substr(0, std::min(addresses[1].offset, text.size()));
            boundary = start + dc.GetTextExtent(wxString::FromUTF8(lead)).x;
        }
        if (x >= boundary) chosen = &addresses[1];
    }
    chosen->info->ShowContextMenu(AddrScreenPoint{screen.x, screen.y});
}

void CStatGrid::OnKeyDown(int* key, bool) {
    if (*key != WXK_F1) return;
    ShowHelp();
    *key = 0;
}

void CStatGrid::ShowHelp() {
    if (omHelpService* help = GetAppHelpService()) help->ShowContext(kHelpContext);
}

void CStatGrid::ApplyStatisticsFont() {
    ApplyFontCache(StatisticsFont());
    sideMinimum_ = std::max(kSideHeadingWidth, AddressPairWidth(*this, GetLabelFont()));
    labelWidth_ = 0;
    SetSH_Width(sideMinimum_);
    FitToTexts();
}

void CStatGrid::DrawRowLabel(wxDC& dc, int row) {
    if (GetRowHeight(row) <= 0 || GetRowLabelSize() <= 0) return;
    wxRect rect(0, GetRowTop(row), GetRowLabelSize(), GetRowHeight(row));
    static const wxGridRowHeaderRendererDefault renderer;
    renderer.DrawBorder(*this, dc, rect);  // leaves the inner rectangle in rect
    dc.SetFont(GetLabelFont());
    dc.SetTextForeground(GetLabelTextColour());
    constexpr int kMargin = 2;
    const wxString label = CUGCellType::FittedText(dc, GetRowLabelValue(row),
                                                   rect.width - 2 * kMargin, kUgTextEllipsisMiddle);
    int horizontal = 0, vertical = 0;
    GetRowLabelAlignment(&horizontal, &vertical);
    renderer.DrawLabel(*this, dc, label, rect, horizontal, vertical, wxHORIZONTAL);
}

CGridFontCache& CStatGrid::StatisticsFont() {
    static CGridFontCache fonts;
    return fonts;
}

bool CStatGrid::SetStatisticsFont(const std::string& face, int points, bool systemFont) {
    return StatisticsFont().SetFont(face, points, systemFont);
}

void CStatGrid::LoadFontSettings(const platform::RegKey& settingsKey) {
    std::string face = kDefaultFontFace;
    int points = kDefaultFontPoints;
    int system = 0;
    if (settingsKey) {
        CRegistryKey key(settingsKey, false);
        std::string stored;
        if (key.ReadString(kFontFaceValue, stored) && !stored.empty()) face = stored;
        key.ReadInt(kFontSizeValue, points);
        key.ReadInt(kSystemFontValue, system);
    }
    // A face this system lacks is drawn with its sans at a readable size.
    const platform::FontChoice font =
        platform::InstalledFont(face, points, platform::FontKind::kSans);
    SetStatisticsFont(font.face, font.points, system != 0);
}
