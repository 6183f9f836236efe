#pragma once

// What the packet-list window benchmarks share: a wx application that serves
// the packet-list documents with the program's own engines, a main that runs
// the benchmarks on the UI thread, a packet-list file of the shared captures'
// Ethernet frames written by vexa-dump --save, and a file packet list opened
// from it (document, list view with its grid, decoded-text and hex panes).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_manager.h"
#include "capture/file_buffered_sink.h"
#include "capture/gui/capture_app_context.h"
#include "capture/packet_sink.h"
#include "packetlist/gui/file_packet_list_view.h"
#include "packetlist/gui/packet_dump_view.h"
#include "packetlist/gui/packet_hex_view.h"
#include "packetlist/gui/vexa_list_docs.h"
#include "platform/capture/capture_contract.h"
#include "platform/capture/replay_file.h"
#include "shell/capture_engines.h"
#include "tests/without_worker.h"

namespace bench {

// The application of the benchmarks: the engines the program loads at start,
// no tick sources, no worker thread (a benchmark runs the detail decode
// itself), no settings dialog.
class GuiBenchApp : public wxApp, public WithoutWorker<CCaptureAppContext> {
  public:
    bool OnInit() override { return true; }

    CCaptureManager& GetCaptureManager() override { return captureManager_; }
    CDecodeModuleManager& GetDecodeModuleManager() override { return engines_.Manager(); }
    CFilterBitRegistry& GetFilterBitRegistry() override { return engines_.Registry(); }
    CTickNotificationSource* GetTickSource(int) override { return nullptr; }
    const CTimeReference& GetTimeReference() const override { return engines_.TimeReference(); }
    omSettingsManager* GetSettingsManager(uint32_t) override { return nullptr; }
    bool IsAutomaticMode() const override { return false; }
    bool IsAutoStart() const override { return false; }
    void UpdateAllDocumentViews(wxView*, uint32_t, wxObject*) override {}
    void PostDocumentsHint(uint32_t, void*) override {}
    wxDocument* OpenSinkDocument(CPacketSink*, const std::string&) override { return nullptr; }

  private:
    CaptureEngines engines_;
    CCaptureManager captureManager_;
};

// Lets the toolkit finish what is pending (layout, paint, posted calls).
inline void PumpEvents() {
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

// Runs the benchmarks on the UI thread of a started wx application. Without
// a display it says so and runs nothing.
inline int RunGuiBenchmarks(int argc, char** argv, void (*cleanup)()) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no display: run this benchmark under xvfb-run -a\n");
        return 0;
    }
    wxApp::SetInstance(new GuiBenchApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start wx on the display\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    if (cleanup) cleanup();
    PumpEvents();
    wxTheApp->OnExit();
    wxEntryCleanup();
    benchmark::Shutdown();
    return 0;
}

inline void Append32(std::string& out, uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// Writes a pcap file of exactly `frames` Ethernet frames: the frames of
// every shared Ethernet capture long enough to carry a link header, back to
// back and repeated, one per second. False when there is none.
inline bool WriteMixCapture(const std::filesystem::path& path, size_t frames, std::string* error) {
    std::string mix;
    size_t count = 0;
    uint32_t second = 1700000000;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VEXA_CAPTURES_DIR)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::pair<size_t, size_t>> spans;  // frame bytes within `mix`
    for (const auto& file : files) {
        std::string problem;
        auto capture = platform::ReplayFile::Load(file.string(), &problem);
        if (!capture || capture->Medium() != platform::kMediumEthernet) continue;
        for (size_t i = 0; i < capture->FrameCount(); ++i) {
            const platform::ReplayFile::Frame& frame = capture->FrameAt(i);
            if (frame.length < platform::kLinkHeaderBytes) continue;
            spans.emplace_back(mix.size(), frame.length);
            mix.append(reinterpret_cast<const char*>(capture->Bytes(frame)), frame.length);
            ++count;
        }
    }
    if (count == 0) {
        *error = "no Ethernet capture in " VEXA_CAPTURES_DIR;
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    std::string header;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 262144u, 1u}) Append32(header, v);
    out << header;
    std::string record;
    for (size_t n = 0; n < frames; ++n) {
        const auto& [at, length] = spans[n % spans.size()];
        record.clear();
        const auto size = static_cast<uint32_t>(length);
        for (uint32_t v : {second++, 0u, size, size}) Append32(record, v);
        record.append(mix, at, length);
        out << record;
    }
    out.close();
    if (!out) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Frames of one pass over the mix (what WriteMixCapture repeats).
inline size_t MixFrameCount() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VEXA_CAPTURES_DIR)) {
        std::string problem;
        auto capture = platform::ReplayFile::Load(entry.path().string(), &problem);
        if (!capture || capture->Medium() != platform::kMediumEthernet) continue;
        for (size_t i = 0; i < capture->FrameCount(); ++i) {
            if (capture->FrameAt(i).length >= platform::kLinkHeaderBytes) ++count;
        }
    }
    return count;
}

// Writes `frames` frames of the mix as a packet-list file with vexa-dump
// --save; the capture it replays is removed again.
inline bool SavePacketList(const std::filesystem::path& path, size_t frames, std::string* error) {
    const std::filesystem::path capture = path.string() + ".pcap";
    if (!WriteMixCapture(capture, frames, error)) return false;
    const std::string command = std::string("'") + VEXA_DUMP_PATH + "' --save '" + path.string() +
                                "' '" + capture.string() + "' > /dev/null";
    const int status = std::system(command.c_str());
    std::filesystem::remove(capture);
    if (status != 0) {
        *error = "vexa-dump --save failed: " + command;
        std::filesystem::remove(path);
        return false;
    }
    return true;
}

// Where the benchmarks put their packet-list files: tmpfs when there is one.
inline std::filesystem::path ScratchFile(const std::string& name) {
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path dir =
        std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    return dir / (name + "." + std::to_string(getpid()) + ".kpz");
}

// A packet-list window over a file as the program opens one: a file packet
// list document reads the file into its sink (plain files stay mapped), the
// list view loads its rows and shows them in its grid with the default
// columns, the decoded-text and hex panes below take the detail dumps.
class FilePacketListWindow {
  public:
    // The sink goes back to its list when the document closes.
    class SinkList : public IF_PacketSinkList {
      public:
        void RemoveSink(CPacketSink* sink) override { delete sink; }
    };

    ~FilePacketListWindow() { Close(); }

    // Opens the file; the window shows `gridSize` of grid. The seconds spent
    // reading the file into the document and loading the view's rows.
    bool Open(const std::filesystem::path& path, wxSize gridSize, std::string* error) {
        frame_ = new wxFrame(nullptr, wxID_ANY, "packet list", wxDefaultPosition,
                             wxSize(gridSize.x, gridSize.y + 2 * kPaneHeight));
        auto* sink = new CFileBufferedSink();
        if (!sink->CreateBuffer(0)) {
            delete sink;
            *error = "no file buffer";
            return false;
        }
        sink->SetView(&sinks_, 0);
        doc_ = new CFilePacketListDoc();
        doc_->SetPacketSink(sink);
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        if (!doc_->ReadPacketList(path)) {
            *error = "the document cannot read " + path.string();
            return false;
        }
        const auto read = Clock::now();

        view_ = new CFilePacketListView();
        view_->SetContainer(&container_);
        container_.listView = view_;
        container_.SetDataSource(&view_->DataSource());
        if (!view_->CreateInParent(frame_, frame_, doc_)) {
            *error = "no list view";
            return false;
        }
        text_ = new CPacketDumpView();
        hex_ = new CPacketHexView();
        if (!text_->CreateInParent(frame_, frame_, doc_) ||
            !hex_->CreateInParent(frame_, frame_, doc_)) {
            *error = "no panes";
            return false;
        }
        text_->SetViewContainer(&container_);
        hex_->SetViewContainer(&container_);
        doc_->AddViewContainer(&container_);
        view_->ApplyColumnLayoutNow(true);
        const auto layout = Clock::now();
        view_->OnInitialUpdate();
        const auto loaded = Clock::now();
        readSeconds_ = std::chrono::duration<double>(read - start).count();
        rowSeconds_ = std::chrono::duration<double>(loaded - layout).count();

        // Grid above, the two panes side by side below it.
        Grid()->SetSize(0, 0, gridSize.x, gridSize.y);
        text_->GetViewWindow()->SetSize(0, gridSize.y, gridSize.x * 4 / 7, 2 * kPaneHeight);
        hex_->GetViewWindow()->SetSize(gridSize.x * 4 / 7, gridSize.y, gridSize.x * 3 / 7,
                                       2 * kPaneHeight);
        frame_->Show();
        PumpEvents();
        return true;
    }

    // The document closes first (its sink goes back to the list); deleting
    // its last view deletes it.
    void Close() {
        if (doc_) {
            doc_->RemoveViewContainer(&container_);
            doc_->OnCloseDocument();
        }
        const bool hasViews = text_ || hex_ || view_;
        delete text_;
        delete hex_;
        delete view_;
        text_ = nullptr;
        hex_ = nullptr;
        view_ = nullptr;
        if (!hasViews) delete doc_;
        doc_ = nullptr;
        if (frame_) frame_->Destroy();
        frame_ = nullptr;
    }

    CFilePacketListView& View() { return *view_; }
    CPacketGrid* Grid() { return view_->Grid(); }
    CFileBufferDataSrc& Source() { return view_->FileSource(); }
    CPacketViewContainer& Container() { return container_; }
    CPacketDumpView& TextView() { return *text_; }
    CPacketHexView& HexView() { return *hex_; }
    double ReadSeconds() const { return readSeconds_; }
    double RowSeconds() const { return rowSeconds_; }

  private:
    static constexpr int kPaneHeight = 150;

    SinkList sinks_;
    wxFrame* frame_ = nullptr;
    CFilePacketListDoc* doc_ = nullptr;
    CFilePacketListView* view_ = nullptr;
    CPacketDumpView* text_ = nullptr;
    CPacketHexView* hex_ = nullptr;
    CPacketViewContainer container_;
    double readSeconds_ = 0;
    double rowSeconds_ = 0;
};

// A packet-list file of frames of the mix, saved to scratch space and open
// in a packet-list window; the file is removed again when it closes.
struct SavedPacketListWindow {
    std::filesystem::path path;
    FilePacketListWindow window;
    std::string problem;
    double saveSeconds = 0;

    // False with `problem` set when the file cannot be saved or opened.
    bool Open(const std::string& name, size_t frames, wxSize gridSize) {
        path = ScratchFile(name);
        const auto start = std::chrono::steady_clock::now();
        if (!SavePacketList(path, frames, &problem)) return false;
        saveSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return window.Open(path, gridSize, &problem);
    }

    void Close() {
        window.Close();
        if (!path.empty()) std::filesystem::remove(path);
        path.clear();
    }
};

// Median and largest of a list of times.
struct TimeSummary {
    double median = 0;
    double worst = 0;
    size_t worstAt = 0;
};

inline TimeSummary Summarise(const std::vector<double>& times) {
    TimeSummary summary;
    if (times.empty()) return summary;
    std::vector<double> sorted = times;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    summary.median = sorted[sorted.size() / 2];
    const auto worst = std::max_element(times.begin(), times.end());
    summary.worst = *worst;
    summary.worstAt = static_cast<size_t>(worst - times.begin());
    return summary;
}

}  // namespace bench
