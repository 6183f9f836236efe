#pragma once

#include <wx/docview.h>
#include <wx/weakref.h>

class omSizeControlBar;

// A document template whose single document lives in a docking bar of the
// main frame instead of an MDI child frame. The application keeps it (it is
// not offered by the document manager) and deletes it at exit.
class omComboDocTemplate : public wxDocTemplate {
  public:
    // manager is the application's document manager (required). resourceId names the template's
    // document strings in the string table
    // ("\n"-separated, the second being the document name); titleStringId (or 0)
    // the bar's title; barId the bar's id (59440: the next running id).
    omComboDocTemplate(wxDocManager* manager, int resourceId, wxClassInfo* docClass,
                       wxClassInfo* barClass, wxClassInfo* frameClass, wxClassInfo* viewClass,
                       int titleStringId, int barId, int extra);
    ~omComboDocTemplate() override;

    // The single document, or null.
    wxDocument* GetDocument() const { return doc_.get(); }
    void AddDocument(wxDocument* doc);
    void RemoveDocument(wxDocument* doc);

    // Gives the document the template's title, else its document name, else "Untitled".
    void SetDefaultTitle(wxDocument* doc) const;

    // Opens the document in the bar (making both the first time): from a
    // file with a path, else a new empty one. Null on failure.
    wxDocument* OpenDocumentFile(const wxString& path, bool makeVisible = true);

    omSizeControlBar* GetBar() const { return bar_.get(); }
    // The size the bar is docked with when it is made (250 x 200 unless set).
    void SetBarSize(const wxSize& size) { barSize_ = size; }
    int GetBarId() const { return barId_; }
    const wxString& GetTitleText() const { return title_; }

  private:
    wxString DocString(int index) const;
    // Gives up a document made by the current open, with the bar made for it.
    void DiscardNew(wxDocument* doc, bool barMade);

    int resourceId_;
    wxClassInfo* barClass_;
    wxClassInfo* frameClass_;
    wxString title_;
    int barId_;
    int extra_;
    wxWeakRef<wxDocument> doc_;
    wxWeakRef<omSizeControlBar> bar_;
    wxSize barSize_{250, 200};
};
