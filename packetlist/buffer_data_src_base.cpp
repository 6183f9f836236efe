#include "packetlist/buffer_data_src_base.h"

#include <cstring>

#include "addressdb/addr_group_info.h"
#include "addressdb/address_info.h"
#include "capture/device_info.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"

namespace {

IF_AddressInfo* AddressOfColumn(int id, const CPacketDecodeInfo& info) {
    if (id >= kColMacSrcRaw && id < kColMacDestRaw) return info.l2Source;
    if (id >= kColMacDestRaw && id < kColL3SrcRaw) return info.l2Destination;
    if (id >= kColL3SrcRaw && id < kColL3DestRaw) return info.l3Source;
    if (id >= kColL3DestRaw && id < kColRelativeTime) return info.l3Destination;
    if (id == kColMacGrpSrc || id == kColMacGrpSrc + 1) return info.l2Source;
    if (id == kColMacGrpDest || id == kColMacGrpDest + 1) return info.l2Destination;
    if (id == kColL3GrpSrc || id == kColL3GrpSrc + 1) return info.l3Source;
    if (id == kColL3GrpDest || id == kColL3GrpDest + 1) return info.l3Destination;
    if (id >= kColVlanRaw && id < kColMark) return info.vlan;
    return nullptr;
}

bool IsGroupColumn(int id) {
    return (id >= kColMacGrpSrc && id <= 32) || id == kColVlanGrp || id == 36;
}

// The group of an address, or the address itself when it has none.
IF_AddressInfo* GroupOrSelf(IF_AddressInfo* info) {
    if (!info) return nullptr;
    if (const auto* addr = dynamic_cast<const CAddrInfo*>(info)) {
        if (CAddrGroupInfo* group = addr->Group()) return group;
    }
    return info;
}

const omDecodeDataElem* DescriptorOfColumn(int id, CPacketDecodeInfo& info) {
    switch (id) {
        case kColLayer2:
            return info.link;
        case kColLayer3:
            return info.network;
        case kColLayer4:
            return info.transport;
        case kColUpperA:
            return info.higher;
        case kColUpperB:
            return info.highest;
        case kColHighest:
            return info.TopLayer();
        default:
            return nullptr;
    }
}

void SetTextColorUnlessAutomatic(CUGCell* cell, uint32_t color) {
    if (color != 0) cell->SetTextColor(color);
}

// Writes the decimal digits of a number when they fit its field (at most
// maxDigits); nothing otherwise. Returns the digits written.
size_t PutBounded(char* out, uint32_t value, uint32_t maxDigits) {
    char digits[10];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (count > maxDigits) return 0;
    for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

}  // namespace

size_t CBufferDataSrcBase::FormatRowText(const CTimeReference& time, uint64_t timestamp,
                                         uint32_t frameLength, uint32_t lost, char (&out)[48]) {
    // 15 + 3 + 6 + 1 + 8 + 7 characters and the zero fit the 48.
    size_t n =
        time.FormatAbsolute(static_cast<int64_t>(timestamp), std::span<char>(out, sizeof out));
    std::memcpy(out + n, "  (", 3);
    n += 3;
    n += PutBounded(out + n, frameLength, 6);
    out[n++] = ')';
    if (lost != 0) {
        char count[10];
        if (const size_t digits = PutBounded(count, lost, 7)) {
            std::memcpy(out + n, "  Lost: ", 8);
            n += 8;
            std::memcpy(out + n, count, digits);
            n += digits;
        }
    }
    out[n] = '\0';
    return n;
}

const void* CBufferDataSrcBase::CellObject(int id, CPacketDecodeInfo* info) {
    if (!info) return nullptr;
    if (const omDecodeDataElem* descriptor = DescriptorOfColumn(id, *info)) {
        return descriptor->representative;
    }
    if (id >= kColDeviceRaw && id < kColMacGrpSrc) return info->GetDeviceInfo();
    IF_AddressInfo* address = AddressOfColumn(id, *info);
    return IsGroupColumn(id) ? GroupOrSelf(address) : address;
}

bool CBufferDataSrcBase::ShowCellContextMenu(int col, long row, AddrScreenPoint where) {
    const int id = ColumnId(col);
    if (id < 0 || id == kColMark) return false;
    CPacketDecodeInfo* info = GetRowDecodeInfo(row);
    if (!info) return false;
    IF_AddressInfo* address = AddressOfColumn(id, *info);
    if (IsGroupColumn(id)) address = GroupOrSelf(address);
    // The reference keeps the address alive while the menu runs its loop.
    if (address) address->ShowContextMenu(where);
    info->Release();
    return address != nullptr;
}

int CBufferDataSrcBase::ColumnId(int col) const {
    if (col == -1) return kColMark;
    if (col < 0 || col >= static_cast<int>(columns_.size())) return -1;
    return columns_[static_cast<size_t>(col)].id;
}

void CBufferDataSrcBase::FillOutsideCell(int col, long adjustedRow, CUGCell* cell) const {
    if (adjustedRow < 0) {
        if (col >= 0 && col < static_cast<int>(columns_.size())) {
            cell->SetText(columns_[static_cast<size_t>(col)].heading.c_str());
        }
        return;
    }
    cell->SetText("?");
}

void CBufferDataSrcBase::FillRowCell(int id, long row, CPacketDecodeInfo* info, const char* rowText,
                                     uint64_t timestamp, CUGCell* cell) {
    if (id == kColMark) {
        cell->SetCellType(markCellType_);
        // The value carries the flags; the shape type draws bit 0 of its parameter.
        cell->SetUInt32(info ? info->Flags() : 0);
        cell->SetParam(info ? info->Flags() : 0);
        cell->SetBackColor(kMarkBackColor);
        return;
    }
    if (row != cachedRow_) {
        cachedColor_ = info ? static_cast<COLORREF>(info->BackColor()) : kDefaultPacketBackColor;
        cachedRow_ = row;
    }
    cell->SetBackColor(cachedColor_);
    if (!info) return;
    const CDeviceInfo* device = info->GetDeviceInfo();
    char text[48];
    switch (id) {
        case kColTimeAndLength:
            cell->SetText(rowText);
            if (device) SetTextColorUnlessAutomatic(cell, device->textColor);
            return;
        case kColRelativeTime:
        case kColRelativeSeconds: {
            const auto t = static_cast<int64_t>(timestamp);
            if (id == kColRelativeTime) {
                time_.FormatRelative(t, text);
            } else {
                time_.FormatRelativeSeconds(t, text);
            }
            cell->SetText(text);
            if (device) SetTextColorUnlessAutomatic(cell, device->textColor);
            return;
        }
        case kColUpperC:
            return;
        default:
            break;
    }
    if (const omDecodeDataElem* descriptor = DescriptorOfColumn(id, *info)) {
        if (id == kColUpperB) return;  // no text of its own
        cell->SetText(descriptor->name ? descriptor->name : "");
        // Names of one family share their beginning ("ICMPv6 - ..."): a cut
        // one says so.
        cell->SetAlignment(kUgTextEllipsisEnd);
        SetTextColorUnlessAutomatic(cell, static_cast<uint32_t>(descriptor->TextColor()));
        return;
    }
    if (id >= kColLayer2 && id <= kColHighest) return;

    IF_AddressInfo* address = nullptr;
    int which = 0;  // 0 raw text, 1 system name, 2 user name
    const char* none = "";
    if (id >= kColDeviceRaw && id < kColMacGrpSrc) {
        address = device ? device->macAddressInfo : nullptr;
        which = id - kColDeviceRaw;
        none = "?";
    } else if (id >= kColMacSrcRaw && id < kColRelativeTime) {
        address = AddressOfColumn(id, *info);
        which = (id - kColMacSrcRaw) % 3;
        if (id < kColL3SrcRaw) none = "?";
    } else if (id == kColVlanRaw || id == kColVlanRaw + 1) {
        address = info->vlan;
        which = id == kColVlanRaw ? 0 : 2;
    } else if (IsGroupColumn(id)) {
        address = GroupOrSelf(AddressOfColumn(id, *info));
        which = (id - kColMacGrpSrc) % 2 == 0 ? 0 : 2;
        if (id >= kColVlanGrp) which = id == kColVlanGrp ? 0 : 2;
    } else {
        return;
    }
    if (!address) {
        cell->SetText(none);
        return;
    }
    const AddrName name = which == 0   ? address->GetRawText()
                          : which == 1 ? address->GetSystemName()
                                       : address->GetUserName();
    cell->SetText(name.c_str());
    cell->SetAlignment(kUgTextEllipsisMiddle);
    SetTextColorUnlessAutomatic(cell, address->GetColor());
}

void CBufferDataSrcBase::AddPendingLost(uint32_t sourceIndex, uint32_t count) {
    if (sourceIndex >= kMaxPacketSources || count == 0) return;
    lostCounters_[sourceIndex].fetch_add(count, std::memory_order_relaxed);
    changedSources_.fetch_or(uint32_t{1} << sourceIndex, std::memory_order_relaxed);
}

uint32_t CBufferDataSrcBase::PendingLost(uint32_t sourceIndex) const {
    return sourceIndex < kMaxPacketSources
               ? lostCounters_[sourceIndex].load(std::memory_order_relaxed)
               : 0;
}

uint32_t CBufferDataSrcBase::TakePendingLost(uint32_t sourceIndex) {
    if (sourceIndex >= kMaxPacketSources) return 0;
    const uint32_t bit = uint32_t{1} << sourceIndex;
    if ((changedSources_.fetch_and(~bit, std::memory_order_relaxed) & bit) == 0) return 0;
    return lostCounters_[sourceIndex].exchange(0, std::memory_order_relaxed);
}

void CBufferDataSrcBase::ClearPendingLost() {
    for (std::atomic<uint32_t>& counter : lostCounters_)
        counter.store(0, std::memory_order_relaxed);
    changedSources_.store(0, std::memory_order_relaxed);
}

void CBufferDataSrcBase::GoToFoundRow(int32_t index) {
    if (grid_) grid_->GotoRow(index + GridRowOffset());
}

void CBufferDataSrcBase::BeepNotFound() {
    if (grid_) grid_->Beep(kBeepFrequency, kBeepMilliseconds);
}

int CBufferDataSrcBase::FindSameValue(int col, long row, int* key) {
    const int id = ColumnId(col);
    if (id == kColTimeAndLength || id == kColRelativeTime || id == kColRelativeSeconds) return 1;
    const bool forward = key && *key == kDownArrowKey;
    if (key) *key = 0;
    const int32_t count = SearchRowCount();
    const long adjusted = row - GridRowOffset();
    if (id >= 0 && adjusted >= 0 && adjusted < count) {
        const void* wanted = CellObject(id, SearchRowInfo(static_cast<int32_t>(adjusted)));
        const int32_t step = forward ? 1 : -1;
        for (int32_t i = static_cast<int32_t>(adjusted) + step; i >= 0 && i < count; i += step) {
            if (CellObject(id, SearchRowInfo(i)) == wanted) {
                GoToFoundRow(i);
                return 1;
            }
        }
    }
    BeepNotFound();
    return 0;
}

int CBufferDataSrcBase::FindMarked(long row, uint32_t bits, bool forward) {
    const int32_t count = SearchRowCount();
    const long adjusted = row - GridRowOffset();
    const int32_t step = forward ? 1 : -1;
    const long first = adjusted + step;
    for (long i = first < -1 ? -1 : first; i >= 0 && i < count; i += step) {
        CPacketDecodeInfo* info = SearchRowInfo(static_cast<int32_t>(i));
        if (info && (info->Flags() & bits) != 0) {
            GoToFoundRow(static_cast<int32_t>(i));
            return 1;
        }
    }
    BeepNotFound();
    return 0;
}

CPacket* MakeRequestPacket(uint8_t* bytes, uint32_t length, CPacketDecodeInfo* info) {
    if (!info || length < kPacketRecordHeaderBytes) return nullptr;
    CDeviceInfo* device = info->GetDeviceInfo();
    return device ? device->CreatePacket(bytes, length, info) : nullptr;
}
