#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ui/ug_data_source.h"

// One message for message lists, sent with view hint 14: add a row, or
// update or remove the row that carries the key. A row with a key (a state
// that changes) is added at the top; one without (a line of what happened)
// below every row with a key. A line may carry a key too (`line`), so that
// what happens again updates its one line, which then comes first among the
// lines again.
struct CDisplayMessage {
    enum Operation { kAdd = 0, kUpdate = 1, kRemove = 2 };

    std::optional<std::string> text0;  // not given: left as it is by an update
    std::optional<std::string> text1;
    int operation = kAdd;
    const void* key = nullptr;  // identifies the row (a schedule's run, ...)
    bool line = false;          // added among the lines, not the states
};

// The rows of a message list: column 0 carries the key as its parameter; the
// rows with a key come first, each part newest first.
class omMessageList : public CUGDataSource {
  public:
    // Forgets all rows and sets the column headings.
    void Reset(std::vector<std::string> headings);
    // True when the rows changed; updates and removals of a key that no row
    // carries change nothing.
    bool Apply(const CDisplayMessage& message);

    int ColumnCount() const { return static_cast<int>(headings_.size()); }
    long GetNumRows() override { return static_cast<long>(rows_.size()); }
    int GetCell(int col, long row, CUGCell* cell) override;

  private:
    struct Row {
        const void* key;
        std::vector<std::string> texts;
        bool line;  // among the lines of what happened
    };
    // Where the lines begin.
    std::deque<Row>::iterator FirstLine();

    std::vector<std::string> headings_;
    std::deque<Row> rows_;
};
