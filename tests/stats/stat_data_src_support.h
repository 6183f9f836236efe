#pragma once

// What the data-source tests share: addresses with fixed names, the owner that
// hands new entries to a data source, and reading columns and cells.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "addressdb/address_info.h"
#include "stats/stat_collector_base.h"
#include "stats/stat_data_src.h"

namespace stat_test {

// An address with fixed names and colour that counts its context menus.
class NamedAddress final : public IF_AddressInfo {
  public:
    NamedAddress(std::string_view user, std::string_view system, std::string_view raw,
                 COLORREF colour)
        : user_(MakeAddrName(user)),
          system_(MakeAddrName(system)),
          raw_(MakeAddrName(raw)),
          colour_(colour) {}

    AddrName GetRawText() const override { return raw_; }
    AddrName GetSystemName() const override { return system_; }
    AddrName GetUserName() const override { return user_; }
    uint32_t GetColor() const override { return colour_; }
    void ShowContextMenu(AddrScreenPoint where) override {
        ++menus;
        menuAt = where;
    }
    bool IsShownByName() const override { return false; }
    bool IsPlaceholder() const override { return false; }
    std::string FormatRaw(std::span<const uint8_t>) const override { return {}; }

    int menus = 0;
    AddrScreenPoint menuAt;

  private:
    AddrName user_, system_, raw_;
    COLORREF colour_;
};

// Hands every new entry of a collector to a data source, as the document does.
class RowsToSource : public StatCollectorOwner {
  public:
    explicit RowsToSource(CStatDataSrc& source) : source_(source) {}
    void AddRowToViews(uint32_t entryOffset) override { source_.AddRow(entryOffset); }

  private:
    CStatDataSrc& source_;
};

struct SourceDeleter {
    void operator()(CStatDataSrc* s) const { delete s; }
};
using SourcePtr = std::unique_ptr<CStatDataSrc, SourceDeleter>;

// Shows columns by id, as plain text cells.
inline void ShowColumns(CStatDataSrc& source, const std::vector<int32_t>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) {
        StatColumnSetting setting;
        setting.columnId = ids[i];
        source.SetColumn(static_cast<int>(i), setting);
    }
    source.SetColumnCount(static_cast<int>(ids.size()));
}

inline std::string CellText(CStatDataSrc& source, int col, long row) {
    CUGCell cell;
    if (source.GetCell(col, row, &cell) != kUgSuccess) return "<na>";
    std::string text;
    cell.GetValueText(text);
    return text;
}

}  // namespace stat_test
