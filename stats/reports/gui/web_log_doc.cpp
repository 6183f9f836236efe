/*
 * On close, stops collecting, detaches the packet sink from the document before closing it, then
 * runs the base class close.
 */
#include "stats/reports/gui/web_log_doc.h"

#include "capture/packet_sink.h"

wxIMPLEMENT_DYNAMIC_CLASS(CWebLogDoc, wxDocument);

bool CWebLogDoc::OnCloseDocument() {
    SetClosing();
    OnStopCollect();
    if (CPacketSink* sink = GetPacketSink()) {
        vexaBaseDoc::SetPacketSink(nullptr);
        sink->Close();
    }
    return vexaBaseDoc::OnCloseDocument();
}
