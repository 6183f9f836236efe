#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decode_data_elem.h"
#include "decode/protocol_directory.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/val_base_data.h"

class CDecodeModuleManager;

// What the protocol type filter page edits, without its window: one row per
// protocol the decode libraries know, each with the check box of one filter
// bit, and the rules that turn the boxes into descriptor filter masks and
// into the page's settings directory.
//
// Threads: UI thread only. The descriptor words it writes are atomic; capture
// threads read them without a lock.
class CProtocolTypeFilter {
  public:
    // Names in the page directory and the application settings tree.
    static constexpr std::string_view kUncheckedKey = "unchk";
    static constexpr std::string_view kGroupsKey = "pgrp";
    static constexpr std::string_view kColorsKey = "pcol";
    static constexpr std::string_view kDialogKey = "dlgtf";
    static constexpr int64_t kColorsBuckets = 61;

    struct Row {
        std::string name;
        // The name and date of the library that decodes the protocol; empty
        // when no module or library is known.
        std::string decoder;
        std::string version;
        bool checked = true;
        // Every descriptor of the name (the protocol directory's entry, which
        // the directory held by the model keeps alive).
        omDirProtocolTypeData* entry = nullptr;

        omDecodeDataElem* First() const { return entry ? entry->Front() : nullptr; }
    };

    // One row per protocol of the manager's directory, sorted by name; a box
    // is set when the protocol's first descriptor passes `bit`.
    void Fill(const CDecodeModuleManager& manager, uint32_t bit);
    // The same over a bare protocol directory (no library columns).
    void Fill(const omDir& protocols, uint32_t bit);

    uint32_t FilterBit() const { return bit_; }
    const std::vector<Row>& Rows() const { return rows_; }
    // The row of a name, or -1.
    int FindRow(std::string_view name) const;
    void SetChecked(size_t row, bool checked);
    void SetAll(bool checked);
    bool AllChecked() const;

    // For every row whose box differs from its first descriptor's bit: a set
    // box sets the bit in every descriptor of the protocol, a clear one clears
    // it. Rows that agree are not touched. Returns how many protocols changed.
    int Commit() const;

    // A new "PROT_NAME_LIST" (one reference) of the clear boxes in row order;
    // null when every box is set.
    omValBaseData* NewUncheckedList() const;
    // Writes "unchk" into the directory when at least one box is clear, and
    // removes a stale one otherwise.
    void SaveChecks(omDir& dir) const;
    // Every box set, then the boxes of the names in "unchk" cleared; names no
    // row has are ignored. False (every box left set) when "unchk" is there
    // but is not a name list.
    bool LoadChecks(const omDir& dir);

    // A new hashed directory of protocol name to "PROT_TYPE_COLOR" for every
    // protocol whose colours are not the defaults; null when there is none.
    omDir NewColorsDir() const;
    // Applies a "pcol" directory: a listed protocol takes its colours, any
    // other gets the defaults back. Returns how many protocols changed.
    int ApplyColors(const omDir& colors) const;

  private:
    void Sort();

    uint32_t bit_ = 0;
    omDir protocols_;
    std::vector<Row> rows_;
};
