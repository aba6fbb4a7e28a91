#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "base/little_endian.h"
#include "base/number_text.h"
#include "base/utf8.h"
#include "core/read/read_numbers.h"
#include "core/text/text.h"
#include "spreadsheet/spreadsheet.h"

namespace kestrova {

namespace {

std::string_view as_chars(ByteSpan b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

ByteSpan payload_of(const NumbersObject& o) {
  return {o.payload.data(), o.payload.size()};
}

// UTF-8 with every invalid byte replaced by U+FFFD.
std::string decode_text(ByteSpan bytes) {
  const std::string_view s = as_chars(bytes);
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) append_utf8(out, next_code_point(s, i));
  return out;
}

// IEEE 754 decimal128 with a binary integer coefficient, first form only: a
// 113-bit coefficient, a 14-bit biased exponent and the sign.
double read_decimal128(ByteSpan b, std::size_t at) {
  unsigned __int128 coefficient = b[at + 14] & 1u;
  for (int i = 13; i >= 0; --i)
    coefficient = (coefficient << 8) | b[at + static_cast<std::size_t>(i)];
  const int exponent = (b[at + 15] & 0x7F) * 128 + (b[at + 14] >> 1) - 6176;
  const double value = static_cast<double>(coefficient) * std::pow(10.0, exponent);
  return (b[at + 15] & 0x80) != 0 ? -value : value;
}

// Rounded to the nearest integer, halves away from zero, clamped to the 64-bit
// signed range; NaN gives 0.
std::int64_t round_clamped(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  if (r <= -0x1p63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::string two_digits(std::uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02llu", static_cast<unsigned long long>(v));
  return buf;
}

Cell number_cell(double v) {
  Cell c;
  c.text = number_text(v);
  c.kind = CellKind::Number;
  c.number = v;
  return c;
}

Cell text_cell(const TextMap& map, std::uint32_t key) {
  const auto it = map.find(key);
  if (it == map.end()) return Cell::empty();
  return Cell::from_text(it->second);
}

// The instant 2001-01-01 00:00:00 plus ms milliseconds; a date beyond the
// calendar's range gives the empty cell.
Cell date_cell(std::int64_t ms) {
  constexpr std::int64_t kDayMs = 86'400'000;
  std::int64_t days = ms / kDayMs;
  std::int64_t rest = ms % kDayMs;
  if (rest < 0) {
    rest += kDayMs;
    days -= 1;
  }
  static const Date epoch = *Date::from_ymd(2001, 1, 1);
  const auto date = epoch.add_days(days);
  if (!date) return Cell::empty();
  const auto m = static_cast<std::uint16_t>(rest / 60'000);
  Cell c;
  std::string text = iso(*date);
  c.date = *date;
  if (m == 0) {
    c.kind = CellKind::Date;
  } else {
    c.kind = CellKind::DateTime;
    c.minutes = m;
    text += ' ' + two_digits(m / 60) + ':' + two_digits(m % 60);
  }
  c.text = text;
  return c;
}

// A duration of total minutes, hours not wrapped at 24. A negative duration
// reads as its size with a minus sign in front.
Cell duration_cell(double seconds) {
  const std::int64_t total = round_clamped(seconds / 60);
  const std::uint64_t size = total < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(total)
                                       : static_cast<std::uint64_t>(total);
  Cell c;
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal plus a
  // temporary string here once CellText's moves are inlined.
  std::string text = total < 0 ? "-" : "";
  text += two_digits(size / 60);
  text += ':';
  text += two_digits(size % 60);
  c.text = text;
  c.kind = CellKind::Time;
  c.minutes = static_cast<std::uint16_t>(((total % 1440) + 1440) % 1440);
  return c;
}

}  // namespace

Cell decode_cell_record(ByteSpan record, const TextMap& strings, const TextMap& rich_texts) {
  if (record.size() < 12 || record[0] != 5) return Cell::empty();
  const std::uint8_t type = record[1];
  const std::uint32_t flags = load_le32(record, 8);
  std::size_t at = 12;
  // Each optional field in turn; one that runs past the record spoils the cell.
  auto take = [&](std::uint32_t flag, std::size_t size) -> std::optional<std::size_t> {
    if ((flags & flag) == 0) return std::nullopt;
    const std::size_t field = at;
    at += size;
    return field;
  };
  const auto decimal = take(0x01, 16);
  const auto real = take(0x02, 8);
  const auto date = take(0x04, 8);
  const auto string_key = take(0x08, 4);
  const auto rich_key = take(0x10, 4);
  if (at > record.size()) return Cell::empty();

  switch (type) {
    case 2:
    case 10:
      if (decimal) return number_cell(read_decimal128(record, *decimal));
      if (real) return number_cell(load_le_double(record, *real));
      return Cell::empty();
    case 3:
      return string_key ? text_cell(strings, load_le32(record, *string_key)) : Cell::empty();
    case 5:
      return date ? date_cell(round_clamped(load_le_double(record, *date) * 1000)) : Cell::empty();
    case 6:
      if (!real) return Cell::empty();
      return Cell{load_le_double(record, *real) > 0 ? "true" : "false", CellKind::Bool, 0, {}, 0};
    case 7:
      return real ? duration_cell(load_le_double(record, *real)) : Cell::empty();
    case 8:
      return Cell{"#ERROR", CellKind::Error, 0, {}, 0};
    case 9:
      return rich_key ? text_cell(rich_texts, load_le32(record, *rich_key)) : Cell::empty();
    default:
      return Cell::empty();
  }
}

namespace {

constexpr std::uint32_t kDocumentType = 1;
constexpr std::uint32_t kTableInfoType = 6000;
constexpr std::uint32_t kTableModelType = 6001;
constexpr std::uint64_t kDefaultRowsPerTile = 256;

// Every length-delimited field with this number, in order.
template <typename F>
void each_message(ByteSpan message, std::uint64_t field, F&& f) {
  std::size_t pos = 0;
  while (const auto fld = next_proto_field(message, pos)) {
    if (fld->number == field && fld->wire_type == 2) f(fld->bytes);
  }
}

// What the walk has spent of the read's budget; once it runs out the document
// is too large.
struct Spending {
  ReadBudget& budget;
  bool over = false;
  bool spend(std::size_t n) {
    if (over || !budget.work(n)) {
      over = true;
      return false;
    }
    return true;
  }
  // Cells (rows count one each) and their text kept.
  bool keep(std::size_t cells, std::size_t text) {
    if (over || !budget.cells(cells) || !budget.text(text)) {
      over = true;
      return false;
    }
    return true;
  }
};

class TableWalker {
 public:
  TableWalker(const ObjectTable& objects, ReadBudget& budget)
      : objects_(objects), spending_{budget} {}

  const NumbersObject* find(std::uint64_t id) const {
    const auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : &it->second;
  }

  // The object that the first reference in this field names, if any.
  const NumbersObject* first_reference(ByteSpan message, std::uint64_t field) const {
    std::size_t pos = 0;
    while (const auto f = next_proto_field(message, pos)) {
      if (f->number != field || f->wire_type != 2) continue;
      if (const auto id = proto_varint_field(f->bytes, 1)) return find(*id);
    }
    return nullptr;
  }

  bool over() const { return spending_.over; }
  // Counts a scan of n bytes; false once the limit is passed.
  bool spend(std::size_t n) { return spending_.spend(n); }
  // Counts n bytes of text kept outside the cells; false once the budget is spent.
  bool keep_text(std::size_t n) { return spending_.keep(0, n); }

  // The rows of one table, or none when the table model lacks what it needs.
  std::optional<std::vector<Row>> read_table(ByteSpan model) {
    const auto row_count = proto_varint_field(model, 6);
    const auto column_count = proto_varint_field(model, 7);
    const auto store = proto_bytes_field(model, 4);
    if (!row_count || !column_count || !store) return std::nullopt;
    const TextMap strings = string_map(*store);
    const TextMap rich_texts = rich_text_map(*store);
    const auto tiles = proto_bytes_field(*store, 3);
    if (!tiles) return std::nullopt;
    if (!spending_.spend(tiles->size())) return std::vector<Row>{};

    std::uint64_t rows_per_tile = proto_varint_field(*tiles, 2).value_or(0);
    if (rows_per_tile == 0) rows_per_tile = kDefaultRowsPerTile;
    const auto row_total = static_cast<std::size_t>(std::min(*row_count, kNumbersMaxRows));
    if (!spending_.spend(row_total * sizeof(Row)) || !spending_.keep(row_total, 0))
      return std::vector<Row>{};
    std::vector<Row> rows(row_total);
    const std::size_t columns =
        static_cast<std::size_t>(std::min<std::uint64_t>(*column_count, kNumbersMaxColumns));

    each_message(*tiles, 1, [&](ByteSpan entry) {
      if (over()) return;
      const std::uint64_t base = proto_varint_field(entry, 1).value_or(0) * rows_per_tile;
      const NumbersObject* tile = first_reference(entry, 2);
      if (tile == nullptr || !spending_.spend(tile->payload.size())) return;
      each_message(payload_of(*tile), 5, [&](ByteSpan row_entry) {
        if (over()) return;
        const std::uint64_t row = base + proto_varint_field(row_entry, 1).value_or(0);
        if (row >= rows.size()) return;
        read_row(row_entry, columns, strings, rich_texts, rows[static_cast<std::size_t>(row)]);
      });
    });
    return rows;
  }

 private:
  TextMap string_map(ByteSpan store) {
    TextMap map;
    const NumbersObject* table = first_reference(store, 4);
    if (table == nullptr || !spending_.spend(table->payload.size())) return map;
    each_message(payload_of(*table), 3, [&](ByteSpan entry) {
      const auto key = proto_varint_field(entry, 1);
      const auto text = proto_bytes_field(entry, 3);
      if (key && text) map.insert_or_assign(static_cast<std::uint32_t>(*key), decode_text(*text));
    });
    return map;
  }

  TextMap rich_text_map(ByteSpan store) {
    TextMap map;
    const NumbersObject* table = first_reference(store, 17);
    if (table == nullptr || !spending_.spend(table->payload.size())) return map;
    each_message(payload_of(*table), 3, [&](ByteSpan entry) {
      if (over()) return;
      const auto key = proto_varint_field(entry, 1);
      if (!key) return;
      const NumbersObject* payload = first_reference(entry, 9);
      if (payload == nullptr) return;
      const NumbersObject* storage = first_reference(payload_of(*payload), 1);
      if (storage == nullptr || !spending_.spend(payload->payload.size() + storage->payload.size()))
        return;
      std::string text;
      each_message(payload_of(*storage), 3, [&](ByteSpan piece) { text += decode_text(piece); });
      map.insert_or_assign(static_cast<std::uint32_t>(*key), paragraphs_as_lines(std::move(text)));
    });
    return map;
  }

  // Trailing paragraph separators and line feeds go; inner paragraph
  // separators become line feeds.
  static std::string paragraphs_as_lines(std::string text) {
    static constexpr std::string_view kParagraph = "\xE2\x80\xA9";
    for (;;) {
      if (text.ends_with('\n')) {
        text.pop_back();
      } else if (text.ends_with(kParagraph)) {
        text.resize(text.size() - kParagraph.size());
      } else {
        break;
      }
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
      if (std::string_view(text).substr(i, kParagraph.size()) == kParagraph) {
        out += '\n';
        i += kParagraph.size();
      } else {
        out += text[i++];
      }
    }
    return out;
  }

  void read_row(ByteSpan row_entry, std::size_t columns, const TextMap& strings,
                const TextMap& rich_texts, Row& out) {
    const ByteSpan storage = proto_bytes_field(row_entry, 6).value_or(ByteSpan{});
    const ByteSpan offset_bytes = proto_bytes_field(row_entry, 7).value_or(ByteSpan{});
    const bool wide = proto_varint_field(row_entry, 8).value_or(0) != 0;
    const std::size_t count = offset_bytes.size() / 2;
    // A negative offset (the top bit set) means the column has no cell.
    auto offset = [&](std::size_t i) -> std::optional<std::size_t> {
      const auto raw = load_le16(offset_bytes, 2 * i);
      if (raw & 0x8000) return std::nullopt;
      return wide ? std::size_t{raw} * 4 : std::size_t{raw};
    };
    const std::size_t limit = std::min(count, columns);
    if (!spending_.spend(16 + limit * sizeof(Cell)) || !spending_.keep(limit, 0)) return;

    Row row;
    std::size_t next = 0;  // the first column after i with a cell, or count
    for (std::size_t i = 0; i < limit; ++i) {
      const auto start = offset(i);
      if (!start) {
        row.push_back(Cell::empty());
        continue;
      }
      next = std::max(next, i + 1);
      while (next < count && !offset(next)) ++next;
      std::size_t end = next < count ? *offset(next) : storage.size();
      end = std::min(end, storage.size());
      const ByteSpan record = *start < end ? storage.subspan(*start, end - *start) : ByteSpan{};
      Cell cell = decode_cell_record(record, strings, rich_texts);
      if (!spending_.spend(cell.text.size()) || !spending_.keep(0, cell.text.size())) return;
      row.push_back(std::move(cell));
    }
    while (!row.empty() &&
           (row.back().kind == CellKind::Empty || trim_white_space(row.back().text).empty())) {
      row.pop_back();
    }
    out = std::move(row);
  }

  const ObjectTable& objects_;
  Spending spending_;
};

// A sheet's or a table's name as the read keeps it: cut as the workbook
// readers cut sheet names. Only the bytes the cut name can come from are
// decoded (a character is at most four), however long the name written.
std::string kept_name(ByteSpan written) {
  const std::size_t most = 4 * spreadsheet::kMaxSheetNameChars;
  const std::string decoded = decode_text(written.first(std::min(written.size(), most)));
  return std::string(spreadsheet::cut_sheet_name(decoded));
}

std::string table_note(std::string_view sheet, std::size_t k) {
  return "A table on sheet \xE2\x80\x9C" + std::string(sheet) + "\xE2\x80\x9D (" +
         std::to_string(k) + ") couldn't be read.";
}

const NumbersObject* find_document(const ObjectTable& objects) {
  if (const auto it = objects.find(1); it != objects.end() && it->second.type_id == kDocumentType) {
    return &it->second;
  }
  // Of several candidates the one with the smallest identifier, so the choice
  // does not depend on the hash map's order.
  const NumbersObject* found = nullptr;
  std::uint64_t found_id = 0;
  for (const auto& [id, object] : objects) {
    if (object.type_id == kDocumentType && (found == nullptr || id < found_id)) {
      found = &object;
      found_id = id;
    }
  }
  return found;
}

}  // namespace

ReadResult read_numbers_tables(const ObjectTable& objects, ReadBudget& budget) {
  const NumbersObject* document = find_document(objects);
  if (document == nullptr) {
    return std::unexpected(ReadFailure(ReadError::Unreadable, "no document object"));
  }
  TableWalker walker(objects, budget);
  const auto over = [&] {
    return std::unexpected(ReadFailure(ReadError::TooLarge, std::string(budget.reason())));
  };
  Workbook book;
  book.format = SourceFormat::Numbers;

  for (const std::uint64_t sheet_id : proto_references(payload_of(*document), 1)) {
    const NumbersObject* sheet = walker.find(sheet_id);
    if (sheet == nullptr) continue;
    const ByteSpan sheet_message = payload_of(*sheet);
    if (!walker.spend(sheet_message.size())) return over();
    const std::string sheet_name =
        kept_name(proto_bytes_field(sheet_message, 1).value_or(ByteSpan{}));

    std::vector<const NumbersObject*> tables;
    for (const std::uint64_t id : proto_references(sheet_message, 2)) {
      const NumbersObject* drawable = walker.find(id);
      if (drawable != nullptr && drawable->type_id == kTableInfoType) tables.push_back(drawable);
    }
    for (std::size_t k = 1; k <= tables.size(); ++k) {
      const NumbersObject* model = walker.first_reference(payload_of(*tables[k - 1]), 2);
      if (model == nullptr || model->type_id != kTableModelType) continue;
      const ByteSpan model_message = payload_of(*model);
      if (!walker.spend(tables[k - 1]->payload.size() + model_message.size())) return over();
      auto rows = walker.read_table(model_message);
      if (walker.over()) return over();
      // The names kept count as text: a sheet listed many times over, each
      // time with its name, keeps a copy each time.
      if (!rows) {
        book.notes.push_back(table_note(sheet_name, k));
        book.skipped_sheets.push_back(sheet_name);
        if (!walker.keep_text(book.notes.back().size() + sheet_name.size())) return over();
        continue;
      }
      Sheet out;
      out.name = sheet_name;
      if (tables.size() > 1) {
        out.name += " \xE2\x80\x93 ";
        out.name += kept_name(proto_bytes_field(model_message, 8).value_or(ByteSpan{}));
      }
      if (!walker.keep_text(out.name.size())) return over();
      out.rows = std::move(*rows);
      book.sheets.push_back(std::move(out));
    }
  }
  if (book.sheets.empty()) {
    return std::unexpected(ReadFailure(ReadError::Unreadable, "no table could be read"));
  }
  return book;
}

}  // namespace kestrova
