#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "capture/packet_sink.h"

class CPacketSinkView;
class omComboDocTemplate;
class wxDocManager;
class wxDocTemplate;
class wxDocument;

// The templates made at start-up: the Packet Sources template (kept by the
// application, not by the document manager) and one document template per
// kind of capture document (the document manager's).
struct AppTemplates {
    omComboDocTemplate* packetSources = nullptr;
    std::map<SinkDocumentKind, wxDocTemplate*> documents;
};
AppTemplates CreateAppTemplates(wxDocManager* manager);

// The sink view of the Packet Sources document (its last view), or null.
CPacketSinkView* FindSinkView(wxDocument* packetSources);

// Opens the sink's document through the template (a sink-carrying one);
// null when there is none or no document opened.
wxDocument* OpenDocumentWithSink(wxDocTemplate* docTemplate, CPacketSink* sink,
                                 const std::string& path);

// Documents made by the sink view: a stored packet list with a "Memory
// Buffer" sink; a document of sink type n; a document of the named sink type
// with the file as its settings.
wxDocument* CreateSinkForFile(CPacketSinkView& view, const std::string& path);
wxDocument* CreateSinkOfIndex(CPacketSinkView& view, size_t n);
wxDocument* CreateSinkOfTypeWithSettings(CPacketSinkView& view, uint32_t nameId,
                                         const std::string& path);

// Posts the colour reset job of a packet-list document; false when the
// document is none or the post failed.
bool PostResetPacketTypes(wxDocument* doc);
