#pragma once

#include <mutex>

#include "foundation/ui/gui/window_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/vexa_doc.h"
#include "packetlist/packet_list_data_src.h"

class CBufferDataSrcBase;
class CPacketDecodeInfo;
class PacketDecodeRequest;

// Base of the packet-list views: the packet grid over the derived view's data
// source, its columns, and the detail decode of the row the user moves to.
// Column layouts may be worked out on the worker thread (under the
// document's lock); the grid and the data source take them on the UI thread.
class CBasePacketListView : public omWindowView, public IF_PacketListViewLink {
  public:
    CBasePacketListView();
    ~CBasePacketListView() override;

    virtual CBufferDataSrcBase& DataSource() = 0;
    void Refilter() override = 0;

    // The frame's container (views, view settings, dump writer).
    void SetContainer(CPacketViewContainer* container) { container_ = container; }
    CPacketViewContainer* Container() const { return container_; }
    CPacketGrid* Grid() const { return grid_.get(); }
    const CPacketListDataSrc& Columns() const { return columns_; }

    // Works out the view's columns (the sink's list first, or the view's
    // copied to the sink) and gives them to the data source and the grid.
    void ApplyColumnLayoutNow(bool sinkFirst);

    // IF_PacketListViewLink: column settings on the worker thread.
    void CopyColumnsFromSink(const omDir& sinkSettings) override;
    void CopyColumnsToSink(omDir& sinkSettings) override;
    void ApplyColumnLayout() override;
    void Repaint() override;

    // Posts the detail decode of the request into the container's dump
    // writer to the worker, as a job of the container; the request is
    // released when the job is dropped, or when the document has let the
    // container go.
    void PostDecodeRequest(PacketDecodeRequest* request);
    // Decodes a row into the panes (a decode still under way gives way).
    void DecodeRow(long row);
    // The one home of what the panes show: the highlighted row under the
    // cursor, else the highlighted row they show, else the highlighted row
    // nearest the cursor (the cursor goes to it); with no row highlighted,
    // the panes are emptied. The grid calls it whenever its highlight changed.
    void ShowHighlightedRow();
    // Selects the row alone, with the cursor on it, and decodes it: what the
    // panes show is what is selected.
    void ShowRow(long row);
    void ShowCursorRow();
    // Decodes the row the panes show again (new detail level, fonts or
    // names); nothing when they show none.
    void DecodeShownRowAgain();
    // Lets the data source tell the grid its rows now (while collecting the
    // tick also does), auto scrolling off meanwhile.
    void RefreshRows();

    void OnUpdateHint(wxView* sender, int hint, void* object) override;
    // After the rows are made: the row the grid's cursor went to as its
    // first rows came is shown, selected.
    void OnInitialUpdate() override;

    // Made by a document template: the view opens a packet-list frame in
    // the main window and shows itself at its top.
    bool OnCreate(wxDocument* document, long flags) override;
    // Closing one of several windows of a document leaves the document;
    // the last one closes it.
    bool OnClose(bool deleteWindow) override;
    // The titles of the document's windows follow its name.
    void OnChangeFilename() override;
    // Titles every window of the document (but `leaving`, which is closing):
    // the document's name, numbered ":1", ":2", ... in the windows' order
    // while there is more than one, marked "*" while the document is modified.
    static void TitleWindows(wxDocument& document, const wxView* leaving);
    // Cancels this view's queued detail decode and waits for the running
    // one (it writes into the frame's panes through the container's dump
    // writer): the request is free afterwards.
    void CancelDecode();
    // Leaves the frame's container and the document: no capture thread adds
    // rows to the data source and no decode writes into the panes from here
    // on. The frame calls it when it goes first.
    void LeaveContainer();

    // Commands the frame passes to its list view. The bookmark is bit 0 of a
    // row's flags.
    void ToggleBookmark();
    // Goes to the next or previous bookmarked row; false (a beep, the row
    // kept) when there is none.
    bool MoveToBookmark(bool forward);
    void RemoveAllBookmarks();
    // The current row's time becomes the document's relative time origin.
    void SetRelativeTimeOrigin();
    void ToggleAutoScroll();

  protected:
    wxWindow* CreateViewWindow(wxWindow* parent) override;
    CVexaDoc* Document() const;
    // The settings tree whose column lists and widths every list shares.
    static omDir SettingsRoot();
    // Leaves the container and the grid while the derived view's data
    // source still lives; the derived views call it first in their
    // destructors.
    void DestroyGrid();
    // Around making the rows again (Refilter): the packet the panes show
    // (referenced; null when they show none), and afterwards its row
    // selected again or, when the rows no longer hold it or none was shown,
    // the selection and the panes emptied.
    CPacketDecodeInfo* ShownPacket();
    void FollowShownPacket(CPacketDecodeInfo* shown);

  private:
    // No row selected and none shown: the panes are emptied.
    void ShowNoRow();
    // The panes show nothing; the highlight stays as it is.
    void ClearPanes();
    // The row the panes show and its packet's decode record (the reference
    // is taken over), or -1 and null.
    void SetShownPacket(long row, CPacketDecodeInfo* info);
    // The row holds the packet the panes show.
    bool ShowsPacketOf(long row);
    // Gives a layout to the data source and the grid (UI thread).
    void UseLayout(const PacketListColumnLayout& layout);
    void TakePendingLayout();
    // Gives the columns of the layout in use their widths again for the
    // grid's font: the widths the user gave column kinds as they are, the
    // others fitted anew.
    void RefitColumns();

    CPacketViewContainer* container_ = nullptr;
    wxWeakRef<CPacketGrid> grid_;
    long shownRow_ = -1;  // the row whose packet the panes show, -1: none
    // The packet the panes show (a reference held): rows move under it as
    // the ring drops packets and views are filtered again.
    CPacketDecodeInfo* shownInfo_ = nullptr;
    CPacketListDataSrc columns_;
    PacketListColumnLayout layout_;  // the layout in use
    std::mutex pendingLock_;
    PacketListColumnLayout pending_;
    bool hasPending_ = false;
};
