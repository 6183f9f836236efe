#pragma once

#include <cstdint>
#include <utility>

#include "capture/ring_array.h"
#include "decode/packet_decode_info.h"
#include "foundation/values/text_buffer.h"

// One row of a live packet list: its text, the record copy in the ring and
// one reference to the record's decode record. Releasing a row releases the
// reference and the text.
struct CBufferedPacketData {
    omTextBuffer text;
    uint8_t* record = nullptr;
    CPacketDecodeInfo* decodeInfo = nullptr;

    CBufferedPacketData() = default;
    ~CBufferedPacketData() { ReleaseInfo(); }
    CBufferedPacketData(CBufferedPacketData&& other) noexcept
        : text(std::move(other.text)),
          record(std::exchange(other.record, nullptr)),
          decodeInfo(std::exchange(other.decodeInfo, nullptr)) {}
    CBufferedPacketData& operator=(CBufferedPacketData&& other) noexcept {
        if (this != &other) {
            ReleaseInfo();
            text = std::move(other.text);
            record = std::exchange(other.record, nullptr);
            decodeInfo = std::exchange(other.decodeInfo, nullptr);
        }
        return *this;
    }

  private:
    void ReleaseInfo() {
        if (decodeInfo) decodeInfo->Release();
        decodeInfo = nullptr;
    }
};

using CBufferedPacketDataArray = CRingArray<CBufferedPacketData>;
