/*
 * Checks omMessageList, a grid model that turns CDisplayMessage add, update and remove operations
 * into rows of column texts. Messages with a key become state rows kept at the top, and messages
 * without one become lines below them. A keyed message marked as a line is updated in place among
 * the lines. Rows reads the grid back through GetCell, so every test compares plain joined
 * strings. Reset comes before any Apply because it sets the headings and the column count.
 */
#include "foundation/ui/message_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads every cell row by row and joins a row's column texts with "|", so columns "run a" and
// "10:00" give "run a|10:00", and an empty second cell leaves a trailing "|".
std::vector<std::string> Rows(omMessageList& list) {
    std::vector<std::string> out;
    for (long row = 0; row < list.GetNumRows(); ++row) {
        std::string line;
        for (int col = 0; col < list.ColumnCount(); ++col) {
            CUGCell cell;
            std::string text;
            list.GetCell(col, row, &cell);
            cell.GetValueText(text);
            line += (col ? "|" : "") + text;
        }
        out.push_back(line);
    }
    return out;
}

// Builds a message in the order of CDisplayMessage's fields: both texts, then the operation and
// the key. A nullopt text leaves that cell as it was on an update and empty on an add.
CDisplayMessage Msg(int op, const void* key, std::optional<std::string> t0,
                    std::optional<std::string> t1) {
    return {std::move(t0), std::move(t1), op, key};
}

TEST(MessageList, Operations) {
    int a = 0, b = 0, c = 0;
    using V = std::vector<std::string>;
    struct Step {
        CDisplayMessage message;
        bool changed;
        V rows;
    } steps[] = {
        {Msg(CDisplayMessage::kAdd, &a, "run a", "10:00"), true, V{"run a|10:00"}},
        {Msg(CDisplayMessage::kAdd, &b, "run b", "10:05"), true, V{"run b|10:05", "run a|10:00"}},
        {Msg(CDisplayMessage::kUpdate, &a, std::nullopt, "10:07"), true,
         V{"run b|10:05", "run a|10:07"}},
        {Msg(CDisplayMessage::kUpdate, &c, "nobody", "x"), false, V{"run b|10:05", "run a|10:07"}},
        {Msg(CDisplayMessage::kRemove, &c, std::nullopt, std::nullopt), false,
         V{"run b|10:05", "run a|10:07"}},
        {Msg(CDisplayMessage::kRemove, &b, std::nullopt, std::nullopt), true, V{"run a|10:07"}},
        {Msg(CDisplayMessage::kAdd, &c, "run c", std::nullopt), true, V{"run c|", "run a|10:07"}},
        {Msg(7, &a, "bad", "op"), false, V{"run c|", "run a|10:07"}},
    };
    omMessageList list;
    list.Reset({"Report Status", "Time"});
    // Each step runs on the list the earlier steps left. Adds go on top. An update or remove of a
    // key never added (&c before its add), or an operation outside the known ones (7), returns
    // false and leaves the rows as they were.
    for (const Step& s : steps) {
        EXPECT_EQ(list.Apply(s.message), s.changed);
        EXPECT_EQ(Rows(list), s.rows);
    }
}

// A run's state rows stay at the top while lines of what happened come
// and go below them; a state row updated later does not end up among them.
TEST(MessageList, StateRowsStayAboveTheLines) {
    int first = 0, second = 0;
    omMessageList list;
    list.Reset({"Report Status", "Time"});
    list.Apply(Msg(CDisplayMessage::kAdd, &first, "Report scheduled", "10:00"));
    list.Apply(Msg(CDisplayMessage::kAdd, nullptr, "source ended", "10:01"));
    list.Apply(Msg(CDisplayMessage::kUpdate, &first, "Report running till", "10:05"));
    list.Apply(Msg(CDisplayMessage::kAdd, &second, "Report scheduled", "10:10"));
    list.Apply(Msg(CDisplayMessage::kAdd, nullptr, "report written", "10:05"));
    // The later keyed add goes above the earlier state row, and updating first keeps it among the
    // state rows even though a line was added after it.
    EXPECT_EQ(Rows(list),
              (std::vector<std::string>{"Report scheduled|10:10", "Report running till|10:05",
                                        "report written|10:05", "source ended|10:01"}));
    // Removing first drops its state row; the new line "next" then goes to the top of the lines,
    // just under the remaining state row.
    list.Apply(Msg(CDisplayMessage::kRemove, &first, std::nullopt, std::nullopt));
    list.Apply(Msg(CDisplayMessage::kAdd, nullptr, "next", "10:11"));
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"Report scheduled|10:10", "next|10:11",
                                                    "report written|10:05", "source ended|10:01"}));
}

// A line with a key (a source's end, told at every run) stays one line among
// the lines: each update gives it its new texts and puts it first among them,
// never above a state row.
TEST(MessageList, AKeyedLineIsUpdatedInPlaceOfANewLine) {
    int run = 0, next = 0, source = 0;
    omMessageList list;
    list.Reset({"Report Status", "Time"});
    list.Apply(Msg(CDisplayMessage::kAdd, &run, "Report running till", "10:05"));
    CDisplayMessage ended = Msg(CDisplayMessage::kAdd, &source, "source ended", "10:00");
    ended.line = true;
    list.Apply(ended);
    list.Apply(Msg(CDisplayMessage::kAdd, nullptr, "report written", "10:01"));
    ended.operation = CDisplayMessage::kUpdate;
    ended.text0 = "source ended (2 runs)";
    ended.text1 = "10:02";
    EXPECT_TRUE(list.Apply(ended));
    list.Apply(Msg(CDisplayMessage::kAdd, &next, "Report scheduled", "10:10"));
    EXPECT_EQ(Rows(list),
              (std::vector<std::string>{"Report scheduled|10:10", "Report running till|10:05",
                                        "source ended (2 runs)|10:02", "report written|10:01"}));
    // Removing the keyed line by its key takes it out like any other row, leaving three.
    list.Apply(Msg(CDisplayMessage::kRemove, &source, std::nullopt, std::nullopt));
    EXPECT_EQ(list.GetNumRows(), 3);
}

TEST(MessageList, HeadingsKeysAndReset) {
    int key = 0;
    omMessageList list;
    list.Reset({"Collection Status", "Time"});
    list.Apply(Msg(CDisplayMessage::kAdd, &key, "started", "now"));

    CUGCell heading;
    std::string text;
    // Row -1 addresses the heading row, which holds the texts given to Reset.
    ASSERT_EQ(list.GetCell(1, -1, &heading), kUgSuccess);
    heading.GetValueText(text);
    EXPECT_EQ(text, "Time");

    CUGCell first;
    list.GetCell(0, 0, &first);
    // The cell's param carries the message key as an integer, so a row can be mapped back to the
    // key that added it.
    EXPECT_EQ(first.GetParam(), reinterpret_cast<intptr_t>(&key));

    CUGCell outside;
    // A column past ColumnCount or a row past GetNumRows returns kUgNa instead of filling the
    // cell.
    EXPECT_EQ(list.GetCell(2, 0, &outside), kUgNa);
    EXPECT_EQ(list.GetCell(0, 1, &outside), kUgNa);

    // Reset on a filled list drops its rows and takes the new column count.
    list.Reset({"A", "B", "C"});
    EXPECT_EQ(list.GetNumRows(), 0);
    EXPECT_EQ(list.ColumnCount(), 3);
}

}  // namespace
