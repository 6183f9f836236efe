#pragma once

#include <wx/docview.h>

#include <string>

class CPacketSink;

// A document template that carries a packet sink to the document it makes:
// the sink is parked for the length of one open, and the template's document
// creation hands it to the new capture document (packet list, statistics,
// report, scheduled collector, load over time, web log) before its views
// exist.
class CPacketSinkDocTemplate : public wxDocTemplate {
  public:
    // wxDocTemplate's arguments, and the class of the frames its views open
    // (null when the views make their own).
    CPacketSinkDocTemplate(wxDocManager* manager, const wxString& description,
                           const wxString& filter, const wxString& directory,
                           const wxString& extension, const wxString& docTypeName,
                           const wxString& viewTypeName, wxClassInfo* docClass,
                           wxClassInfo* viewClass, wxClassInfo* frameClass = nullptr,
                           long flags = wxTEMPLATE_VISIBLE);

    // Opens the file at `path` (empty: a new document) as a document of this
    // template holding `sink`; null when no document opened. A document that
    // fails leaves the sink untouched and without a document.
    virtual wxDocument* OpenDocumentFileWithSink(CPacketSink* sink, const std::string& path,
                                                 bool makeVisible);

    // The title of the next new document: the document name and a running
    // number of the template's new documents from 1 ("PacketList1").
    wxString NextDefaultTitle();
    // Whether the open in progress wants its frame shown.
    bool OpeningVisible() const { return visible_; }

  protected:
    wxDocument* DoCreateDocument() override;

  private:
    wxClassInfo* frameClass_;
    CPacketSink* parked_ = nullptr;
    bool visible_ = true;
    int untitledCount_ = 0;
};
