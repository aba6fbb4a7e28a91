/*
 * Benchmarks reading a workbook from memory. Two generators build the same 100,000-row, 12-column
 * schedule, one as xlsx bytes and one as ods bytes. Each builds its bytes once in a function-local
 * static on first call, and read_workbook_bench then parses those bytes again on every iteration.
 * The benchmark counts the cells of the first sheet and reports items per second, the file size in
 * MiB and the peak resident memory.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

#include "bench_util.h"
#include "core/read/read_workbook.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

constexpr int kRows = 100'000;
constexpr int kCols = 12;  // 1,200,000 cells

// Maps a column index to one letter: with kCols at 12 this gives A through L, for example 3 gives
// "D".
std::string column_name(int c) {
  return std::string(1, static_cast<char>('A' + c));
}

// Reads the workbook over and over; size_counter names the counter that
// reports the file's size.
void read_workbook_bench(benchmark::State& state, const std::vector<std::uint8_t>& bytes,
                         const char* size_counter) {
  // The bytes are an argument, so they are generated before this reset and outside the timed loop.
  bench::reset_peak_rss();
  std::size_t cells = 0;
  for (auto _ : state) {
    auto book = read_workbook(bytes);
    if (!book) {
      // Returning here leaves every counter below unset for the failed run.
      state.SkipWithError("unreadable");
      return;
    }
    // Reset on each iteration so cells holds one read's count rather than a sum; SetItemsProcessed
    // multiplies it by the iterations instead.
    cells = 0;
    for (const auto& row : book->sheets[0].rows) cells += row.size();
    // Keeps the parsed book observable so the read cannot be optimised away.
    benchmark::DoNotOptimize(book);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cells));
  state.counters["cells"] = static_cast<double>(cells);
  state.counters[size_counter] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}

// A schedule-like xlsx: per row a date, a person and two jobs from shared
// strings, start and end times, hours and seven more numbers, written the way
// spreadsheet programs write them (references on every cell, deflated parts).
const std::vector<std::uint8_t>& generated_xlsx() {
  // The lambda runs once, on first call; every later call returns the same vector.
  static const std::vector<std::uint8_t> bytes = [] {
    const char* people[] = {"Ray Alvarez", "Tom O'Neil",  "Inés Peña",
                            "J. R. Smith", "Maria Lopez", "Dan Lee"};
    const char* jobs[] = {"Oak Ridge Apts", "1200 Main St, Unit 4", "Shop", "PTO", "J-2041 Kitchen",
                          "Elm Court"};
    std::string shared =
        R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (const char* s : people) shared += std::string("<si><t>") + s + "</t></si>";
    for (const char* s : jobs) shared += std::string("<si><t>") + s + "</t></si>";
    shared += "</sst>";
    const std::string styles =
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts>)"
        R"(<numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/><numFmt numFmtId="165" formatCode="hh:mm"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)";
    // A fixed seed makes each run produce the same bytes. The ods generator uses the same seed but
    // takes 9 draws per row where this one takes 11, so the two files' values differ.
    std::mt19937 rng(42);
    std::string rows;
    rows.reserve(80'000'000);
    for (int r = 1; r <= kRows; ++r) {
      const std::string n = std::to_string(r);
      rows += "<row r=\"" + n + "\">";
      for (int c = 0; c < kCols; ++c) {
        rows += "<c r=\"" + column_name(c) + n + "\"";
        if (c == 0) {
          // The day number cycles over 365 consecutive values, for example row 366 gives 46308,
          // and style 1 formats it as yyyy-mm-dd.
          rows += " s=\"1\"><v>" + std::to_string(46307 + r % 365) + "</v></c>";
        } else if (c == 1) {
          // Indices 0 to 5 refer to the people, which were appended to the shared strings first.
          rows += " t=\"s\"><v>" + std::to_string(rng() % 6) + "</v></c>";
        } else if (c <= 3) {
          // Indices 6 to 11 refer to the jobs, which follow the people.
          rows += " t=\"s\"><v>" + std::to_string(6 + rng() % 6) + "</v></c>";
        } else if (c <= 5) {
          // A fraction of a day in steps of 1/96 under style 2 (hh:mm), for example 30/96 is
          // written "0.312500".
          rows += " s=\"2\"><v>" + std::to_string((rng() % 96) / 96.0) + "</v></c>";
        } else {
          // Multiples of one eighth from 0 to 12499.875, printed with six decimals.
          rows += "><v>" + std::to_string(static_cast<double>(rng() % 100000) / 8) + "</v></c>";
        }
      }
      rows += "</row>";
    }
    return testing::make_xlsx({{"Schedule", "", testing::sheet_xml(rows)}}, shared, styles);
  }();
  return bytes;
}

void BM_ReadXlsxWorkbook(benchmark::State& state) {
  read_workbook_bench(state, generated_xlsx(), "xlsx_MiB");
}
BENCHMARK(BM_ReadXlsxWorkbook)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same schedule as an ods package: typed cells with their display text,
// and each row padded out to the sheet's edge with a repeated empty cell.
const std::vector<std::uint8_t>& generated_ods() {
  static const std::vector<std::uint8_t> bytes = [] {
    const char* people[] = {"Ray Alvarez", "Tom O'Neil",  "Inés Peña",
                            "J. R. Smith", "Maria Lopez", "Dan Lee"};
    const char* jobs[] = {"Oak Ridge Apts", "1200 Main St, Unit 4", "Shop", "PTO", "J-2041 Kitchen",
                          "Elm Court"};
    std::mt19937 rng(42);
    std::string body = R"(<table:table table:name="Schedule">)";
    body.reserve(150'000'000);
    const auto text_cell = [&](const char* s) {
      body += R"(<table:table-cell office:value-type="string"><text:p>)";
      body += s;
      body += "</text:p></table:table-cell>";
    };
    for (int r = 0; r < kRows; ++r) {
      body += "<table:table-row>";
      // The day of the month runs from 12 to 29 and repeats every 18 rows.
      const int day = 12 + r % 18;
      body += R"(<table:table-cell office:value-type="date" office:date-value="2026-10-)" +
              std::to_string(day) + R"("><text:p>10/)" + std::to_string(day) +
              "/26</text:p></table:table-cell>";
      text_cell(people[rng() % 6]);
      text_cell(jobs[rng() % 6]);
      text_cell(jobs[rng() % 6]);
      for (int t = 0; t < 2; ++t) {
        body +=
            R"(<table:table-cell office:value-type="time" office:time-value="PT07H30M00S"><text:p>07:30</text:p></table:table-cell>)";
      }
      for (int c = 6; c < kCols; ++c) {
        const std::string v = std::to_string(static_cast<double>(rng() % 100000) / 8);
        body += R"(<table:table-cell office:value-type="float" office:value=")" + v +
                R"("><text:p>)" + v + "</text:p></table:table-cell>";
      }
      // 12 written cells plus 16372 repeated ones make 16384 columns per row.
      body += R"(<table:table-cell table:number-columns-repeated="16372"/></table:table-row>)";
    }
    // 100,000 written rows plus 948,576 repeated rows make 1,048,576 rows in all.
    body +=
        R"(<table:table-row table:number-rows-repeated="948576"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>)";
    body += "</table:table>";
    return testing::make_ods(body);
  }();
  return bytes;
}

void BM_ReadOdsWorkbook(benchmark::State& state) {
  read_workbook_bench(state, generated_ods(), "ods_MiB");
}
BENCHMARK(BM_ReadOdsWorkbook)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace kestrova
