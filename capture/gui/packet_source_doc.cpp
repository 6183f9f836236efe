/*
 * Gives the Packet Sources document the capture manager's source list when the framework creates
 * it, and hands out sources by index.
 */
#include "capture/gui/packet_source_doc.h"

#include "capture/capture_manager.h"
#include "capture/gui/capture_app_context.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketSourceDoc, wxDocument);

bool CPacketSourceDoc::OnNewDocument() {
    if (!wxDocument::OnNewDocument()) return false;
    CCaptureAppContext* context = GetCaptureAppContext();
    sources_ = context ? &context->GetCaptureManager().Sources() : nullptr;
    return true;
}

// Null when no list was bound or the index is past its end.
CPacketSource* CPacketSourceDoc::Source(size_t index) const {
    return sources_ && index < sources_->size() ? (*sources_)[index].get() : nullptr;
}
