#include "base/json_writer.h"

#include <nlohmann/json.hpp>

#include "base/utf8.h"

namespace kestrova {

namespace {

// Well-formed UTF-8 without a control character, a quote or a backslash is
// what the library writes as it stands with ensure_ascii off.
bool plain(std::string_view text) {
  bool ascii = true;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '"' || c == '\\') return false;
    if (u >= 0x80) ascii = false;
  }
  return ascii || is_valid_utf8(text);
}

}  // namespace

void JsonWriter::key(std::string_view name) {
  member();
  out_ += '"';
  out_ += name;
  out_ += indent_ < 0 ? "\":" : "\": ";
  after_key_ = true;
}

void JsonWriter::text(std::string_view value) {
  member();
  if (plain(value)) {
    out_ += '"';
    out_ += value;
    out_ += '"';
  } else {
    // Escapes and the replacement of bad bytes stay the library's own.
    out_ += nlohmann::ordered_json(std::string(value))
                .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
}

void JsonWriter::optional(const std::optional<std::string>& value) {
  if (value) {
    text(*value);
  } else {
    null();
  }
}

void JsonWriter::texts(const std::vector<std::string>& values) {
  open_array();
  for (const std::string& value : values) text(value);
  close_array();
}

void JsonWriter::open(char bracket) {
  member();
  out_ += bracket;
  first_.push_back(true);
}

void JsonWriter::close(char bracket) {
  const bool empty = first_.back();
  first_.pop_back();
  if (!empty) new_line(first_.size());
  out_ += bracket;
}

void JsonWriter::literal(std::string_view value) {
  member();
  out_ += value;
}

void JsonWriter::member() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) out_ += ',';
  first_.back() = false;
  new_line(first_.size());
}

void JsonWriter::new_line(std::size_t depth) {
  if (indent_ < 0) return;
  out_ += '\n';
  out_.append(depth * static_cast<std::size_t>(indent_), ' ');
}

}  // namespace kestrova
