#include "decode/info_step.h"

bool StoreLayer(CPacket& packet, int level, const omDecodeDataElem* elem) {
    packet.filterMask &= elem->FilterMask();
    if ((packet.filterMask & packet.wantedBits) == 0) return false;
    if (level >= kLayerLink && level <= kLayerHighest) packet.decodeInfo->Layer(level) = elem;
    return true;
}

int HandOverInfo(CPacket& packet, int level, const omDecodeDataElem* next) {
    if (!StoreLayer(packet, level, next)) return 0;
    return next->info ? next->info(&packet) : 1;
}

int StoreDamagedLayer(CPacket& packet, int level, const omDecodeDataElem* damaged) {
    packet.decodeInfo->MarkLayersUnknownFrom(level);
    if (level >= kLayerLink && level <= kLayerHighest) packet.decodeInfo->Layer(level) = damaged;
    return 0;
}
