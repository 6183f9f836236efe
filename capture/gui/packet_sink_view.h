#pragma once

#include <wx/docview.h>
#include <wx/weakref.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "capture/gui/grid_cell_store.h"
#include "capture/packet_sink.h"
#include "capture/packet_sink_array.h"
#include "capture/packet_sink_type.h"
#include "foundation/ui/gui/grid_view.h"
#include "foundation/ui/horz_bar_range.h"

class omSettingsManager;
class wxDocument;

// The lower pane of the Packet Sources window: one row per packet sink (one
// per open capture document) with its document's title and, for sinks with a
// ring buffer, its fill level; the last row holds the "New..." button that
// creates a document of one of the sink types. The view owns the sinks it
// lists and deletes them when their documents cannot open or are closed.
class CPacketSinkView : public CGridView, public IF_PacketSinkList {
  public:
    static constexpr int kColumns = 2;
    static constexpr int kColumnWidths[kColumns] = {115, 95};
    static constexpr COLORREF kIdleFill = 0xFF8C8C;        // light blue
    static constexpr COLORREF kCollectingFill = 0x64FF64;  // light green
    static constexpr COLORREF kCollectingTitle = 0x008000;

    CPacketSinkView() = default;
    // Deletes every sink still listed.
    ~CPacketSinkView() override;

    void OnInitialUpdate() override;
    void OnUpdateHint(wxView* sender, int hint, void* object) override;
    void OnGridButton(int col, long row) override;
    // F1: help on the Packet Sources window.
    void OnGridKeyDown(int* key, bool processed) override;

    CPacketSinkTypeList& SinkTypes() { return types_; }
    const CPacketSinkType* FindSinkType(uint32_t nameId) const {
        return types_.FindSinkType(nameId);
    }

    // A new document of sink type n; null when n names no type or no document
    // was made.
    wxDocument* CreateSinkByIndex(size_t n);
    // A new document of the type: a sink with a free view index, its settings
    // from the settings dialog (or, when given, from a settings file, without
    // showing the dialog), its buffer, then its document. Null, with the sink
    // deleted, when any step fails or the dialog is cancelled.
    wxDocument* CreateSinkWithSettings(const CPacketSinkType& type,
                                       const std::filesystem::path* settingsFile);
    // A sink without settings dialog (packet-list files): a free view index,
    // the sink, an empty buffer, then its document opened with the path.
    wxDocument* CreateSink(const CPacketSinkType& type, const std::string& path);

    // Opens the sink's document; a sink whose document does not open is
    // deleted (null). Otherwise the sink gets a row before "New..." and the
    // document is returned.
    wxDocument* AddSinkRow(CPacketSink* sink, const std::string& path);
    // IF_PacketSinkList: takes the sink's row out and deletes the sink.
    void RemoveSink(CPacketSink* sink) override;

    // Writes the fill levels that changed (UI thread), guarded against
    // re-entry; PostFillRefresh asks for it from any thread.
    void RefreshFill();
    void PostFillRefresh();

    size_t SinkCount() const { return rows_.size(); }
    CPacketSink* SinkAtRow(size_t row) const { return row < rows_.size() ? rows_[row] : nullptr; }
    long RowOfSink(const CPacketSink* sink) const;
    long NewButtonRow() const { return static_cast<long>(rows_.size()); }
    CGridCellStore& Cells() { return cells_; }
    const CPacketSinkArray& SinkArray() const { return sinks_; }

    // How the settings of a new sink are had: the application's settings
    // dialog for the sink's filter bit, run modally, or a settings file
    // applied without showing it. Tests replace it. True with the settings
    // tree in *settings; false when cancelled or failed.
    using SettingsRunner = std::function<bool(
        CPacketSink& sink, const std::filesystem::path* settingsFile, omDir* settings)>;
    static void SetSettingsRunner(SettingsRunner runner);
    // The run of a new sink's settings in a settings manager, for runners:
    // the sink adds its pages, which start from fresh settings without an
    // Apply button; with a settings file the file is applied to them without
    // showing the dialog, otherwise `show` runs the dialog (true on OK). True
    // with the tree the pages left in *settings.
    static bool RunSinkSettings(omSettingsManager& manager, CPacketSink& sink,
                                const std::filesystem::path* settingsFile,
                                const std::function<bool()>& show, omDir* settings);

  protected:
    wxWindow* CreateViewWindow(wxWindow* parent) override;

  private:
    // A sink of the type in a free slot of this view; null (with the type's
    // message shown) when none is free or the type cannot make one.
    CPacketSink* NewSink(const CPacketSinkType& type);
    struct Row {
        wxWeakRef<wxDocument> document;
        bool collecting = false;
        bool hasFill = false;
    };

    void BuildEmptyGrid();
    // The title of the document of the sink in row index.
    wxString RowTitle(size_t index) const;
    // Widens the title column to the longest title, as far as the pane's
    // width leaves room beside the fill bars, and writes the titles shortened
    // to it.
    void FitTitles();
    // The tooltip of the cell under the pointer (grid window coordinates).
    void ShowTitleTip(const wxPoint& position);
    void WriteNewButton();
    void WriteRow(size_t index);
    long FindRow(void* object) const;
    void ShowMessage(uint32_t id) const;
    void DeleteSink(CPacketSink* sink);

    CPacketSinkTypeList types_;
    CPacketSinkArray sinks_;
    std::vector<CPacketSink*> rows_;
    std::vector<Row> rowState_;
    CGridCellStore cells_{kColumns};
    omHorzBarRange idleBar_{100, 0, "%"};
    omHorzBarRange collectingBar_{100, 0, "%"};
    bool refreshing_ = false;
    std::atomic<bool> fillPosted_{false};

    wxDECLARE_DYNAMIC_CLASS(CPacketSinkView);
};
