#include "foundation/ui/message_list.h"

#include <algorithm>

void omMessageList::Reset(std::vector<std::string> headings) {
    headings_ = std::move(headings);
    rows_.clear();
}

std::deque<omMessageList::Row>::iterator omMessageList::FirstLine() {
    return std::find_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.line; });
}

bool omMessageList::Apply(const CDisplayMessage& message) {
    const std::optional<std::string>* given[] = {&message.text0, &message.text1};
    switch (message.operation) {
        case CDisplayMessage::kAdd: {
            const bool line = message.line || !message.key;
            Row row{message.key, std::vector<std::string>(std::max(ColumnCount(), 2)), line};
            for (int i = 0; i < 2; ++i) row.texts[i] = given[i]->value_or("");
            // Rows with a key tell a state that later changes (a run that is
            // scheduled, then running): they stay together at the top, above
            // the lines that tell what happened, newest first in each part.
            rows_.insert(line ? FirstLine() : rows_.begin(), std::move(row));
            return true;
        }
        case CDisplayMessage::kUpdate: {
            auto row = std::find_if(rows_.begin(), rows_.end(),
                                    [&](const Row& r) { return r.key == message.key; });
            if (row == rows_.end()) return false;
            for (int i = 0; i < 2; ++i) {
                if (given[i]->has_value()) row->texts[i] = **given[i];
            }
            if (row->line) {
                // Newest first: the line told again moves to the top of the lines.
                Row moved = std::move(*row);
                rows_.erase(row);
                rows_.insert(FirstLine(), std::move(moved));
            }
            return true;
        }
        case CDisplayMessage::kRemove: {
            auto it = std::find_if(rows_.begin(), rows_.end(),
                                   [&](const Row& r) { return r.key == message.key; });
            if (it == rows_.end()) return false;
            rows_.erase(it);
            return true;
        }
        default:
            return false;
    }
}

int omMessageList::GetCell(int col, long row, CUGCell* cell) {
    if (col < 0 || col >= ColumnCount()) return kUgNa;
    if (row == -1) {
        cell->SetText(headings_[col].c_str());
        return kUgSuccess;
    }
    if (row < 0 || row >= GetNumRows()) return kUgNa;
    const Row& r = rows_[static_cast<size_t>(row)];
    if (col < static_cast<int>(r.texts.size())) {
        cell->SetExternalTextWithLength(r.texts[col].c_str(),
                                        static_cast<int64_t>(r.texts[col].size()));
        // A text wider than its column ends in an ellipsis.
        cell->SetAlignment(kUgTextEllipsisEnd);
    }
    if (col == 0) cell->SetParam(reinterpret_cast<intptr_t>(r.key));
    return kUgSuccess;
}
