#pragma once

#include "packetlist/gui/vexa_doc.h"

// The live packet list over a ring-buffered sink: rows are added as packets
// arrive and go when the ring drops their records.
class CPacketListDoc : public CVexaDoc {
  public:
    CBufferIterator* CreatePacketIterator() override;

  protected:
    void OnSinkPacket(CPacket* packet) override;
    void OnSinkDrop(void* item) override;

  private:
    wxDECLARE_DYNAMIC_CLASS(CPacketListDoc);
};

// The packet list of a file opened from disk: its sink's file buffer holds
// the records, and its views build their rows from the buffer.
class CFilePacketListDoc : public CVexaDoc {
  public:
    // Reads through a mapping of its own that shares the document's when the
    // buffer holds file offsets; null when that fails.
    CBufferIterator* CreatePacketIterator() override;

  private:
    wxDECLARE_DYNAMIC_CLASS(CFilePacketListDoc);
};
