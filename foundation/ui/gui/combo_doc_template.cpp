/*
 * A template that holds one document and one docking bar through weak references, so either can go
 * elsewhere and leave the template's pointer null. OpenDocumentFile reuses or makes the document,
 * then makes the bar with the view's frame inside and docks it on the main frame. Only then does
 * it load the file or start a new document. A failure undoes only what that call made.
 */
#include "foundation/ui/gui/combo_doc_template.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "foundation/ui/gui/combo_doc_frame.h"
#include "foundation/ui/gui/size_control_bar.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

constexpr int kCreateDocFailedStringId = 61700;

wxString ResString(int id) { return wxString::FromUTF8(std::string(LoadResString(id))); }

}  // namespace

omComboDocTemplate::omComboDocTemplate(wxDocManager* manager, int resourceId, wxClassInfo* docClass,
                                       wxClassInfo* barClass, wxClassInfo* frameClass,
                                       wxClassInfo* viewClass, int titleStringId, int barId,
                                       int extra)
    : wxDocTemplate(manager, wxString(), wxString(), wxString(), wxString(), wxString(), wxString(),
                    docClass, viewClass, wxTEMPLATE_INVISIBLE),
      resourceId_(resourceId),
      barClass_(barClass),
      frameClass_(frameClass),
      barId_(barId),
      extra_(extra) {
    // The manager neither lists nor deletes this template; its documents still
    // reach the manager through it.
    manager->DisassociateTemplate(this);
    // With 0 the title stays empty, and SetDefaultTitle falls back to the document name.
    if (titleStringId != 0) title_ = ResString(titleStringId);
}

omComboDocTemplate::~omComboDocTemplate() {
    // The bar's frame deletes the views, and the last view the document.
    if (omSizeControlBar* bar = bar_.get()) bar->Destroy();
    // The document's template pointer is cleared before it is deleted, since this template is
    // itself being destroyed.
    if (wxDocument* doc = doc_.get()) {
        doc->SetDocumentTemplate(nullptr);
        delete doc;
    }
}

void omComboDocTemplate::AddDocument(wxDocument* doc) {
    doc_ = doc;
    if (doc) doc->SetDocumentTemplate(this);
}

void omComboDocTemplate::RemoveDocument(wxDocument* doc) {
    // Only the held document is dropped; any other document leaves doc_ as it is.
    if (doc_.get() == doc) doc_.Release();
}

wxString omComboDocTemplate::DocString(int index) const {
    // Empty fields are kept, so indices stay in place: in "A\n\nC", index 1 is "" and index 2 is
    // "C". An index past the end gives "".
    wxStringTokenizer parts(ResString(resourceId_), "\n", wxTOKEN_RET_EMPTY_ALL);
    for (int i = 0; parts.HasMoreTokens(); ++i) {
        wxString part = parts.GetNextToken();
        if (i == index) return part;
    }
    return wxString();
}

void omComboDocTemplate::SetDefaultTitle(wxDocument* doc) const {
    wxString title = title_;
    if (title.empty()) title = DocString(1);
    if (title.empty()) title = ResString(kStrUntitled);
    doc->SetTitle(title);
}

void omComboDocTemplate::DiscardNew(wxDocument* doc, bool barMade) {
    // Destroying the bar can delete the document with its last view. The weak reference then turns
    // null, so the document is not deleted twice.
    wxWeakRef<wxDocument> alive(doc);
    if (barMade) {
        // The views in the bar refer to the document: they go first.
        if (omSizeControlBar* bar = bar_.get()) bar->Destroy();
        bar_.Release();
    }
    if (wxDocument* d = alive.get()) {
        RemoveDocument(d);
        delete d;
    }
}

wxDocument* omComboDocTemplate::OpenDocumentFile(const wxString& path, bool makeVisible) {
    // Without an omMDIComboDocFrame as top window there is nowhere to dock, and nothing is made.
    auto* main = dynamic_cast<omMDIComboDocFrame*>(wxTheApp->GetTopWindow());
    if (!main) return nullptr;

    wxDocument* doc = doc_.get();
    const bool created = doc == nullptr;
    if (doc) {
        // An existing document first offers to save its changes; declining aborts the open.
        if (!doc->OnSaveModified()) return nullptr;
    } else {
        doc = DoCreateDocument();
        if (!doc) {
            wxMessageBox(ResString(kCreateDocFailedStringId));
            return nullptr;
        }
        AddDocument(doc);
    }

    bool barMade = false;
    if (!bar_) {
        wxObject* made = barClass_ ? barClass_->CreateObject() : nullptr;
        auto* bar = dynamic_cast<omSizeControlBar*>(made);
        const wxPoint origin = main->GetClientAreaOrigin();
        const wxRect rect(origin, barSize_);
        omCreateContext context{GetViewClassInfo(), doc};
        if (!bar || !bar->CreateBar(main, frameClass_, context, title_, &rect, barId_)) {
            // A bar that got a native window goes through Destroy. Otherwise the made object is
            // deleted, even when it was not a bar at all.
            if (bar && bar->GetHandle()) {
                bar->Destroy();
            } else {
                delete made;
            }
            // Only a document made by this call is discarded; an existing one stays.
            if (created) DiscardNew(doc, false);
            return nullptr;
        }
        // The pane name comes from the bar's own id, which is kept for the next time.
        barId_ = bar->GetBarId();
        main->DockBarLeft(bar, omSizeControlBar::PaneName(barId_), title_, rect.GetSize());
        bar_ = bar;
        barMade = true;
    }

    if (!path.empty()) {
        const bool wasModified = doc->IsModified();
        wxBusyCursor wait;
        if (!doc->OnOpenDocument(path)) {
            if (created) {
                DiscardNew(doc, barMade);
            } else if (doc->IsModified()) {
                SetDefaultTitle(doc);
                doc->OnNewDocument();
                SetDefaultTitle(doc);
            } else {
                doc->Modify(wasModified);
            }
            return nullptr;
        }
        doc->SetFilename(path);
    } else {
        // wx's new-document step names the document itself: the template's
        // title is given again afterwards.
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (created) DiscardNew(doc, barMade);
            return nullptr;
        }
        SetDefaultTitle(doc);
    }

    // This runs on every successful open, including a reopen into a bar that already exists.
    bar_->GetChildFrame()->InitialUpdateFrame(doc, makeVisible);
    return doc;
}
