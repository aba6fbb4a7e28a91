#include "core/layout/grid.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/read/read_source.h"
#include "random_texts.h"
#include "test_files.h"
#include "test_values.h"

namespace kestrova {
namespace {

using std::nullopt;
using Texts = std::vector<std::vector<std::string>>;

using testing::sheet_of;

Texts texts_of(const Grid& grid) {
  Texts out;
  for (const auto& row : grid.cells) {
    out.emplace_back();
    for (const Cell& c : row) out.back().push_back(c.text.str());
  }
  return out;
}

using Flags = std::vector<std::vector<std::uint8_t>>;
using Map = std::vector<std::uint32_t>;

Cell number_cell(double v) {
  Cell c;
  c.kind = CellKind::Number;
  c.number = v;
  c.text = "n";
  return c;
}

Cell typed_cell(std::string text, CellKind kind, std::uint16_t minutes = 0) {
  Cell c;
  c.text = std::move(text);
  c.kind = kind;
  c.minutes = minutes;
  return c;
}

Cell date_cell(CellKind kind, int y, int m, int d) {
  Cell c;
  c.kind = kind;
  c.date = *Date::from_ymd(y, m, d);
  c.minutes = kind == CellKind::DateTime ? 420 : 0;
  c.text = "d";
  return c;
}

// Every shape invariant of a grid, whichever way it was made.
void expect_well_formed(const Grid& g) {
  ASSERT_EQ(g.cells.size(), g.row_map.size());
  ASSERT_EQ(g.dates.size(), g.row_map.size());
  ASSERT_EQ(g.merge_filled.size(), g.row_map.size());
  ASSERT_EQ(g.filled_counts.size(), g.row_map.size());
  for (std::size_t i = 0; i < g.cells.size(); ++i) {
    ASSERT_EQ(g.cells[i].size(), g.col_map.size());
    ASSERT_EQ(g.dates[i].size(), g.col_map.size());
    ASSERT_EQ(g.merge_filled[i].size(), g.col_map.size());
    std::size_t filled = 0;
    for (const Cell& c : g.cells[i]) filled += is_blank_cell(c) ? 0 : 1;
    EXPECT_EQ(g.filled_counts[i], filled) << "row " << i;
  }
  // Counted by column too where the grid was built or turned.
  if (g.col_filled_counts.empty()) return;
  ASSERT_EQ(g.col_filled_counts.size(), g.col_map.size());
  for (std::size_t j = 0; j < g.col_map.size(); ++j) {
    std::size_t filled = 0;
    for (const auto& row : g.cells) filled += is_blank_cell(row[j]) ? 0 : 1;
    EXPECT_EQ(g.col_filled_counts[j], filled) << "column " << j;
  }
}

// The build_grid invariants: maps strictly increasing, no blank row or column.
void expect_compact(const Grid& g) {
  expect_well_formed(g);
  EXPECT_EQ(g.col_filled_counts.size(), g.col_map.size());
  for (std::size_t i = 1; i < g.row_map.size(); ++i) EXPECT_LT(g.row_map[i - 1], g.row_map[i]);
  for (std::size_t j = 1; j < g.col_map.size(); ++j) EXPECT_LT(g.col_map[j - 1], g.col_map[j]);
  for (std::size_t i = 0; i < g.cells.size(); ++i) EXPECT_GT(g.filled_counts[i], 0u) << "row " << i;
  for (std::size_t j = 0; j < g.col_map.size(); ++j) {
    bool any = false;
    for (const auto& row : g.cells) any = any || !is_blank_cell(row[j]);
    EXPECT_TRUE(any) << "column " << j;
  }
}

TEST(BuildGrid, BlankSheetGivesEmptyGrid) {
  for (const Sheet& sheet : {sheet_of({}), sheet_of({{"", " "}, {}, {"\u00A0\t"}})}) {
    const Grid g = build_grid(sheet, 3);
    expect_well_formed(g);
    EXPECT_TRUE(g.row_map.empty());
    EXPECT_TRUE(g.col_map.empty());
    EXPECT_TRUE(g.cells.empty());
    EXPECT_EQ(g.name, "Week");
    EXPECT_EQ(g.sheet_index, 3);
    EXPECT_FALSE(g.transposed);
    const Grid t = transpose(g);
    expect_well_formed(t);
    EXPECT_TRUE(t.cells.empty());
    EXPECT_TRUE(t.transposed);
  }
}

TEST(BuildGrid, DropsBlankRowsAndColumns) {
  // Row 1 is blank, row 3 only white space; column 1 is blank everywhere, column 3
  // only reached by a long row; row 2 is short; row 4 has white space in a kept
  // column, which is kept and not counted.
  Sheet sheet = sheet_of(
      {{"Crew", "", "Mon", ""}, {"", " "}, {"Dan", ""}, {" ", "", "", ""}, {"", "", " ", "x"}});
  sheet.rows[3][0] = typed_cell(" ", CellKind::Text);  // a text cell of white space is blank too
  sheet.rows[4][2] = typed_cell(" ", CellKind::Text);
  const Grid g = build_grid(sheet, 0);
  expect_compact(g);
  EXPECT_EQ(g.row_map, (Map{0, 2, 4}));
  EXPECT_EQ(g.col_map, (Map{0, 2, 3}));
  EXPECT_EQ(texts_of(g), (Texts{{"Crew", "Mon", ""}, {"Dan", "", ""}, {"", " ", "x"}}));
  EXPECT_EQ(g.filled_counts, (std::vector<std::size_t>{2, 1, 1}));
  EXPECT_EQ(g.col_filled_counts, (std::vector<std::size_t>{2, 1, 1}));
  EXPECT_EQ(g.merge_filled, (Flags{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

TEST(BuildGrid, FillsVerticalMergesDown) {
  struct Case {
    const char* what;
    Texts rows;
    std::vector<MergedRange> merged;
    Texts cells;
    Flags flags;
  };
  const std::vector<Case> cases = {
      {"block over rows 1-4 of column 0, row 3 keeps its own text, rows past the sheet ignored",
       {{"Crew", "Mon"}, {"Crew A", "x"}, {"", "x"}, {"Own", "x"}, {"", "x"}},
       {{1, 0, 9, 0}},
       {{"Crew", "Mon"}, {"Crew A", "x"}, {"Crew A", "x"}, {"Own", "x"}, {"Crew A", "x"}},
       {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}}},
      {"a short row inside the block is lengthened to reach its column",
       {{"a", "Crew A"}, {"b"}, {"c", ""}},
       {{0, 1, 2, 1}},
       {{"a", "Crew A"}, {"b", "Crew A"}, {"c", "Crew A"}},
       {{0, 0}, {0, 1}, {0, 1}}},
      {"a filled row that was blank is kept",
       {{"Crew A"}, {""}, {"b"}},
       {{0, 0, 1, 0}},
       {{"Crew A"}, {"Crew A"}, {"b"}},
       {{0}, {1}, {0}}},
      {"blocks over two columns change nothing, with or without rows",
       {{"Crew A", ""}, {"", "x"}},
       {{0, 0, 0, 1}, {0, 0, 1, 1}},
       {{"Crew A", ""}, {"", "x"}},
       {{0, 0}, {0, 0}}},
      {"a blank top cell or a one-row block changes nothing",
       {{"", "x"}, {"", "x"}, {"y", "x"}, {"", "x"}},
       {{0, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 2, 0}},
       {{"", "x"}, {"", "x"}, {"y", "x"}, {"", "x"}},
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"blocks apply in sheet order: a later block copies a filled top",
       {{"A", "x"}, {"", "x"}, {"", "x"}, {"", "x"}},
       {{0, 0, 1, 0}, {1, 0, 3, 0}},
       {{"A", "x"}, {"A", "x"}, {"A", "x"}, {"A", "x"}},
       {{0, 0}, {1, 0}, {1, 0}, {1, 0}}},
      {"an earlier block cannot copy a top that is filled only later",
       {{"A", "x"}, {"", "x"}, {"", "x"}, {"", "x"}},
       {{1, 0, 3, 0}, {0, 0, 1, 0}},
       {{"A", "x"}, {"A", "x"}, {"", "x"}, {"", "x"}},
       {{0, 0}, {1, 0}, {0, 0}, {0, 0}}},
      {"overlapping blocks keep the first copy",
       {{"A", "x"}, {"B", "x"}, {"", "x"}, {"", "x"}},
       {{0, 0, 3, 0}, {1, 0, 3, 0}},
       {{"A", "x"}, {"B", "x"}, {"A", "x"}, {"A", "x"}},
       {{0, 0}, {0, 0}, {1, 0}, {1, 0}}},
      {"positions at the edge of the 32-bit range are harmless",
       {{"A", "x"}, {"", "x"}},
       {{0, 0, 0xFFFFFFFF, 0},
        {0xFFFFFFFF, 0, 0xFFFFFFFF, 0},
        {0xFFFFFFFE, 0, 0xFFFFFFFF, 0},
        {0, 0xFFFFFFFF, 5, 0xFFFFFFFF}},
       {{"A", "x"}, {"A", "x"}},
       {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Grid g = build_grid(sheet_of(c.rows, c.merged), 0);
    expect_compact(g);
    EXPECT_EQ(texts_of(g), c.cells);
    EXPECT_EQ(g.merge_filled, c.flags);
  }
}

// A merge along one row is kept as a span in grid columns, not copied: the
// reader decides which covered cells repeat the value.
TEST(BuildGrid, MergesAlongARowAreSpans) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> rows;
    std::vector<MergedRange> merged;
    std::vector<GridSpan> spans;
  };
  const std::vector<Case> cases = {
      {"over three columns",
       {{"n", "a", "b", "c"}, {"x", "Oak", "", ""}},
       {{1, 1, 1, 3}},
       {{1, 1, 3}}},
      {"blank columns of the sheet are dropped from the span",
       {{"n", "a", "", "c"}, {"x", "Oak", "", ""}},
       {{1, 1, 1, 3}},
       {{1, 1, 2}}},
      {"ordered by row, after a blank row",
       {{"Oak", "", "a"}, {}, {"b", "Elm", ""}},
       {{2, 1, 2, 2}, {0, 0, 0, 1}},
       {{0, 0, 1}, {1, 1, 2}}},
      {"a blank first cell, a block of rows, a block of one column: none",
       {{"", "a", "b"}, {"x", "Oak", "c"}, {"y", "", "d"}},
       {{0, 0, 0, 2}, {1, 1, 2, 2}, {1, 1, 2, 1}},
       {}},
      {"a span reaching past the last column",
       {{"n", "a"}, {"x", "Oak"}},
       {{1, 1, 1, 0xFFFFFFFF}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Grid g = build_grid(sheet_of(c.rows, c.merged), 0);
    EXPECT_EQ(g.spans, c.spans);
    EXPECT_TRUE(transpose(g).spans.empty());
  }

  const Grid g =
      build_grid(sheet_of({{"n", "a", "b", "c"}, {"x", "Oak", "", ""}}, {{1, 1, 1, 2}}), 0);
  EXPECT_EQ(merged_from(g, 1, 2), std::optional<std::size_t>(1));
  EXPECT_EQ(merged_from(g, 1, 1), std::nullopt);  // the first cell holds its own value
  EXPECT_EQ(merged_from(g, 1, 3), std::nullopt);  // past the span
  EXPECT_EQ(merged_from(g, 0, 2), std::nullopt);  // another row
}

TEST(BuildGrid, MergeCopiesTheWholeCell) {
  Sheet sheet = sheet_of({{"x", ""}, {"y", ""}});
  sheet.rows[0][1] = date_cell(CellKind::Date, 2026, 10, 12);
  sheet.merged = {{0, 1, 1, 1}};
  const Grid g = build_grid(sheet, 0);
  EXPECT_EQ(g.cells[1][1], sheet.rows[0][1]);
  EXPECT_EQ(g.dates[1][1], (ParsedDate{MonthDay{10, 12, 2026, nullopt}}));
}

TEST(BuildGrid, CellDates) {
  struct Case {
    const char* what;
    Cell cell;
    std::optional<ParsedDate> date;
  };
  const std::vector<Case> cases = {
      {"text serial", Cell::from_text("45123"), Serial{45123}},
      {"text serial with spaces and sign", Cell::from_text(" +45123 "), Serial{45123}},
      {"text serial with exponent", Cell::from_text("4.5123e4"), Serial{45123}},
      {"number serial", number_cell(45123), Serial{45123}},
      {"lowest serial", number_cell(30000), Serial{30000}},
      {"highest serial", number_cell(79999), Serial{79999}},
      {"below the serials", number_cell(29999), nullopt},
      {"above the serials", number_cell(80000), nullopt},
      {"fractional number", number_cell(45123.5), nullopt},
      {"not a number", number_cell(std::numeric_limits<double>::quiet_NaN()), nullopt},
      {"infinite", number_cell(std::numeric_limits<double>::infinity()), nullopt},
      {"fractional text", Cell::from_text("45123.5"), nullopt},
      {"small numbers are not days", Cell::from_text("3"), nullopt},
      {"nor months", Cell::from_text("12"), nullopt},
      {"a decimal is a number, not a date", Cell::from_text("10.12"), nullopt},
      {"huge exponent", Cell::from_text("1e999"), nullopt},
      {"text date", Cell::from_text("10/12"), NumericPair{10, 12, nullopt, nullopt}},
      {"text date trimmed", Cell::from_text("\u00A0Mon 10/12 "), NumericPair{10, 12, nullopt, 0}},
      {"weekday header", Cell::from_text("Tue"), WeekdayOnly{1}},
      {"plain text", Cell::from_text("Dan Lee"), nullopt},
      {"date cell", date_cell(CellKind::Date, 2026, 10, 12), MonthDay{10, 12, 2026, nullopt}},
      {"date-time cell", date_cell(CellKind::DateTime, 1850, 2, 3), MonthDay{2, 3, 1850, nullopt}},
      {"time cell", typed_cell("07:00", CellKind::Time, 420), nullopt},
      {"bool cell", typed_cell("TRUE", CellKind::Bool), nullopt},
      {"error cell", typed_cell("#N/A", CellKind::Error), nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet sheet;
    sheet.rows = {{c.cell}};
    const Grid g = build_grid(sheet, 0);
    ASSERT_EQ(g.dates.size(), 1u);
    ASSERT_EQ(g.dates[0].size(), 1u);
    EXPECT_EQ(g.dates[0][0], c.date);
  }
}

// A grid does not copy its sheet's cells: it points at them, a merged
// block's cells at the block's top cell, and positions the sheet lacks at one
// blank cell.
TEST(BuildGrid, PointsAtTheSheetsCells) {
  Sheet sheet = sheet_of({{"Crew", "Mon", "Tue"}, {"Dan", "Shop"}, {"Bo", ""}});
  sheet.merged = {{1, 1, 2, 1}};
  const Grid g = build_grid(sheet, 0);
  EXPECT_EQ(&grid_cell(g, 0, 0), &sheet.rows[0][0]);
  EXPECT_EQ(&grid_cell(g, 1, 1), &sheet.rows[1][1]);
  EXPECT_EQ(&grid_cell(g, 2, 1), &sheet.rows[1][1]);   // filled down the merged block
  EXPECT_EQ(&grid_cell(g, 1, 2), &blank_grid_cell());  // past the end of the row
  const Grid turned = transpose(g);
  EXPECT_EQ(&grid_cell(turned, 1, 2), &sheet.rows[1][1]);
}

// A grid outlives what made it where it keeps the cells: a sheet handed
// over, or a grid made by hand; its grid turned keeps them too. (The
// sanitizers catch a cell read after its sheet is gone.)
TEST(BuildGrid, KeepsTheCellsItWasHanded) {
  Grid turned;
  Grid built;
  {
    Sheet sheet = sheet_of({{"Crew", "Mon"}, {"Dan", "Shop"}});
    built = build_grid(std::move(sheet), 0);
    sheet.rows = {{Cell::from_text("changed")}};
  }
  EXPECT_EQ(cell_text(built, 1, 1), "Shop");
  {
    const Grid from_sheet = build_grid(sheet_of({{"Crew", "Mon"}, {"Ann", "Oak"}}), 0);
    turned = transpose(from_sheet);
  }
  EXPECT_EQ(texts_of(turned), (Texts{{"Crew", "Ann"}, {"Mon", "Oak"}}));
  {
    Grid by_hand;
    by_hand.row_map = {0, 1};
    by_hand.col_map = {0};
    by_hand.cells = {{Cell::from_text("Ann")}, {Cell::from_text("Bo")}};
    turned = transpose(by_hand);
  }
  EXPECT_EQ(texts_of(turned), (Texts{{"Ann", "Bo"}}));
}

TEST(BuildGrid, SparseSheetDoesNotExpandWithoutBound) {
  // One wide row and many rows of one cell would make a dense grid of 100 x 51.
  Texts rows(51, std::vector<std::string>{"x"});
  rows[0] = std::vector<std::string>(100, "h");
  const Grid g = build_grid(sheet_of(rows), 0, 1000);
  expect_compact(g);
  EXPECT_LE(g.row_map.size() * g.col_map.size(), 1000u);
  EXPECT_EQ(g.row_map.size(), 10u);
  EXPECT_EQ(g.row_map.front(), 0u);
  EXPECT_EQ(g.row_map.back(), 9u);
  EXPECT_EQ(g.col_map.size(), 100u);
  // Where it stopped is kept, for the reading to say so.
  EXPECT_EQ(g.cut_at_row, 10u);

  // Rows are kept up to the one that would overflow; its columns are not kept.
  Texts tall(40, std::vector<std::string>{"x"});
  tall[30] = std::vector<std::string>(100, "h");
  const Grid t = build_grid(sheet_of(tall), 0, 1000);
  expect_compact(t);
  EXPECT_EQ(t.col_map, (Map{0}));
  EXPECT_EQ(t.row_map.size(), 30u);
  EXPECT_EQ(t.cut_at_row, 30u);

  // A dense sheet larger than the limit keeps its first rows too (but always
  // its first row with content).
  const Texts dense(20, std::vector<std::string>(20, "x"));
  const Grid d = build_grid(sheet_of(dense), 0, 100);
  EXPECT_EQ(d.row_map.size(), 5u);
  EXPECT_EQ(d.col_map.size(), 20u);
  EXPECT_EQ(d.cut_at_row, 5u);
  EXPECT_EQ(build_grid(sheet_of(dense), 0).cut_at_row, std::nullopt);
  const Grid wide = build_grid(sheet_of(dense), 0, 10);
  EXPECT_EQ(wide.row_map.size(), 1u);
  EXPECT_EQ(wide.col_map.size(), 20u);
}

TEST(BuildGrid, KeepsTheFirstColumnsUpToTheLimit) {
  // Two rows far wider than the limit keep their first columns with content;
  // a row with content only past them is no row of the grid.
  Texts rows = {std::vector<std::string>(50, "d"), {"", "", "x"}, {}, {}};
  rows[1].resize(40);
  rows[1].push_back("late");
  rows[2] = std::vector<std::string>(45, "");
  rows[2].push_back("only late");
  rows[3] = {"Ray"};
  const Grid g = build_grid(sheet_of(rows), 0, kGridCellLimit, 10);
  expect_compact(g);
  EXPECT_EQ(g.col_map, (Map{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(g.row_map, (Map{0, 1, 3}));
  EXPECT_EQ(cell_text(g, 1, 2), "x");
  EXPECT_EQ(cell_text(g, 2, 0), "Ray");
}

TEST(BuildGrid, MergeFillsAreBounded) {
  // Many overlapping blocks down a long sheet: each fill is made once.
  Texts rows(2000);  // rows without cells, lengthened by the fills
  rows[0] = {"A"};
  std::vector<MergedRange> merged(500, MergedRange{0, 0, 1999, 0});
  const Grid g = build_grid(sheet_of(rows, merged), 0);
  expect_compact(g);
  EXPECT_EQ(g.row_map.size(), 2000u);
  EXPECT_EQ(cell_text(g, 1999, 0), "A");

  // Past the cell limit, fills stop and the grid is cut.
  const Grid capped = build_grid(sheet_of(rows, merged), 0, 100);
  expect_compact(capped);
  EXPECT_EQ(capped.row_map.size(), 100u);
  EXPECT_EQ(cell_text(capped, 99, 0), "A");
}

TEST(Transpose, TurnsAndTurnsBack) {
  Sheet sheet = sheet_of({{"Crew", "", "10/12", "10/13"},
                          {},
                          {"Dan", "", "", "Shop"},
                          {"", "", "", ""},
                          {"Rick", "", "Job", ""}},
                         {{2, 3, 4, 3}});
  const Grid g = build_grid(sheet, 2);
  const Grid t = transpose(g);
  expect_well_formed(t);
  EXPECT_TRUE(t.transposed);
  EXPECT_EQ(t.row_map, g.col_map);
  EXPECT_EQ(t.col_map, g.row_map);
  EXPECT_EQ(t.name, g.name);
  EXPECT_EQ(t.sheet_index, 2);
  // Sheet row 3 is kept for the copy the merged block put in it.
  EXPECT_EQ(t.col_map, (Map{0, 2, 3, 4}));
  EXPECT_EQ(texts_of(t), (Texts{{"Crew", "Dan", "", "Rick"},
                                {"10/12", "", "", "Job"},
                                {"10/13", "Shop", "Shop", "Shop"}}));
  EXPECT_EQ(t.merge_filled, (Flags{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}}));
  EXPECT_EQ(t.filled_counts, (std::vector<std::size_t>{3, 2, 4}));
  EXPECT_EQ(t.dates[1][0], (ParsedDate{NumericPair{10, 12, nullopt, nullopt}}));
  EXPECT_EQ(source_position(t, 2, 1), (SheetPosition{2, 3}));

  const Grid back = transpose(t);
  EXPECT_EQ(back, g);
  EXPECT_FALSE(back.transposed);
}

// Two cells share a number exactly when they share a text (the empty text,
// beyond a row too, is 0), whether build_grid or number_texts numbered them,
// and the numbers made for the transpose without hashing again say the same
// of the transposed grid.
TEST(TextNumbers, SameNumberExactlyForTheSameTextInBothOrientations) {
  const auto check = [](const Grid& grid, const TextNumbers& numbers, const char* what) {
    std::map<std::uint32_t, std::string> text_of;
    std::map<std::string, std::uint32_t> number_of;
    for (std::size_t r = 0; r < row_count(grid) + 1; ++r) {
      for (std::size_t c = 0; c < col_count(grid) + 1; ++c) {
        const std::uint32_t n = numbers.at(r, c);
        const std::string text(cell_text(grid, r, c));
        ASSERT_LT(n, numbers.count()) << what;
        if (text.empty()) {
          EXPECT_EQ(n, 0u) << what << " " << r << "," << c;
        }
        const auto [t, new_number] = text_of.emplace(n, text);
        EXPECT_EQ(t->second, text) << what << " " << r << "," << c;
        const auto [m, new_text] = number_of.emplace(text, n);
        EXPECT_EQ(m->second, n) << what << " " << r << "," << c;
      }
    }
  };
  std::mt19937 random(36);
  std::uniform_int_distribution<int> size(1, 7);
  std::uniform_int_distribution<int> word(0, 5);
  static constexpr std::array<const char*, 6> words = {"", "Ann", "Bo", "Ann ", "7-3", "Bo"};
  for (int i = 0; i < 200; ++i) {
    std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(size(random)));
    for (auto& row : rows) {
      row.resize(static_cast<std::size_t>(size(random)));
      for (auto& text : row) text = words[static_cast<std::size_t>(word(random))];
    }
    TextNumbers built;
    const Grid grid = build_grid(sheet_of(rows), 0, built);
    EXPECT_EQ(grid, build_grid(sheet_of(rows), 0));
    check(grid, built, "numbered by build_grid");
    const TextNumbers numbers = number_texts(grid);
    check(grid, numbers, "as read");
    const Grid turned = transpose(grid);
    check(turned, transpose_numbers(numbers, turned), "turned");
  }
  // Many distinct texts, short and long (held inline or shared), with common
  // starts and ends: the numbering's table grows and its probes collide.
  static constexpr std::array<const char*, 8> pieces = {"a", "Bo", "Ann ",         "7-3",
                                                        "é", " ",  "Maple Drive ", "1099"};
  testing::RandomTexts<std::array<const char*, 8>> texts(pieces, 6);
  for (int i = 0; i < 8; ++i) {
    std::vector<std::vector<std::string>> rows(60, std::vector<std::string>(25));
    for (auto& row : rows) {
      for (auto& text : row) text = texts.next();
    }
    TextNumbers built;
    const Grid grid = build_grid(sheet_of(rows), 0, built);
    check(grid, built, "many texts, numbered by build_grid");
    const TextNumbers numbers = number_texts(grid);
    check(grid, numbers, "many texts");
    std::set<std::string_view> distinct = {""};
    for (std::size_t r = 0; r < row_count(grid); ++r) {
      for (std::size_t c = 0; c < col_count(grid); ++c) distinct.insert(cell_text(grid, r, c));
    }
    EXPECT_GT(distinct.size(), 500u);
    EXPECT_EQ(built.count(), distinct.size()) << "no number unused";
    EXPECT_EQ(numbers.count(), distinct.size()) << "no number unused";
  }
  // A grid made by hand may have rows shorter than its width, or fewer.
  Grid g;
  g.row_map = {0, 1, 2};
  g.col_map = {0, 1, 2};
  g.cells = {{Cell::from_text("Ann"), Cell::from_text("Bo"), Cell::from_text("Ann")},
             {Cell::from_text("Bo")}};
  const TextNumbers numbers = number_texts(g);
  check(g, numbers, "short rows");
  const Grid turned = transpose(g);
  check(turned, transpose_numbers(numbers, turned), "short rows turned");
  EXPECT_EQ(numbers.count(), 3u);
}

TEST(CellsAdjacent, SheetNeighbours) {
  // Sheet columns 3, 4 and 6 are kept (5 is blank); rows 7 and 8 hold one column.
  Texts rows(9);
  rows[0] = {"", "", "", "a", "b", "", "c"};
  rows[1] = {"", "", "", "d", "", "", "e"};
  rows[7] = {"", "", "", "f"};
  rows[8] = {"", "", "", "g"};
  const Grid g = build_grid(sheet_of(rows), 0);
  ASSERT_EQ(g.col_map, (Map{3, 4, 6}));
  ASSERT_EQ(g.row_map, (Map{0, 1, 7, 8}));
  EXPECT_TRUE(cells_adjacent(g, 0, 0, 1));   // sheet columns 3 and 4
  EXPECT_FALSE(cells_adjacent(g, 0, 1, 0));  // not in that order
  EXPECT_FALSE(cells_adjacent(g, 0, 1, 2));  // column 5 was dropped between them
  EXPECT_FALSE(cells_adjacent(g, 1, 0, 1));  // the second cell is blank
  EXPECT_FALSE(cells_adjacent(g, 0, 0, 0));

  const Grid t = transpose(g);
  EXPECT_TRUE(cells_adjacent(t, 0, 2, 3));   // sheet rows 7 and 8 of sheet column 3
  EXPECT_TRUE(cells_adjacent(t, 0, 0, 1));   // sheet rows 0 and 1
  EXPECT_FALSE(cells_adjacent(t, 0, 1, 2));  // rows 1 and 7
  EXPECT_EQ(source_position(t, 0, 3), (SheetPosition{8, 3}));
  EXPECT_EQ(source_position(g, 3, 0), (SheetPosition{8, 3}));
}

TEST(GridPositions, OutsideTheGridIsACheckedFailure) {
  const Grid g = build_grid(sheet_of({{"a", "b"}, {"c", "d"}}), 0);
  const Grid empty = build_grid(sheet_of({}), 0);
  EXPECT_THROW(source_position(g, 2, 0), InternalError);
  EXPECT_THROW(source_position(g, 0, 2), InternalError);
  EXPECT_THROW(source_position(empty, 0, 0), InternalError);
  EXPECT_THROW(cells_adjacent(g, 2, 0, 1), InternalError);
  EXPECT_THROW(cells_adjacent(g, 0, 0, 2), InternalError);
  EXPECT_THROW(cells_adjacent(g, 0, std::size_t(-1), 0), InternalError);
  EXPECT_EQ(cell_text(g, 0, 1), "b");
  EXPECT_EQ(cell_text(g, 2, 0), "");
  EXPECT_EQ(cell_text(g, 0, 2), "");
  EXPECT_EQ(cell_text(empty, 0, 0), "");
}

TEST(GridRows, ReadsLikeNestedRows) {
  const GridRows<int> by_hand = {{1, 2, 3}, {}, {4}};
  ASSERT_EQ(by_hand.size(), 3u);
  EXPECT_EQ(by_hand[0].size(), 3u);
  EXPECT_TRUE(by_hand[1].empty());
  EXPECT_EQ(by_hand[2][0], 4);
  EXPECT_TRUE(by_hand == (std::vector<std::vector<int>>{{1, 2, 3}, {}, {4}}));
  EXPECT_FALSE(by_hand == (std::vector<std::vector<int>>{{1, 2, 3}, {4}}));
  EXPECT_FALSE(by_hand == (std::vector<std::vector<int>>{{1, 2}, {3}, {4}}));
  std::vector<std::vector<int>> walked;
  for (const auto& row : by_hand) walked.emplace_back(row.begin(), row.end());
  EXPECT_EQ(walked, (std::vector<std::vector<int>>{{1, 2, 3}, {}, {4}}));

  // Built row by row, each row filled up to its width.
  GridRows<int> built;
  built.reserve(3, 6);
  built.append(1);
  built.append(2);
  built.append(3);
  built.end_row(2);  // already longer than the width: kept whole
  built.end_row(0);
  built.append(4);
  built.end_row(3);
  EXPECT_EQ(built, (GridRows<int>{{1, 2, 3}, {}, {4, 0, 0}}));
  built[2][1] = 7;
  EXPECT_EQ(built[2][1], 7);
  EXPECT_TRUE(GridRows<int>().empty());

  // Rows of one width, filled through the block.
  GridRows<int> square;
  square.assign(2, 3);
  square.values()[1 * 3 + 2] = 5;
  EXPECT_EQ(square, (GridRows<int>{{0, 0, 0}, {0, 0, 5}}));
  EXPECT_NE(GridRows<int>(), (GridRows<int>{{}}));
}

TEST(GridDates, CellsOfOneTextShareItsDateAndEqualityIsByDate) {
  const Grid g = build_grid(sheet_of(Texts{{"10/12", "Ann", "10/12", "45000"}}), 0);
  const ParsedDate oct12 = NumericPair{10, 12, nullopt, nullopt};
  ASSERT_EQ(g.dates.size(), 1u);
  const GridDates::Row row = g.dates[0];
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0], oct12);
  EXPECT_EQ(row[2], oct12);
  EXPECT_EQ(g.dates.ids(0)[0], g.dates.ids(0)[2]);  // one date for the one text
  EXPECT_FALSE(row.has(1));
  EXPECT_EQ(row[1], nullopt);
  EXPECT_EQ(row[3], (ParsedDate{Serial{45000}}));
  std::vector<GridDates::Value> walked(row.begin(), row.end());
  EXPECT_EQ(walked.size(), 4u);

  // Equal to the same dates numbered another way, and through two transposes.
  EXPECT_EQ(g.dates, (GridDates{{oct12, nullopt, oct12, ParsedDate{Serial{45000}}}}));
  EXPECT_NE(g.dates, (GridDates{{oct12, nullopt, nullopt, ParsedDate{Serial{45000}}}}));
  EXPECT_NE(g.dates, (GridDates{{oct12, nullopt, oct12}}));
  const Grid t = transpose(g);
  EXPECT_EQ(t.dates[2][0], oct12);
  EXPECT_EQ(t.dates[1][0], nullopt);
  EXPECT_EQ(transpose(t).dates, g.dates);
}

TEST(GridPositions, AccessorsReadPastAShortRowAsAnEmptyCell) {
  // A grid made by hand may have rows shorter than its width and fewer date rows.
  Grid g;
  g.row_map = {0, 1};
  g.col_map = {0, 1, 2};
  g.cells = {{Cell::from_text("Ann"), Cell::from_text(" "), Cell::from_text("10/12")}, {}};
  g.dates = {{std::nullopt, std::nullopt, parse_date("10/12")}};
  EXPECT_TRUE(is_filled(g, 0, 0));
  EXPECT_FALSE(is_filled(g, 0, 1));  // white space only
  EXPECT_FALSE(is_filled(g, 1, 0));  // past the end of the short row
  EXPECT_FALSE(is_filled(g, 5, 5));
  EXPECT_EQ(grid_cell(g, 1, 2).kind, CellKind::Empty);
  EXPECT_EQ(grid_cell(g, 1, 2).text, "");
  EXPECT_EQ(grid_date(g, 0, 2), parse_date("10/12"));
  EXPECT_EQ(grid_date(g, 1, 2), std::nullopt);  // no date row at all
  EXPECT_EQ(grid_date(g, 0, 9), std::nullopt);
}

TEST(BuildGrid, ExampleWeekFile) {
  std::ifstream in(testing::fixture_path("example-week.utf8.csv"), std::ios::binary);
  ASSERT_TRUE(in) << "missing fixture";
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ReadResult book = read_source(SourceFile{"example-week.utf8.csv", bytes});
  ASSERT_TRUE(book.has_value());
  ASSERT_EQ(book->sheets.size(), 1u);

  const Grid g = build_grid(book->sheets[0], 0);
  expect_compact(g);
  EXPECT_EQ(g.name, "example-week.utf8");
  EXPECT_EQ(g.row_map, (Map{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(g.col_map, (Map{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(cell_text(g, 3, 0), "Martín Chávez");
  EXPECT_EQ(g.filled_counts[2], 2u);  // Rick K has one job
  EXPECT_EQ(g.filled_counts[8], 3u);  // Helper 1's last three days are empty
  for (std::uint32_t d = 0; d < 5; ++d) {
    EXPECT_EQ(g.dates[0][d + 1],
              (ParsedDate{NumericPair{10, 12 + d, nullopt, static_cast<Weekday>(d)}}));
  }
  EXPECT_EQ(g.dates[0][0], nullopt);

  std::vector<ParsedDate> run;
  for (std::size_t j = 1; j < 6; ++j) {
    ASSERT_TRUE(cells_adjacent(g, 0, j - 1, j));
    run.push_back(*g.dates[0][j]);
  }
  const auto dates = resolve_header_dates(run, nullopt, *Date::from_ymd(2026, 10, 10), false);
  ASSERT_TRUE(dates.has_value());
  EXPECT_EQ(dates->front(), *Date::from_ymd(2026, 10, 12));
  EXPECT_EQ(dates->back(), *Date::from_ymd(2026, 10, 16));
}

}  // namespace
}  // namespace kestrova
