/*
 * Empties a file buffer block by block, telling the sink of each drop before that block's
 * resources go.
 */
#include "capture/file_buffer.h"

#include <cstdlib>

#include "capture/packet_sink.h"
#include "decode/packet_decode_info.h"

void CFileBuffer::Clear() {
    for (FBMemBlock& block : blocks_) {
        if (sink_) sink_->NotifyDrop(&block, block.decodeInfo);
        if (block.decodeInfo) block.decodeInfo->Release();
        block.decodeInfo = nullptr;
        // Blocks that hold a file offset have no pointer in the union, so only owned copies are
        // freed.
        if (ownsData) std::free(block.data);
    }
    blocks_.clear();
}
