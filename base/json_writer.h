#pragma once

// JSON written straight into its text, byte for byte what nlohmann's dump
// gives for the same tree (ensure_ascii off, bad bytes replaced by U+FFFD):
// a large document costs one text, not a tree of values that is built, dumped
// and freed. Compact by default; with an indent, laid out as dump(indent).
//
// Each value (an open bracket too) goes either at the top, after a key, or as
// the next member of the array it is in; commas, line breaks and indents are
// the writer's own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class JsonWriter {
 public:
  // indent < 0: compact; otherwise each member on its own line, indented by
  // `indent` spaces per level.
  explicit JsonWriter(int indent = -1) : indent_(indent) {}

  std::string take() { return std::move(out_); }

  void open_object() { open('{'); }
  void close_object() { close('}'); }
  void open_array() { open('['); }
  void close_array() { close(']'); }
  // The keys are the caller's own plain ASCII words and are written as they
  // stand.
  void key(std::string_view name);
  void text(std::string_view value);
  void optional(const std::optional<std::string>& value);
  void null() { literal("null"); }
  void boolean(bool value) { literal(value ? "true" : "false"); }
  void number(std::uint64_t value) { literal(std::to_string(value)); }
  void texts(const std::vector<std::string>& values);
  // A value already written as JSON text in the writer's layout (compact
  // text in a compact writer).
  void raw(std::string_view json) { literal(json); }

 private:
  void open(char bracket);
  void close(char bracket);
  void literal(std::string_view value);
  // What goes before a value or a key: nothing after a key or at the top,
  // else a comma after the first member and, when indenting, a line break
  // and the indent.
  void member();
  void new_line(std::size_t depth);

  std::string out_;
  int indent_;
  bool after_key_ = false;
  std::vector<bool> first_;  // per open bracket: no member written yet
};

}  // namespace kestrova
