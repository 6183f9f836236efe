#include "foundation/ui/ug_cell.h"

#include <charconv>
#include <cstring>

void CUGCell::SetText(const char* text) {
    text_ = text ? text : "";
    dataType_ = kTypeText;
    flags_ |= kTextSet | kDataTypeSet;
}

void CUGCell::SetExternalText(const char* text) { SetExternalTextWithLength(text, -1); }

void CUGCell::SetExternalTextWithLength(const char* text, int64_t length) {
    extText_ = text;
    extLength_ = text ? length : 0;
    dataType_ = kTypeExternalText;
    // The text bit lets plain text drawing find a text.
    flags_ |= kTextSet | kDataTypeSet;
}

void CUGCell::SetUInt32(uint32_t value) {
    value_ = value;
    dataType_ = kTypeUInt32;
    flags_ |= kDataTypeSet;
}

void CUGCell::SetUInt64(uint64_t value) {
    value_ = value;
    dataType_ = kTypeUInt64;
    flags_ |= kDataTypeSet;
}

const char* CUGCell::GetText() const {
    if (GetDataType() == kTypeExternalText) return extText_ ? extText_ : "";
    return IsSet(kTextSet) ? text_.c_str() : nullptr;
}

int64_t CUGCell::GetTextLength() const {
    if (GetDataType() == kTypeExternalText) {
        if (extLength_ < 0) extLength_ = extText_ ? static_cast<int64_t>(std::strlen(extText_)) : 0;
        return extLength_;
    }
    return IsSet(kTextSet) ? static_cast<int64_t>(text_.size()) : 0;
}

int CUGCell::GetTextCopy(std::string& out) const {
    const char* text = GetText();
    if (!text) {
        out.clear();
        return kUgError;
    }
    out.assign(text, static_cast<size_t>(GetTextLength()));
    return kUgSuccess;
}

namespace {

template <typename T>
std::string Decimal(T value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, end);
}

}  // namespace

int CUGCell::GetValueText(std::string& out) const {
    out.clear();
    switch (GetDataType()) {
        case kTypeText:
        case kTypeExternalText:
            return GetTextCopy(out) == kUgSuccess ? kUgSuccess : kUgError;
        case kTypeUInt32:
            out = Decimal(GetUInt32());
            return kUgSuccess;
        case kTypeUInt64:
            out = Decimal(GetUInt64());
            return kUgSuccess;
        default:
            return kUgError;
    }
}

void CUGCell::CopyInfo(const CUGCell& source, CUGCell& target) {
    const uint32_t f = source.flags_;
    if (f & kTextSet) target.text_ = source.text_;
    if (f & kLabelSet) target.label_ = source.label_;
    if (f & kDataTypeSet) {
        target.dataType_ = source.dataType_;
        switch (source.dataType_) {
            case kTypeExternalText:
                target.extText_ = source.extText_;
                target.extLength_ = source.extLength_;
                break;
            case kTypeUInt32:
            case kTypeUInt64:
                target.value_ = source.value_;
                break;
        }
    }
    if (f & kParamSet) target.param_ = source.param_;
    if (f & kCellTypeSet) target.cellType_ = source.cellType_;
    if (f & kCellTypeExSet) target.cellTypeEx_ = source.cellTypeEx_;
    if (f & kTextColorSet) target.textColor_ = source.textColor_;
    if (f & kBackColorSet) target.backColor_ = source.backColor_;
    if (f & kAlignmentSet) target.alignment_ = source.alignment_;
    if (f & kFontSet) target.font_ = source.font_;
    target.flags_ |= f;
}

void CUGCell::SetLabel(const char* label) {
    label_ = label ? label : "";
    flags_ |= kLabelSet;
}

void CUGCell::SetDataType(int type) {
    dataType_ = type;
    flags_ |= kDataTypeSet;
}

void CUGCell::SetParam(intptr_t param) {
    param_ = param;
    flags_ |= kParamSet;
}

void CUGCell::SetCellType(int index) {
    cellType_ = index;
    flags_ |= kCellTypeSet;
}

void CUGCell::SetCellTypeEx(int ex) {
    cellTypeEx_ = ex;
    flags_ |= kCellTypeExSet;
}

void CUGCell::SetTextColor(COLORREF c) {
    textColor_ = c;
    flags_ |= kTextColorSet;
}

void CUGCell::SetBackColor(COLORREF c) {
    backColor_ = c;
    flags_ |= kBackColorSet;
}

void CUGCell::SetAlignment(int align) {
    alignment_ = align;
    flags_ |= kAlignmentSet;
}

void CUGCell::SetFont(const void* font) {
    font_ = font;
    flags_ |= kFontSet;
}
