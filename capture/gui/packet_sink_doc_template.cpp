/*
 * Document template that hands a packet sink to the document it creates. OpenDocumentFileWithSink
 * parks the sink and the visibility wish, and lets wxDocTemplate::CreateDocument build the
 * document and its views, while DoCreateDocument passes the parked sink on. It then runs the new
 * or open step itself and asks each window view to fill itself. The parked sink is cleared right
 * after creation and visible_ returns to true on every exit, so neither carries over to a later
 * open.
 */
#include "capture/gui/packet_sink_doc_template.h"

#include <filesystem>

#include "capture/gui/capture_doc_base.h"
#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/window_view.h"

CPacketSinkDocTemplate::CPacketSinkDocTemplate(wxDocManager* manager, const wxString& description,
                                               const wxString& filter, const wxString& directory,
                                               const wxString& extension,
                                               const wxString& docTypeName,
                                               const wxString& viewTypeName, wxClassInfo* docClass,
                                               wxClassInfo* viewClass, wxClassInfo* frameClass,
                                               long flags)
    : wxDocTemplate(manager, description, filter, directory, extension, docTypeName, viewTypeName,
                    docClass, viewClass, flags),
      frameClass_(frameClass) {}

wxString CPacketSinkDocTemplate::NextDefaultTitle() {
    return GetDocumentName() + wxString::Format("%d", ++untitledCount_);
}

wxDocument* CPacketSinkDocTemplate::OpenDocumentFileWithSink(CPacketSink* sink,
                                                             const std::string& path,
                                                             bool makeVisible) {
    parked_ = sink;
    visible_ = makeVisible;
    const wxString file = FileNameToWx(path);
    // An empty path makes a new document; a given path is created silently and opened below.
    wxDocument* document = CreateDocument(file, path.empty() ? wxDOC_NEW : wxDOC_SILENT);
    parked_ = nullptr;
    if (!document) {
        visible_ = true;
        return nullptr;
    }
    document->SetDocumentName(GetDocumentName());
    // The new or open step runs here, after creation, with the sink already in the document.
    const bool opened = path.empty() ? document->OnNewDocument() : document->OnOpenDocument(file);
    visible_ = true;
    if (!opened) {
        // The sink stays with its list, which deletes it; the document lets
        // go of it before it goes.
        if (auto* capture = dynamic_cast<IF_CaptureDocument*>(document)) {
            // The sink is detached first, so the document's teardown does not reach it.
            capture->SetPacketSink(nullptr);
        }
        // Cleared so the document is not treated as having unsaved changes while its views are
        // deleted.
        document->Modify(false);
        document->DeleteAllViews();
        return nullptr;
    }
    // A name without a title of its own shows its bytes that are no UTF-8
    // as escapes.
    if (!path.empty() && document->GetTitle().empty()) {
        document->SetTitle(ShownText(std::filesystem::path(path).filename().string()));
        for (wxView* view : document->GetViewsVector()) view->OnChangeFilename();
    }
    // Only opened files go into the history; a new document has no file.
    if (!path.empty() && GetDocumentManager()) GetDocumentManager()->AddFileToHistory(file);
    // The windows were made before the document had its contents: now they
    // fill themselves.
    for (wxObject* view : document->GetViews()) {
        if (auto* windowView = dynamic_cast<omWindowView*>(view)) windowView->OnInitialUpdate();
    }
    return document;
}

wxDocument* CPacketSinkDocTemplate::DoCreateDocument() {
    wxDocument* document = wxDocTemplate::DoCreateDocument();
    if (auto* capture = dynamic_cast<IF_CaptureDocument*>(document)) {
        capture->SetPacketSink(parked_);
    }
    return document;
}
