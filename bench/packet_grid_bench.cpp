// The packet grid of a packet list of one million frames: a packet-list file
// of the shared captures' Ethernet frames repeated (written by vexa-dump
// --save into tmpfs, deleted at the end), opened as the program opens one
// (the document reads it into its sink, plain records stay in the mapping;
// the file list view loads one row per record), shown in a grid of
// 1000 x 600 pixels with the default columns.
//
// - BM_PaintPageWindow: scroll to a row (first, middle, last, a random one)
//   and paint the grid's windows on the display (Refresh, then Update, which
//   paints at once). cells = cells the data source was asked for.
// - BM_PaintPageMemoryDC: the same page drawn through the grid's drawing
//   path (headings, cells, lines) into a memory bitmap.
// - BM_DrawPage: one page drawn into a memory bitmap again and again.
// - BM_PageCells: the data source's side alone: every cell of a page.
// - BM_OpenFile: reading the file into a document and loading the view's
//   rows (read_s, rows_s).
// - BM_ScrollEndToEnd: every page from the first row to the last scrolled to
//   and all its cells asked through the grid (worst_ms, median_ms per page);
//   every 25th page also drawn into a memory bitmap (paint_worst_ms,
//   paint_median_ms).
//
// Run under xvfb-run -a.
#include <benchmark/benchmark.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <chrono>
#include <random>

#include "bench/packet_list_gui_bench.h"
#include "foundation/ui/ug_cell.h"
#include "foundation/ui/ug_data_source.h"

namespace {

constexpr size_t kFrames = 1000000;
const wxSize kGridSize(1000, 600);

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Hands the grid's questions to the list's data source and counts the cells.
class CountingDataSource : public CUGDataSource {
  public:
    explicit CountingDataSource(CUGDataSource& source) : source_(source) {}
    long GetNumRows() override { return source_.GetNumRows(); }
    int GetCell(int col, long row, CUGCell* cell) override {
        ++cells;
        return source_.GetCell(col, row, cell);
    }
    int SetCell(int col, long row, CUGCell* cell) override {
        return source_.SetCell(col, row, cell);
    }
    uint64_t cells = 0;

  private:
    CUGDataSource& source_;
};

// The saved list, its grid asking a counting data source.
struct MillionFrameList : bench::SavedPacketListWindow {
    std::unique_ptr<CountingDataSource> counting;
};

MillionFrameList* g_list = nullptr;

MillionFrameList& TheList() {
    if (g_list) return *g_list;
    g_list = new MillionFrameList();
    MillionFrameList& list = *g_list;
    if (!list.Open("vexa_grid_bench", kFrames, kGridSize)) return list;
    CPacketGrid* grid = list.window.Grid();
    if (grid->GetNumberCols() != 6 || grid->GetNumberRows() < static_cast<int>(kFrames)) {
        list.problem = "the list shows " + std::to_string(grid->GetNumberRows()) + " rows of " +
                       std::to_string(grid->GetNumberCols()) + " columns";
        return list;
    }
    grid->SetAutoScroll(false);
    list.counting = std::make_unique<CountingDataSource>(list.window.Source());
    grid->SetDataSource(list.counting.get());
    bench::PumpEvents();
    return list;
}

void CloseList() {
    if (!g_list) return;
    g_list->Close();
    delete g_list;
    g_list = nullptr;
}

// The rows a page starts at for each kind of jump.
enum Where { kFirst, kMiddle, kLast, kRandom };

long TargetRow(int where, long rows, std::mt19937& random) {
    switch (where) {
        case kFirst:
            return 0;
        case kMiddle:
            return rows / 2;
        case kLast:
            return rows - 1;
        default:
            return std::uniform_int_distribution<long>(0, rows - 1)(random);
    }
}

const char* WhereName(int where) {
    static const char* const names[] = {"first", "middle", "last", "random"};
    return names[where];
}

// Scrolls a row into view (the current row stays: moving it would also ask
// for the row's detail decode, which the detail benchmark times).
void JumpTo(CPacketGrid& grid, long row) { grid.MakeCellVisible(static_cast<int>(row), 0); }

// The cells of the page shown now: rows, and every column with the side
// heading (-1).
struct Page {
    int top = 0;
    int bottom = 0;
};

Page VisiblePage(CPacketGrid& grid) {
    int x = 0, y = 0;
    grid.CalcUnscrolledPosition(0, 0, &x, &y);
    const int height = grid.GetGridWindow()->GetClientSize().y;
    Page page;
    page.top = std::max(grid.YToRow(y), 0);
    page.bottom = grid.YToRow(y + height - 1);
    if (page.bottom < 0) page.bottom = grid.GetNumberRows() - 1;
    return page;
}

void DrawPage(CPacketGrid& grid, wxMemoryDC& dc, const Page& page) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    grid.Render(dc, wxPoint(0, 0), wxDefaultSize, wxGridCellCoords(page.top, 0),
                wxGridCellCoords(page.bottom, grid.GetNumberCols() - 1));
}

// Scroll somewhere else first (untimed), so that every timed jump moves.
void MoveAway(CPacketGrid& grid, long target, long rows, std::mt19937& random) {
    long away = target;
    while (std::labs(away - target) < 1000) {
        away = std::uniform_int_distribution<long>(0, rows - 1)(random);
    }
    JumpTo(grid, away);
    grid.Refresh();
    grid.Update();
    bench::PumpEvents();
}

// Moves away, then to the target row of the case and paints there with
// `paint`; the time of the jump and the paint, and the cells asked.
template <typename Paint>
void ScrollAndPaint(benchmark::State& state, unsigned seed, Paint paint) {
    MillionFrameList& list = TheList();
    if (!list.problem.empty()) return state.SkipWithError(list.problem.c_str());
    CPacketGrid& grid = *list.window.Grid();
    const long rows = grid.GetNumberRows();
    std::mt19937 random(seed);
    uint64_t cells = 0;
    for (auto _ : state) {
        const long target = TargetRow(static_cast<int>(state.range(0)), rows, random);
        MoveAway(grid, target, rows, random);
        const uint64_t before = list.counting->cells;
        const auto start = Clock::now();
        JumpTo(grid, target);
        paint(grid);
        state.SetIterationTime(Since(start));
        cells += list.counting->cells - before;
    }
    state.SetLabel(WhereName(static_cast<int>(state.range(0))));
    state.counters["cells"] = static_cast<double>(cells) / state.iterations();
}

void BM_PaintPageWindow(benchmark::State& state) {
    ScrollAndPaint(state, 7, [](CPacketGrid& grid) {
        grid.Refresh();
        grid.Update();
    });
}
BENCHMARK(BM_PaintPageWindow)
    ->DenseRange(kFirst, kRandom)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

void BM_PaintPageMemoryDC(benchmark::State& state) {
    wxBitmap bitmap(kGridSize);
    wxMemoryDC dc(bitmap);
    ScrollAndPaint(state, 11, [&dc](CPacketGrid& grid) { DrawPage(grid, dc, VisiblePage(grid)); });
}
BENCHMARK(BM_PaintPageMemoryDC)
    ->DenseRange(kFirst, kRandom)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

// One page drawn again and again without scrolling: the drawing alone.
void BM_DrawPage(benchmark::State& state) {
    MillionFrameList& list = TheList();
    if (!list.problem.empty()) return state.SkipWithError(list.problem.c_str());
    CPacketGrid& grid = *list.window.Grid();
    wxBitmap bitmap(kGridSize);
    wxMemoryDC dc(bitmap);
    JumpTo(grid, grid.GetNumberRows() / 2);
    const Page page = VisiblePage(grid);
    for (auto _ : state) DrawPage(grid, dc, page);
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

void BM_PageCells(benchmark::State& state) {
    MillionFrameList& list = TheList();
    if (!list.problem.empty()) return state.SkipWithError(list.problem.c_str());
    CPacketGrid& grid = *list.window.Grid();
    CFileBufferDataSrc& source = list.window.Source();
    const long rows = grid.GetNumberRows();
    const int cols = grid.GetNumberCols();
    JumpTo(grid, 0);
    const Page shown = VisiblePage(grid);
    const int pageRows = shown.bottom - shown.top + 1;
    std::mt19937 random(13);
    uint64_t cells = 0;
    for (auto _ : state) {
        long top = TargetRow(static_cast<int>(state.range(0)), rows, random);
        top = std::min(top, rows - pageRows);
        CUGCell cell;
        for (int col = -1; col < cols; ++col) {
            cell.ClearAll();
            source.GetCell(col, -1, &cell);
            benchmark::DoNotOptimize(cell.GetText());
        }
        for (long row = top; row < top + pageRows; ++row) {
            for (int col = -1; col < cols; ++col) {
                cell.ClearAll();
                source.GetCell(col, row, &cell);
                benchmark::DoNotOptimize(cell.GetText());
            }
        }
        cells += static_cast<uint64_t>((pageRows + 1) * (cols + 1));
    }
    state.SetLabel(WhereName(static_cast<int>(state.range(0))));
    state.counters["cells"] = static_cast<double>(cells) / state.iterations();
    state.counters["rows"] = pageRows;
}
BENCHMARK(BM_PageCells)->DenseRange(kFirst, kRandom)->Unit(benchmark::kMicrosecond);

// Opening the file again in a second window, as a second open of the file
// does; the first open's figures come with it.
void BM_OpenFile(benchmark::State& state) {
    MillionFrameList& list = TheList();
    if (!list.problem.empty()) return state.SkipWithError(list.problem.c_str());
    double read = 0, rowsLoaded = 0;
    long shown = 0;
    for (auto _ : state) {
        bench::FilePacketListWindow window;
        std::string problem;
        const auto start = Clock::now();
        if (!window.Open(list.path, kGridSize, &problem))
            return state.SkipWithError(problem.c_str());
        state.SetIterationTime(Since(start));
        read += window.ReadSeconds();
        rowsLoaded += window.RowSeconds();
        shown = window.Grid()->GetNumberRows();
        state.PauseTiming();
        window.Close();
        bench::PumpEvents();
        state.ResumeTiming();
    }
    state.counters["read_s"] = read / state.iterations();
    state.counters["rows_s"] = rowsLoaded / state.iterations();
    state.counters["rows"] = static_cast<double>(shown);
    state.counters["first_read_s"] = list.window.ReadSeconds();
    state.counters["first_rows_s"] = list.window.RowSeconds();
    state.counters["save_s"] = list.saveSeconds;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(list.path)) / 1e6;
}
BENCHMARK(BM_OpenFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Scrolls the grid so that `top` is the first row shown.
void ScrollToTop(CPacketGrid& grid, long top) {
    grid.Scroll(0, static_cast<int>(top * grid.GetDefaultRowSize() / grid.GetScrollLineY()));
}

// Every page from the first row to the last: scrolled to, then each cell of
// it asked through the grid (cells, side heading, top heading). Every
// `paintStride`-th page is also drawn into a memory bitmap (paint_worst_ms,
// paint_median_ms).
void BM_ScrollEndToEnd(benchmark::State& state) {
    MillionFrameList& list = TheList();
    if (!list.problem.empty()) return state.SkipWithError(list.problem.c_str());
    CPacketGrid& grid = *list.window.Grid();
    const long rows = grid.GetNumberRows();
    const int cols = grid.GetNumberCols();
    const long paintStride = state.range(0);
    wxBitmap bitmap(kGridSize);
    wxMemoryDC dc(bitmap);
    std::vector<double> pages, painted;
    uint64_t cellsAsked = 0;
    for (auto _ : state) {
        pages.clear();
        painted.clear();
        ScrollToTop(grid, 0);
        Page page = VisiblePage(grid);
        const long pageRows = page.bottom - page.top;  // the last row shown stays in view
        for (long top = 0, n = 0;; ++n) {
            const auto start = Clock::now();
            ScrollToTop(grid, top);
            page = VisiblePage(grid);
            CUGCell cell;
            for (int col = -1; col < cols; ++col) grid.GetCell(col, -1, &cell);
            for (long row = page.top; row <= page.bottom; ++row) {
                for (int col = -1; col < cols; ++col) grid.GetCell(col, row, &cell);
            }
            pages.push_back(Since(start));
            cellsAsked += static_cast<uint64_t>((page.bottom - page.top + 2) * (cols + 1));
            if (n % paintStride == 0) {
                const auto paintStart = Clock::now();
                DrawPage(grid, dc, page);
                painted.push_back(Since(paintStart));
            }
            if (page.bottom >= rows - 1) break;
            top = std::max<long>(page.top + pageRows, top + 1);
        }
    }
    const bench::TimeSummary summary = bench::Summarise(pages);
    const bench::TimeSummary paint = bench::Summarise(painted);
    state.counters["pages"] = static_cast<double>(pages.size());
    state.counters["cells"] = static_cast<double>(cellsAsked) / state.iterations();
    state.counters["worst_ms"] = summary.worst * 1e3;
    state.counters["median_ms"] = summary.median * 1e3;
    state.counters["worst_page"] = static_cast<double>(summary.worstAt);
    state.counters["painted"] = static_cast<double>(painted.size());
    state.counters["paint_worst_ms"] = paint.worst * 1e3;
    state.counters["paint_median_ms"] = paint.median * 1e3;
}
BENCHMARK(BM_ScrollEndToEnd)
    ->Arg(25)
    ->ArgName("paint_stride")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench::RunGuiBenchmarks(argc, argv, CloseList); }
