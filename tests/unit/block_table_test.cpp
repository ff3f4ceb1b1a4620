/*
 * Checks when lines with pipes become a table and how rows are split into cells. A trace shows the
 * header row, a colon, then the body rows, and the digits after "table", "th" and "td" give column
 * alignment. A header and a matching delimiter line are enough for a table, so the body may be
 * empty.
 */
#include <vector>

#include "tests/unit/trace_case.h"

namespace {

using markdown_test::expectTraces;
using namespace markdown;

constexpr int Tables = ExtTables;

// A colon on the left of the dashes adds 1 and one on the right adds 2, so colons on both sides
// give 3.
TEST(BlockTable, HeaderDelimiterAndBody) {
  expectTraces({
      {"a | b\n--- | ---\n1 | 2\n", Tables,
       "[table00:[tr:[th0:a][th0:b]]:[tr:[td0:1][td0:2]]]"},
      {"| a | b |\n|:---|---:|\n", Tables, "[table12:[tr:[th1:a][th2:b]]:]"},
      {"a | b\n:-: | :---:\n", Tables, "[table33:[tr:[th3:a][th3:b]]:]"},
      {"| a |\n|---|\n", Tables, "[table0:[tr:[th0:a]]:]"},
      {"a | b\n--- | ---\n1 | 2\n", 0, "[p:a | b\n--- | ---\n1 | 2]"},
  });
}

// Colons count towards the minimum of three characters, which is why ":-:" passes above and "--"
// fails here. A trailing pipe opens no further column.
TEST(BlockTable, DelimiterLineMustMatchTheColumns) {
  expectTraces({
      {"a | b\n-- | --\n", Tables, "[p:a | b\n-- | --]"},
      {"a | b\n--- | --- | ---\n", Tables, "[p:a | b\n--- | --- | ---]"},
      {"a | b | c\n--- | ---\n", Tables, "[p:a | b | c\n--- | ---]"},
      {"a | b\n--- | ---x\n", Tables, "[p:a | b\n--- | ---x]"},
      {"a | b\n--- |\n", Tables, "[p:a | b\n--- |]"},
      {"a | b\n", Tables, "[p:a | b]"},
      {"a \\| b\n---\n", Tables, "[h2:a | b]"},
  });
}

// Surplus cells are dropped and missing ones are written empty.
TEST(BlockTable, RowsGetExactlyOneCellPerColumn) {
  expectTraces({
      {"a | b\n--- | ---\n1 | 2 | 3\n", Tables,
       "[table00:[tr:[th0:a][th0:b]]:[tr:[td0:1][td0:2]]]"},
      {"a | b | c\n--- | --- | ---\n1 | 2\n", Tables,
       "[table000:[tr:[th0:a][th0:b][th0:c]]:[tr:[td0:1][td0:2][td0:]]]"},
      {"a | b\n--- | ---\n1 |\n", Tables,
       "[table00:[tr:[th0:a][th0:b]]:[tr:[td0:1][td0:]]]"},
      {"a | b\n--- | ---\n|  x  |  y  |\n", Tables,
       "[table00:[tr:[th0:a][th0:b]]:[tr:[td0:x][td0:y]]]"},
  });
}

// In the last case the final pipe is escaped, so it is cell text and not the row's outer border.
TEST(BlockTable, EscapedPipesStayInTheCell) {
  expectTraces({
      {"a \\| b | c\n--- | ---\n", Tables, "[table00:[tr:[th0:a | b][th0:c]]:]"},
      // Two backslashes escape each other, so the pipe separates.
      {"a \\\\| b\n---|---\n", Tables, "[table00:[tr:[th0:a \\][th0:b]]:]"},
      {"a | b \\|\n--- | ---\n", Tables, "[table00:[tr:[th0:a][th0:b |]]:]"},
  });
}

// The "\|" line therefore counts as a row, yet splitting it yields one cell holding a pipe, and
// the second is filled in empty.
TEST(BlockTable, ALineWithoutPipeEndsTheTable) {
  expectTraces({
      {"a | b\n--- | ---\n1 | 2\nno pipe\n", Tables,
       "[table00:[tr:[th0:a][th0:b]]:[tr:[td0:1][td0:2]]][p:no pipe]"},
      {"a | b\n--- | ---\n\n1 | 2\n", Tables,
       "[table00:[tr:[th0:a][th0:b]]:][p:1 | 2]"},
      // Body lines count every pipe, escaped or not.
      {"a | b\n--- | ---\n\\|\n", Tables,
       "[table00:[tr:[th0:a][th0:b]]:[tr:[td0:|][td0:]]]"},
  });
}

}  // namespace
