/*
 * Writes a ReadResult to a std::ostream as indented JSON text without building a tree. write_dump
 * writes the top object, hands each sheet to write_sheet and the notes to append_array. All text
 * is appended to one Writer buffer. That buffer goes to the stream whenever it has passed a
 * megabyte at a buffer() call, and once more when the Writer is destroyed. Indentation depths are
 * fixed numbers, one for each nesting level.
 */
#include "dump_json.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <string>

#include "base/utf8.h"

namespace kestrova {

namespace {

// Appends a JSON string: quotes, backslashes and control characters escaped,
// bytes that are not UTF-8 replaced by U+FFFD.
void append_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80) {
      const std::size_t start = i;
      const char32_t c = next_code_point(s, i);
      // A U+FFFD decoded from other than three bytes cannot be an encoded U+FFFD, whose UTF-8 form
      // is three bytes, so it is written as a fresh replacement. Any other sequence is copied byte
      // for byte, and next_code_point has already moved i past it.
      if (c == 0xFFFD && i - start != 3) {
        append_utf8(out, 0xFFFD);
      } else {
        out.append(s, start, i - start);
      }
      continue;
    }
    ++i;
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 0xF];
        } else {
          out += static_cast<char>(b);
        }
    }
  }
  out += '"';
}

// JSON has no infinities or NaN: those are written null.
void append_number(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[32];
  // With no format given, to_chars writes the shortest text that reads back as the same double, so
  // 0.1 stays 0.1. 32 bytes hold the longest such form.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void append_cell(std::string& out, const Cell& cell) {
  out += "{\"kind\":";
  append_string(out, cell_kind_name(cell.kind));
  out += ",\"text\":";
  append_string(out, cell.text);
  if (cell.kind == CellKind::Number) {
    out += ",\"number\":";
    append_number(out, cell.number);
  }
  if (cell.kind == CellKind::Date || cell.kind == CellKind::DateTime) {
    out += ",\"date\":";
    append_string(out, iso(cell.date));
  }
  if (cell.kind == CellKind::Time || cell.kind == CellKind::DateTime) {
    out += ",\"minutes\":" + std::to_string(cell.minutes);
  }
  out += '}';
}

// Lines are gathered in a buffer and handed to the stream in large pieces.
class Writer {
 public:
  explicit Writer(std::ostream& out) : out_(out) {}
  // The last partial buffer reaches the stream only here, so write_dump's early return on a read
  // error still writes the error object.
  ~Writer() { flush(); }
  std::string& buffer() {
    // The flush happens before the caller appends, so a piece built between two buffer() calls is
    // never split. The returned reference stays the same string after a flush, only emptied.
    if (buffer_.size() > (std::size_t{1} << 20)) flush();
    return buffer_;
  }
  void flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

 private:
  std::ostream& out_;
  std::string buffer_;
};

// `items` as an array opened one item a line at `indent`, each written by
// `item`, which appends it to the string it is given.
template <typename Items, typename Item>
void append_array(Writer& w, const Items& items, int indent, Item&& item) {
  if (items.empty()) {
    w.buffer() += "[]";
    return;
  }
  w.buffer() += "[\n";
  bool first = true;
  for (const auto& it : items) {
    // Fetching the buffer once per item means a long array goes out in pieces that each end after
    // a whole item.
    std::string& out = w.buffer();
    if (!first) out += ",\n";
    first = false;
    // Items sit two spaces deeper than their brackets: at indent 6, each row starts at column 8
    // and the closing bracket at column 6.
    out.append(static_cast<std::size_t>(indent) + 2, ' ');
    item(out, it);
  }
  std::string& out = w.buffer();
  out += '\n';
  out.append(static_cast<std::size_t>(indent), ' ');
  out += ']';
}

void append_merge(std::string& out, const MergedRange& m) {
  out += "{\"first_row\":" + std::to_string(m.first_row) +
         ",\"first_col\":" + std::to_string(m.first_col) +
         ",\"last_row\":" + std::to_string(m.last_row) +
         ",\"last_col\":" + std::to_string(m.last_col) + "}";
}

void write_sheet(Writer& w, const Sheet& sheet, bool summary) {
  std::string& head = w.buffer();
  head += "{\n      \"name\": ";
  append_string(head, sheet.name);
  if (summary) {
    std::size_t cells = 0;
    for (const Row& row : sheet.rows) cells += row.size();
    head += ",\n      \"rows\": " + std::to_string(sheet.rows.size()) +
            ",\n      \"cells\": " + std::to_string(cells) +
            ",\n      \"merged\": " + std::to_string(sheet.merged.size()) + "\n    }";
    return;
  }
  head += ",\n      \"rows\": ";
  append_array(w, sheet.rows, 6, [](std::string& out, const Row& row) {
    out += '[';
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i) out += ',';
      append_cell(out, row[i]);
    }
    out += ']';
  });
  w.buffer() += ",\n      \"merged\": ";
  append_array(w, sheet.merged, 6, append_merge);
  w.buffer() += "\n    }";
}

}  // namespace

void write_dump(std::ostream& out, const ReadResult& result, bool summary) {
  Writer w(out);
  if (!result) {
    std::string& s = w.buffer();
    s += "{\n  \"error\": ";
    append_string(s, read_error_name(result.error().error));
    if (!result.error().detail.empty()) {
      s += ",\n  \"detail\": ";
      append_string(s, result.error().detail);
    }
    s += "\n}";
    return;
  }
  std::string& s = w.buffer();
  s += "{\n  \"format\": ";
  append_string(s, source_format_name(result->format));
  s += ",\n  \"sheets\": ";
  // Sheets are written in a loop here because write_sheet needs the Writer, so that its rows can
  // be flushed in pieces. An append_array item callback gets only a string.
  if (result->sheets.empty()) {
    s += "[]";
  } else {
    s += "[\n";
    for (std::size_t i = 0; i < result->sheets.size(); ++i) {
      w.buffer() += i ? ",\n    " : "    ";
      write_sheet(w, result->sheets[i], summary);
    }
    w.buffer() += "\n  ]";
  }
  w.buffer() += ",\n  \"notes\": ";
  append_array(w, result->notes, 2,
               [](std::string& line, const std::string& note) { append_string(line, note); });
  w.buffer() += "\n}";
}

}  // namespace kestrova
