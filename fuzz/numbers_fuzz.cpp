// The first byte picks what the rest is: 0, one ".iwa" entry (Snappy chunks);
// 1, a decompressed object stream (framed here as one chunk); 2, a whole
// package. Whatever the objects, the table walk must keep its invariants.
#include <snappy.h>

#include <cstdint>
#include <string>

#include "core/read/read_numbers.h"
#include "core/text/text.h"

namespace {

using namespace kestrova;

// Smaller than a real read's limit, so that each run stays quick.
constexpr std::size_t kFuzzWorkLimit = std::size_t{16} << 20;

// A failed read may only be Unreadable or TooLarge; any other error traps. A successful read must
// be a Numbers result with at least one sheet and no merged ranges, within the row and column
// limits.
void check(const ReadResult& result) {
  if (!result) {
    if (result.error().error != ReadError::Unreadable &&
        result.error().error != ReadError::TooLarge)
      __builtin_trap();
    return;
  }
  if (result->sheets.empty() || result->format != SourceFormat::Numbers) __builtin_trap();
  for (const auto& sheet : result->sheets) {
    if (sheet.rows.size() > kNumbersMaxRows || !sheet.merged.empty()) __builtin_trap();
    for (const auto& row : sheet.rows) {
      if (row.size() > kNumbersMaxColumns) __builtin_trap();
      // Rows carry no trailing filler: a non-empty row must end in a non-Empty cell whose text is
      // not blank after trimming.
      if (!row.empty() &&
          (row.back().kind == CellKind::Empty || trim_white_space(row.back().text).empty())) {
        __builtin_trap();
      }
      for (const auto& cell : row) {
        // Minutes are a time within one day, so they stay below 1440 (24 × 60).
        if (cell.minutes >= 1440) __builtin_trap();
        if (cell.kind == CellKind::Empty && !trim_white_space(cell.text).empty()) __builtin_trap();
      }
    }
  }
}

void walk(const std::expected<ObjectTable, ReadFailure>& objects) {
  if (!objects) {
    if (objects.error().error != ReadError::Unreadable &&
        objects.error().error != ReadError::TooLarge)
      __builtin_trap();
    return;
  }
  // Each walk gets a fresh budget capped at kFuzzWorkLimit (16 MiB), however much an earlier step
  // spent.
  ReadBudget budget(ReadBudget::Limits{.work_bytes = kFuzzWorkLimit});
  check(read_numbers_tables(*objects, budget));
}

std::expected<ObjectTable, ReadFailure> entry_objects(ByteSpan entry) {
  ObjectTable objects;
  // The budget starts at the default text allowance and add_numbers_entry may only spend it; a
  // budget that grew past its start traps.
  const std::size_t limit = ReadBudget().text_left();
  std::size_t budget = limit;
  if (auto added = add_numbers_entry(objects, entry, budget); !added)
    return std::unexpected(added.error());
  if (budget > limit) __builtin_trap();
  return objects;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ByteSpan rest(data + 1, size - 1);
  // The first byte modulo 3 picks the mode: for example 3 gives an entry, 4 a framed stream and 5
  // a package.
  switch (data[0] % 3) {
    case 0:
      walk(entry_objects(rest));
      break;
    case 1: {
      std::string body;
      snappy::Compress(reinterpret_cast<const char*>(rest.data()), rest.size(), &body);
      // The chunk header holds the length in three bytes, so a body of 2^24 bytes or more cannot
      // be framed and is skipped.
      if (body.size() >= (1u << 24)) return 0;
      // Chunk type 0, then the body length little-endian: a 300-byte body (0x12C) gives the bytes
      // 0, 0x2C, 0x01, 0x00.
      Bytes entry = {0, static_cast<std::uint8_t>(body.size()),
                     static_cast<std::uint8_t>(body.size() >> 8),
                     static_cast<std::uint8_t>(body.size() >> 16)};
      entry.insert(entry.end(), body.begin(), body.end());
      walk(entry_objects(ByteSpan(entry.data(), entry.size())));
      break;
    }
    default: {
      auto package = open_zip_package(rest);
      if (!package) break;
      ReadBudget budget(ReadBudget::Limits{.work_bytes = kFuzzWorkLimit});
      auto objects = read_numbers_objects(*package, budget);
      if (objects) {
        walk(std::move(objects->table));
      } else {
        walk(std::unexpected(objects.error()));
      }
      break;
    }
  }
  return 0;
}
