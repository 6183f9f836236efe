#pragma once

#include "packetlist/file_buffer_data_src.h"
#include "packetlist/gui/base_packet_list_view.h"

// The list view of a packet list opened from a file: one row per stored
// record that passes the frame's view filter.
class CFilePacketListView : public CBasePacketListView {
  public:
    ~CFilePacketListView() override { DestroyGrid(); }

    CBufferDataSrcBase& DataSource() override { return source_; }
    CFileBufferDataSrc& FileSource() { return source_; }

    void Refilter() override;
    void OnInitialUpdate() override;

  private:
    CFileBufferDataSrc source_;

    wxDECLARE_DYNAMIC_CLASS(CFilePacketListView);
};
