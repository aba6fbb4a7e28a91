#pragma once
// Word documents (docx): the main document part read as one sheet.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/byte_input.h"
#include "base/read_budget.h"
#include "core/read/read.h"

namespace kestrova {

// The widest span a table cell may have; a larger gridSpan counts as this.
// No real table comes near it (it is the widest spreadsheet), and an unbounded
// span would let a tiny document demand billions of cells.
inline constexpr std::uint32_t kMaxWordSpan = 16384;

// The most blank cells that column spans may add to one document; past it the
// document is taken as hostile and the read fails.
inline constexpr std::uint64_t kMaxWordSpanFillers = std::uint64_t{1} << 20;

// Reads "word/document.xml" into one sheet named after the file: the rows of
// every top-level table in document order, each table followed by an empty row,
// and every non-blank paragraph outside tables as a one-cell row. Column spans
// and vertical merges become blank cells and merged ranges; a nested table's
// paragraphs become further lines of the enclosing cell. When the XML is not
// well-formed (or spans exceed the filler budget) the read fails, saying which
// check fired: the XML reader's error and its offset, or the span fillers.
std::expected<Sheet, std::string> read_word_tables(std::span<const std::uint8_t> part,
                                                   std::string_view file_name);

// The same over the part as it is inflated, every cell, row and merged range
// taken from the read's budget (a spent budget fails the read and is the
// reason); an input that fails adds its own reason to the XML error's.
std::expected<Sheet, std::string> read_word_tables(ByteInput& part, std::string_view file_name,
                                                   ReadBudget& budget);

// The value of a gridSpan "val": an optional "+" then decimal digits within 32
// bits; anything else, and a value below 2, gives 1; above kMaxWordSpan gives
// kMaxWordSpan.
std::uint32_t word_grid_span(std::optional<std::string_view> val);

}  // namespace kestrova
