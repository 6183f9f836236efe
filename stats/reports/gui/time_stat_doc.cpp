/*
 * Runs the load-over-time document: it hands the packet sink to a TimeStatSampler, starts and
 * stops it with collection, and posts a hint to the views on each tick that closes a period.
 * Saving writes no data: the chart save dialog picks a path and format, and the chosen options are
 * stored in the application settings. WriteChart then builds a chart page from the history under
 * the history's lock and writes it as SVG, palette or 24-bit PNG, or BMP. Closing stops
 * collection, frees the collector and closes the sink.
 */
#include "stats/reports/gui/time_stat_doc.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "capture/gui/capture_app_context.h"
#include "capture/gui/doc_prompt.h"
#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/ui_app_context.h"
#include "foundation/values/dir_handle.h"
#include "platform/file_error_text.h"
#include "platform/image/bmp_writer.h"
#include "platform/image/octree_quantizer.h"
#include "platform/image/png_writer.h"
#include "resources/command_ids.h"
#include "resources/view_hints.h"
#include "stats/reports/gui/chart_save_dialog.h"
#include "stats/reports/gui/time_stat_view.h"
#include "stats/reports/time_stat_chart.h"
#include "stats/reports/time_stat_history.h"
#include "stats/stat_collector_base.h"
#include "stats/stat_sink.h"
#include "stats/stat_type_entry.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTimeStatDoc, wxDocument);

namespace {

// Palette images keep this many significant bits per colour component.
constexpr int kPaletteColourBits = 6;
// The quantizer may make at most this many palette entries, as many as an 8-bit index can address.
constexpr int kPaletteColours = 256;
// White is the colour made transparent in PNG output.
constexpr platform::RgbColour kTransparent = 0xFFFFFF;

// Null when there is no UI context; callers then skip reading or storing save options.
omDir* AppSettings() {
    omUiAppContext* context = GetUiAppContext();
    return context ? context->GetSettingsTree() : nullptr;
}

bool WritePaletteImage(const std::filesystem::path& path, const platform::RgbImage& image,
                       bool png) {
    platform::IndexedImage indexed;
    if (!platform::QuantizeOctree(image, kPaletteColours, kPaletteColourBits, indexed)) {
        return false;
    }
    // The palette entry found for kTransparent becomes the transparent index, so palette PNGs
    // treat white as the 24-bit PNG does.
    indexed.transparentIndex = platform::FindPaletteEntry(indexed, kTransparent);
    return png ? platform::WritePng(path, indexed) : platform::WriteBmp(path, indexed);
}

}  // namespace

CTimeStatDoc::CTimeStatDoc() {
    // The chart has no capture settings to change while it runs, and no print.
    for (int command : {doccmd::kCaptureSettings, cmd::kFilePrint, cmd::kFilePrintPreview}) {
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); },
            cmd::WxIdFromCommand(command));
    }
    // The stock wx print and preview ids are disabled as well as the application's own print
    // commands.
    for (int id : {static_cast<int>(wxID_PRINT), static_cast<int>(wxID_PREVIEW)}) {
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, id);
    }
    // Save and Save As both open the save dialog with a proposed name, so every save asks where
    // and how to write.
    const auto save = [this](wxCommandEvent&) { DoSave(std::string(), true); };
    // The save commands stay enabled whatever the document's modified state.
    const auto enable = [](wxUpdateUIEvent& event) { event.Enable(true); };
    for (int command : {cmd::kFileSave, cmd::kFileSaveAs}) {
        Bind(wxEVT_MENU, save, cmd::WxIdFromCommand(command));
        Bind(wxEVT_UPDATE_UI, enable, cmd::WxIdFromCommand(command));
    }
}

CTimeStatDoc::~CTimeStatDoc() {
    // A document deleted without its close (a failed open) lets go of its
    // collector while the sink may still point at it.
    delete sampler_.SwapCollector(nullptr);
    sampler_.SetSink(nullptr);
}

bool CTimeStatDoc::LoadSettings() {
    CPacketSink* sink = GetPacketSink();
    // Without a sink, or when the sampler does not find its settings in the sink's, the document
    // has no settings and History stays null.
    if (!sink || !sampler_.LoadSettings(sink->Settings())) return false;
    // Without an application settings tree the save options keep their previous values.
    if (omDir* app = AppSettings()) saveOptions_ = FindTimeStatSaveOptions(*app);
    return true;
}

void CTimeStatDoc::SetSaveOptions(const omTimeStatDocSaveOptions::Fields& options) {
    saveOptions_ = options;
    if (omDir* app = AppSettings()) StoreTimeStatSaveOptions(*app, options);
}

void CTimeStatDoc::SetPacketSink(CPacketSink* sink) {
    // Only a different sink discards the current collector; passing the same sink again keeps it.
    if (sink != GetPacketSink()) delete sampler_.SwapCollector(nullptr);
    vexaBaseDoc::SetPacketSink(sink);
    // A sink that is not a CStatSink leaves the sampler with a null sink.
    sampler_.SetSink(dynamic_cast<CStatSink*>(sink));
    if (sink) LoadSettings();
}

void CTimeStatDoc::OnCollectStarting() { sampler_.Start(); }

void CTimeStatDoc::OnCollectStopped() {
    sampler_.Stop(IsClosing());
    // While closing, no hint is posted; otherwise a stop with history posts one so the views
    // repaint after it.
    if (!IsClosing() && History()) PostPeriodAdded();
}

void CTimeStatDoc::UpdateViewsOnTick() {
    // Tick returns true when a period was finished, the only case in which the views are told to
    // repaint.
    if (sampler_.Tick()) PostPeriodAdded();
}

void CTimeStatDoc::PostPeriodAdded() {
    // Views are the UI thread's: the hint follows as an event of the document.
    CallAfter(
        [this] { UpdateAllViewsWithHint(this, nullptr, viewhint::kTimeStatPeriodAdded, nullptr); });
}

bool CTimeStatDoc::OnNewDocument() {
    if (!vexaBaseDoc::OnNewDocument()) return false;
    // A document without settings, or whose module has no stat type entry, keeps the framework's
    // title.
    if (HasSettings()) {
        if (const StatTypeEntry* type = FindStatType(Settings().module.c_str())) {
            const CCaptureAppContext* context = Context();
            // Without a capture context the default easy-statistics flag picks the display name.
            const bool easy = context ? context->IsEasyStatistics() : kEasyStatsDefault;
            SetDistinctTitle(wxString::FromUTF8(type->GetDisplayName(easy)));
        }
    }
    return true;
}

std::string CTimeStatDoc::ProposedFileName() const {
    // A new document has the framework's "unnamedN" as its file name until
    // it is saved.
    if (GetDocumentSaved() && !GetFilename().empty()) return FileNameBytes(GetFilename());
    // Without history the time stays 0, so the stamp shows the epoch in local time.
    int64_t when = 0;
    if (TimeStatHistory* history = History()) {
        std::lock_guard guard(history->Lock());
        when = history->LastPeriodTime();
    }
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    char stamp[64] = "";
    // The stamp starts with a space, so a last period at 14:05 local time ends the name in
    // "14h05"; if localtime_r fails the stamp stays empty and the name is the title alone.
    if (localtime_r(&t, &local)) std::strftime(stamp, sizeof stamp, " %Y-%m-%d %Hh%M", &local);
    std::string name = GetTitle().utf8_string();
    if (name.empty()) name = "Chart";
    std::replace(name.begin(), name.end(), '/', '-');  // no folder in a file name
    return name + stamp;
}

bool CTimeStatDoc::DoSave(const std::string& path, bool replace) {
    std::string proposed = path;
    // A path from the caller wins; else a name is proposed when replacing or when the document was
    // saved before, otherwise the dialog starts empty.
    if (proposed.empty() && (replace || GetDocumentSaved())) proposed = ProposedFileName();
    // The dialog edits a copy, so cancelling leaves saveOptions_ unchanged.
    omTimeStatDocSaveOptions::Fields options = saveOptions_;
    std::string chosen;
    if (!RunChartSaveDialog(GetDocumentWindow(), proposed, options, chosen)) return false;
    // Options are stored before the write, so a failed write still keeps the options the user
    // chose.
    SetSaveOptions(options);
    return OnSaveDocument(FileNameToWx(chosen));
}

bool CTimeStatDoc::Save() { return DoSave(std::string(), true); }

bool CTimeStatDoc::SaveAs() { return DoSave(std::string(), true); }

bool CTimeStatDoc::OnSaveDocument(const wxString& file) {
    if (file.empty()) return false;
    const std::string path = FileNameBytes(file);
    // The image and vector writers leave the system's reason of a failed write.
    errno = 0;
    if (!WriteChart(path)) {
        DocMessageBox("The chart could not be saved.\n" + platform::FileErrorText(path, errno),
                      wxOK | wxICON_EXCLAMATION, GetDocumentWindow());
        return false;
    }
    // Only a successful write records the file name and the saved state, which ProposedFileName
    // then reuses.
    SetFilename(file, false);
    SetDocumentSaved(true);
    return true;
}

bool CTimeStatDoc::WriteChart(const std::string& path) const {
    TimeStatHistory* history = History();
    // No history (the settings were not found) or an empty path fails without writing anything.
    if (!history || path.empty()) return false;
    const omTimeStatDocSaveOptions::Fields& o = saveOptions_;
    const int type = o.ImageType();
    chart::Page page;
    {
        std::lock_guard guard(history->Lock());
        if (type == kTimeStatVector) {
            // The vector page takes the size of the chart on screen.
            int width = o.Width();
            int height = o.Height();
            for (wxView* view : GetViewsVector()) {
                auto* chartView = dynamic_cast<CTimeStatView*>(view);
                wxWindow* window = chartView ? chartView->GetViewWindow() : nullptr;
                if (window && window->GetClientSize().x > 0 && window->GetClientSize().y > 0) {
                    width = window->GetClientSize().x;
                    height = window->GetClientSize().y;
                    break;
                }
            }
            // The vector page is built at 96 dpi, the same resolution the chart window renders at.
            page = BuildTimeStatPage(*history, width, height, 96);
        } else {
            page = BuildTimeStatPage(*history, o.Width(), o.Height(), o.Resolution());
        }
    }
    // The history lock was held only while building the page; rendering and writing the file run
    // after it is released, so the file write never holds the lock.
    const std::filesystem::path target(path);
    if (type == kTimeStatVector) return page.SaveSvg(target);
    platform::RgbImage image;
    if (!page.Render(image)) return false;
    // The image carries the options' resolution into the writer.
    image.dpi = o.Resolution();
    switch (type) {
        case kTimeStatPng8:
            return WritePaletteImage(target, image, true);
        case kTimeStatPng24:
            return platform::WritePng(target, image, kTransparent);
        case kTimeStatBmp8:
            return WritePaletteImage(target, image, false);
        // Any other type is written as a BMP without a palette.
        default:
            return platform::WriteBmp(target, image);
    }
}

bool CTimeStatDoc::OnCloseDocument() {
    // Closing is marked first, so a stop reported while closing posts no period hint.
    SetClosing();
    sampler_.ClearSettings();
    OnStopCollect();
    // The collector is freed and both the sampler and the document let go of the sink before the
    // sink itself is closed.
    if (CPacketSink* sink = GetPacketSink()) {
        delete sampler_.SwapCollector(nullptr);
        sampler_.SetSink(nullptr);
        vexaBaseDoc::SetPacketSink(nullptr);
        sink->Close();
    }
    return vexaBaseDoc::OnCloseDocument();
}
