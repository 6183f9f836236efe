#pragma once

#include <wx/scrolwin.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/gui/grid_cell_store.h"
#include "capture/gui/source_condition_notice.h"
#include "capture/packet_source_base.h"
#include "capture/single_tick_notification_sink.h"
#include "capture/source_mask.h"
#include "foundation/ui/gui/grid_view.h"

class CPacketSinkView;
class CPacketSourceDoc;
class CPacketSourceView;
class wxStaticText;

// Help on the Packet Sources window (both panes), when the application has a
// help service.
void ShowPacketSourcesHelp();

// Keeps the loss counters of the Packet Sources view fresh while any adapter
// receives: on every tick of tick source 1 it refreshes the counters that
// changed and has the sink view refresh its fill levels.
class CPacketSourceViewUpdateNotificationSink : public CSingleTickNotificationSink {
  public:
    void OnSourceDestroyed(CNotificationSourceBase* source) override;
    // Tick thread, hub lock held.
    void OnTickAction() override;

    std::atomic<CPacketSourceView*> view{nullptr};
    std::atomic<CPacketSinkView*> sinkView{nullptr};
};

// The upper pane of the Packet Sources window: one pair of grid rows per
// adapter with its names, addresses, loss counters, medium, link speed,
// largest frame, descriptions and the colour of its traffic. The adapter's
// name (the user name of its MAC address) and its colour can be changed here.
//
// Threads: the grid and the subscription of the update sink belong to the UI
// thread; packet sources post their reception messages from the hub thread
// and mark changed counters from capture threads; the update sink refreshes
// the counters on the tick thread.
class CPacketSourceView : public CGridView, public IF_PacketSourceView {
  public:
    static constexpr int kColumns = 5;
    static constexpr int kColumnWidths[kColumns] = {115, 95, 95, 95, 400};
    static constexpr COLORREF kPalette[5] = {0x000000, 0x8B0000, 0x00008B, 0x009300, 0x008B8B};
    static constexpr COLORREF kEvenBackground = 0xFFFFFF;
    static constexpr COLORREF kOddBackground = 0xF0FFFF;
    static constexpr int kMaxNameLength = 25;
    static constexpr int kColourColumn = 3;
    static constexpr uint32_t kHelpContext = 387119;

    CPacketSourceView() = default;
    // Lets go of the packet sources and the tick source before the view goes.
    ~CPacketSourceView() override;

    CPacketSourceDoc* GetSourceDoc() const;
    CGridCellStore& Cells() { return cells_; }
    // The notice above the grid: why there is no capture, or notes about
    // adapters; hidden when the capture manager has nothing to say. It is
    // wrapped to the pane's width and shown whole up to kNoticeLines lines,
    // the upper row growing to make room; a longer notice scrolls in its box.
    static constexpr int kNoticeLines = 12;
    wxStaticText* GetNotice() const { return notice_; }
    wxWindow* GetNoticeBox() const { return noticeBox_; }

    void OnUpdateHint(wxView* sender, int hint, void* object) override;

    // Writes the counters of the sources whose bits were set in the changed
    // mask, which is taken and cleared atomically (tick thread or UI thread).
    void RefreshCounters();

    // IF_PacketSourceView: from the hub thread and the capture threads.
    void PostSourceMessage(uint32_t message, uint32_t sourceMask) override;
    void MarkSourcesChanged(uint32_t sourceMask) override;

    // A reception or condition message of a packet source, on the UI thread.
    void OnSourceMessage(uint32_t message, uint32_t sourceMask);

    int ActiveSourceCount() const { return activeSources_; }
    uint32_t ChangedMask() const { return changedMask_.load(); }
    bool IsUpdateSinkSubscribed() const { return updateSubscribed_; }
    CPacketSourceViewUpdateNotificationSink& UpdateSink() { return updateSink_; }

    // The grid's events.
    void OnGridEllipsis(int col, long row) override;
    void OnGridKeyDown(int* key, bool processed) override;
    void OnGridDClicked(int col, long row, const wxRect& rect, const wxPoint& point,
                        bool processed) override;
    int OnGridEditStart(int col, long row, wxWindow** edit) override;
    int OnGridEditFinish(int col, long row, wxWindow* edit, const char* text,
                         bool cancelled) override;

    // The name edit of the first row of a source: the text becomes the user
    // name of the adapter's MAC address info and every view hears hint 3.
    // False (nothing changed) when the row is no source's first row or the
    // adapter has no MAC address info.
    bool RenameSource(long row, const char* text);
    // Whether the name of the source of row can be edited: its adapter has a
    // MAC address info that keeps the name (a replayed file has none).
    bool CanRenameSource(long row) const;
    // The tooltip of a source's name cell: the whole name and its condition.
    wxString NameTip(size_t index) const;
    // The notice window that tells of the source's condition, while it is
    // open; null otherwise.
    CSourceConditionNotice* ConditionNotice(size_t index) const;
    // The colour of the colour cell of row: the cell's text colour and the
    // text colour of that source's adapter description.
    bool SetSourceColour(long row, COLORREF colour);

    // Where the colour popup is opened; tests replace it. It gets the cell's
    // colour and the source's palette colour ("Default"), and calls back with
    // the chosen colour.
    using ColourChooser =
        std::function<void(wxWindow* parent, const wxRect& screenCell, COLORREF current,
                           COLORREF automatic, std::function<void(COLORREF)> chosen)>;
    static void SetColourChooser(ColourChooser chooser);

  protected:
    wxWindow* CreateViewWindow(wxWindow* parent) override;
    // A grid whose row heading joins the two rows of a source.
    CGridCtrl* MakeGrid() override;

  private:
    // A source's name and the word for its condition ("ended"), kept whole;
    // the name cell shows the name fitted to the column, the row heading the
    // word.
    struct SourceName {
        std::string name;
        std::string state;
    };

    void BuildGrid();
    void WriteNames();
    // Writes the names again and fits the columns to them.
    void ShowNames();
    // Widens each column until its texts (and its heading's lines) show
    // whole, then narrows the name column until the loss counters beside it
    // fit the grid's width, down to the width its heading and addresses need.
    void FitColumns();
    // Writes each name into its cell, shortened at its end to the column's
    // width.
    void WriteFittedNames();
    // The tooltip of the cell under the pointer (grid window coordinates).
    void ShowNameTip(const wxPoint& position);
    // Tells why the name of the source of row cannot be edited.
    void TellNotRenamable(long row);
    void ShowNotice();
    // Wraps the notice to the pane's width and sizes its box; lays the pane
    // out again unless the pane is about to.
    void LayOutNotice(bool relayOut);
    size_t SourceCount() const;
    bool IsNameCell(int col, long row) const;
    void SetUpdateSubscription(bool on);
    void ClearSourceViews();
    // Tells of each masked source whose condition changed since last told
    // (an ended replay is only marked), in the source's notice window.
    void TellConditions(uint32_t sourceMask);

    CGridCellStore cells_{kColumns};
    wxScrolledWindow* noticeBox_ = nullptr;
    wxStaticText* notice_ = nullptr;
    wxString noticeText_;            // unwrapped
    int noticeWidth_ = 0;            // the pane's width it was wrapped for
    std::vector<SourceName> names_;  // by source index
    std::atomic<uint32_t> changedMask_{0};
    // The sources whose names say that they have ended.
    std::atomic<uint32_t> endedShown_{0};
    // The condition of each source the user was last told of (UI thread).
    std::array<SourceCondition, kMaxPacketSources> conditionsTold_{};
    // Each source's notice window, brought up to date rather than stacked.
    std::array<wxWeakRef<CSourceConditionNotice>, kMaxPacketSources> notices_;
    int labelWidth_ = 0;  // the row heading's width without condition words
    int activeSources_ = 0;
    CPacketSourceViewUpdateNotificationSink updateSink_;
    bool updateSubscribed_ = false;
    bool gridBuilt_ = false;

    wxDECLARE_DYNAMIC_CLASS(CPacketSourceView);
};
