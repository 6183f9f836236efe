#include "decode/decode_data_elem.h"

void omDecodeDataElem::Reset() {
    name = nullptr;
    description = nullptr;
    SetFilterMask(0xFFFFFFFFu);
    info = nullptr;
    dump = nullptr;
    SetTextColor(kDefaultTextColor);
    SetBackColor(kNoBackColor);
    parent = nullptr;
    representative = this;
}

void omDecodeDataElem::InitName(const char* name_) { InitNameAndDescription(name_, name_); }

void omDecodeDataElem::InitNameAndDescription(const char* name_, const char* description_) {
    Reset();
    name = name_;
    description = description_;
}

void omDecodeDataElem::InitNameAndColors(const char* name_, omColor text, omColor back) {
    InitName(name_);
    SetTextColor(text);
    SetBackColor(back);
}

void omDecodeDataElem::SetFilterBit(unsigned bit, bool pass) {
    const uint32_t b = 1u << (bit & 31);
    if (pass) {
        filterMask_.fetch_or(b, std::memory_order_relaxed);
    } else {
        filterMask_.fetch_and(~b, std::memory_order_relaxed);
    }
}

omColor omDecodeDataElem::InheritedBackColor() const {
    const omColor own = BackColor();
    if (!parent || own != kNoBackColor) return own;
    const omColor ofParent = parent->BackColor();
    if (!parent->parent || ofParent != kNoBackColor) return ofParent;
    return parent->parent->BackColor();
}

namespace {

omDecodeDataElem g_none("", "");
omDecodeDataElem g_unrecognised("?", "?");
omDecodeDataElem g_corrupted("?", "?", kRed);
omDecodeDataElem g_unknownAt[5] = {
    {"L2 ?", "L2 ?", kRed}, {"L3 ?", "L3 ?", kRed}, {"L4 ?", "L4 ?", kRed},
    {"L5 ?", "L5 ?", kRed}, {"L6 ?", "L6 ?", kRed},
};

}  // namespace

const omDecodeDataElem* NoneDescriptor() { return &g_none; }
const omDecodeDataElem* UnrecognisedDescriptor() { return &g_unrecognised; }
const omDecodeDataElem* CorruptedDescriptor() { return &g_corrupted; }

const omDecodeDataElem* UnknownAtLayerDescriptor(int level) {
    return level >= 2 && level <= 6 ? &g_unknownAt[level - 2] : nullptr;
}

void SetCorruptedDescriptorName(const char* name) {
    g_corrupted.name = name;
    g_corrupted.description = name;
}
