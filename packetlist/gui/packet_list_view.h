#pragma once

#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/ring_buffer_data_src.h"

// The list view of a live packet list: the rows of the document's ring that
// pass the frame's view filter.
class CPacketListView : public CBasePacketListView {
  public:
    ~CPacketListView() override { DestroyGrid(); }

    CBufferDataSrcBase& DataSource() override { return source_; }
    CRingBufferDataSrc& RingSource() { return source_; }

    // Builds the rows again from the sink's records by the view filter.
    void Refilter() override;
    void OnInitialUpdate() override;

  private:
    CRingBufferDataSrc source_;

    wxDECLARE_DYNAMIC_CLASS(CPacketListView);
};
