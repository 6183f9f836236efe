#pragma once

#include <cstdint>
#include <string>

// Grid return codes shared by cells, data sources and grids.
inline constexpr int kUgSuccess = 0;
inline constexpr int kUgError = 1;
inline constexpr int kUgNa = -1;  // a data source that has nothing for a cell

// Cell alignment flags (combine one horizontal and one vertical flag).
inline constexpr int kUgAlignLeft = 0x01;
inline constexpr int kUgAlignRight = 0x02;
inline constexpr int kUgAlignCenter = 0x04;
inline constexpr int kUgAlignTop = 0x08;
inline constexpr int kUgAlignBottom = 0x10;
inline constexpr int kUgAlignVCenter = 0x20;
// A text wider than its cell keeps its beginning and its end, with an
// ellipsis between: addresses show their distinct end in narrow columns.
inline constexpr int kUgTextEllipsisMiddle = 0x40;
// A text wider than its cell keeps its beginning and ends in an ellipsis.
inline constexpr int kUgTextEllipsisEnd = 0x80;

// Colours are COLORREF values, 0x00BBGGRR.
using COLORREF = uint32_t;

// One grid cell as a data source fills it and a cell type draws it. Every
// property has a "set" bit; properties not set fall back to the grid's defaults.
// Besides the plain text the cell can carry three kinds of data without
// copying: text owned by the data source (type 6) and unsigned 32- and 64-bit
// numbers (types 7 and 8) that are turned into text only when shown.
class CUGCell {
  public:
    // Property bits.
    static constexpr uint32_t kTextSet = 0x01;
    static constexpr uint32_t kLabelSet = 0x04;
    static constexpr uint32_t kDataTypeSet = 0x08;
    static constexpr uint32_t kParamSet = 0x10;
    static constexpr uint32_t kCellTypeSet = 0x20;
    static constexpr uint32_t kCellTypeExSet = 0x40;
    static constexpr uint32_t kTextColorSet = 0x80;
    static constexpr uint32_t kBackColorSet = 0x100;
    static constexpr uint32_t kFontSet = 0x4000;
    static constexpr uint32_t kAlignmentSet = 0x8000;

    // Data types.
    static constexpr int kTypeText = 1;
    static constexpr int kTypeExternalText = 6;
    static constexpr int kTypeUInt32 = 7;
    static constexpr int kTypeUInt64 = 8;

    // Forgets every property.
    void ClearAll() { *this = CUGCell(); }
    bool IsSet(uint32_t bit) const { return (flags_ & bit) != 0; }

    // Text (data type 1).
    void SetText(const char* text);
    // Text that the data source owns and keeps valid while the grid paints;
    // null counts as empty. The length is measured on first use.
    void SetExternalText(const char* text);
    void SetExternalTextWithLength(const char* text, int64_t length);
    void SetUInt32(uint32_t value);
    void SetUInt64(uint64_t value);
    uint32_t GetUInt32() const { return static_cast<uint32_t>(value_); }
    uint64_t GetUInt64() const { return value_; }

    // The external text for type 6, else the cell's own text; null when no
    // text is set.
    const char* GetText() const;
    int64_t GetTextLength() const;
    // Copies the text into out; kUgError when the cell has no text.
    int GetTextCopy(std::string& out) const;
    // The cell's value as text: type 1 and 6 the text, 7 and 8 in decimal.
    // kUgError (out left empty) for a cell without data type or of another type.
    int GetValueText(std::string& out) const;

    // Copies every property that source has set into target.
    static void CopyInfo(const CUGCell& source, CUGCell& target);

    void SetLabel(const char* label);
    const std::string& GetLabel() const { return label_; }
    void SetDataType(int type);
    int GetDataType() const { return IsSet(kDataTypeSet) ? dataType_ : 0; }
    // The parameter is pointer-sized: bar cells point it at their range.
    void SetParam(intptr_t param);
    intptr_t GetParam() const { return param_; }
    void SetCellType(int index);
    int GetCellType() const { return IsSet(kCellTypeSet) ? cellType_ : 0; }
    void SetCellTypeEx(int ex);
    int GetCellTypeEx() const { return cellTypeEx_; }
    void SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return textColor_; }
    void SetBackColor(COLORREF c);
    COLORREF GetBackColor() const { return backColor_; }
    void SetAlignment(int align);
    int GetAlignment() const { return IsSet(kAlignmentSet) ? alignment_ : 0; }
    // A font of the GUI layer (a wxFont there), borrowed from its owner.
    void SetFont(const void* font);
    const void* GetFont() const { return font_; }

  private:
    uint32_t flags_ = 0;
    int dataType_ = 0;
    std::string text_;
    std::string label_;
    // Type 6: the characters and their length (-1 until measured); types 7
    // and 8: the number.
    const char* extText_ = nullptr;
    mutable int64_t extLength_ = -1;
    uint64_t value_ = 0;
    intptr_t param_ = 0;
    int cellType_ = 0;
    int cellTypeEx_ = 0;
    COLORREF textColor_ = 0;
    COLORREF backColor_ = 0;
    int alignment_ = 0;
    const void* font_ = nullptr;
};
