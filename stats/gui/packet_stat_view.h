#pragma once

#include <wx/window.h>

#include "foundation/ui/gui/window_view.h"

class CPacketStatDoc;
class CStatDataSrc;
class CStatGrid;

// One statistics window of a document: a statistics grid over a data source
// of its own, made from the document's collector, so that every view sorts
// on its own. Its columns come from the sink's "stats"/"cols" settings, their
// widths from the application's "ColWidth" store.
//
// Everything runs on the UI thread; the document's tick and row notices reach
// the data source under the document's lock.
class CPacketStatView : public omWindowView {
  public:
    CPacketStatView();
    ~CPacketStatView() override;

    CPacketStatDoc* StatDocument() const;
    CStatGrid* Grid() const { return grid_; }
    // The view's data source (document's lock held when other threads run).
    CStatDataSrc* DataSource() const { return source_; }

    // Takes a data source from the document when the view has none, and
    // shows it with the column layout.
    void AttachDataSource();
    // Lets go of the data source: the grid shows nothing, the source forgets
    // its collector and is deleted.
    void DetachDataSource();
    // Applies changed column settings, keeping the rows (they lose their sort).
    void RebuildColumns();
    // Sets the data source's columns from "cols" and the grid's columns and
    // widths; nothing changes when the settings have no "cols".
    void ApplyColumnLayout(CPacketStatDoc& document, CStatDataSrc& source);

    // Made by the document template: the view opens a statistics frame in
    // the main MDI frame and shows itself there.
    bool OnCreate(wxDocument* document, long flags) override;
    void OnUpdateHint(wxView* sender, int hint, void* object) override;
    bool OnClose(bool deleteWindow) override;

  protected:
    wxWindow* CreateViewWindow(wxWindow* parent) override;

  private:
    // Leaves the document's list and lets go of the data source.
    void Teardown();
    void OnGridDestroyed(wxWindowDestroyEvent& event);

    CStatGrid* grid_ = nullptr;  // null once the window is gone
    CStatDataSrc* source_ = nullptr;
    CPacketStatDoc* registeredWith_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CPacketStatView);
};
