#pragma once

// JSON written straight into its text, byte for byte what nlohmann's dump
// gives for the same tree (ensure_ascii off, bad bytes replaced by U+FFFD):
// a large document costs one text, not a tree of values that is built, dumped
// and freed. Compact by default; with an indent, laid out as dump(indent).
//
// Each value (an open bracket too) goes either at the top, after a key, or as
// the next member of the array it is in; commas, line breaks and indents are
// the writer's own.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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

  std::string take() {
    out_.resize(size_);
    handed_on_ += size_;
    size_ = 0;
    return std::move(out_);
  }
  // Room for `bytes` of text in all, made now: a caller that knows about how
  // long its text will be saves the copies of growing into it. Room never
  // written is never touched.
  void reserve(std::size_t bytes) {
    if (out_.size() < bytes) grow(bytes - size_);
  }
  // Once `at_least` bytes are written, hands them to `sink` and starts the
  // text again from empty (the brackets still open stay open): a long
  // document goes out in pieces instead of being held whole. Text handed on
  // is no longer there for written_since().
  template <class Sink>
  void hand_on(Sink&& sink, std::size_t at_least) {
    if (size_ < at_least) return;
    sink(std::string_view(out_.data(), size_));
    handed_on_ += size_;
    size_ = 0;
  }

  void open_object() { open('{'); }
  void close_object() { close('}'); }
  void open_array() { open('['); }
  void close_array() { close(']'); }
  // The keys are the caller's own plain ASCII words and are written as they
  // stand. Always inline: a key is most often a literal, whose copy is then
  // one of a known size.
  [[gnu::always_inline]] void key(std::string_view name) {
    const std::size_t spaces = depth_ * static_cast<std::size_t>(indent_ < 0 ? 0 : indent_);
    char* p;
    if (!after_key_ && depth_ > 0 && indent_ < 0) {
      // A member of a compact object: the comma unless it is the first, and
      // the key, in one write.
      p = room(name.size() + 4);
      *p = ',';
      p += first_ ? 0 : 1;
      first_ = false;
    } else if (!after_key_ && depth_ > 0 && spaces <= kSpaces.size()) {
      // A member of an indented object: the comma, line break, indent and
      // key in one write.
      p = line(room(2 + kSpaces.size() + name.size() + 4), spaces, !first_);
      first_ = false;
    } else {
      member();
      p = room(name.size() + 4);
    }
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    if (indent_ >= 0) *p++ = ' ';
    size_ = static_cast<std::size_t>(p - out_.data());
    after_key_ = true;
  }
  void text(std::string_view value);
  // Inline: a call less on the way to text() for each value that is there.
  void optional(const std::optional<std::string>& value) {
    if (value) {
      text(*value);
    } else {
      null();
    }
  }
  void null() { literal("null"); }
  void boolean(bool value) { literal(value ? "true" : "false"); }
  void number(std::uint64_t value);
  void texts(const std::vector<std::string>& values);
  // A value already written as JSON text in the writer's layout (compact
  // text in a compact writer). In a compact writer it may also be several
  // members at once, with the commas between them: values of an array, or
  // keys and values of an object.
  void raw(std::string_view json) { literal(json); }
  // raw(json) `count` times over: members of an array that repeat, such as a
  // long row of empty cells, written in a few copies instead of one a member.
  void raw_repeated(std::string_view json, std::size_t count);
  // How much is written so far, and what was written after that point: a
  // value written once can be copied with raw() wherever the same value comes
  // again at the same depth.
  std::size_t size() const { return size_; }
  std::string_view written_since(std::size_t from) const {
    return std::string_view(out_.data() + from, size_ - from);
  }

  // Where the writing stands: the open brackets, whether the innermost has a
  // member yet, and whether a key waits for its value. What a call writes
  // follows from these and its arguments alone.
  struct Place {
    std::size_t depth = 0;
    bool first = true;
    bool after_key = false;
    int indent = -1;
    bool operator==(const Place&) const = default;
  };
  // A point in the writing, to keep what is written after it.
  struct Mark {
    std::size_t at = 0;  // bytes written before it, handed on or not
    Place place;
  };
  // The text of a run of calls with the places it began and ended at: the
  // same calls made again from the same place write the same text, which
  // repeat() then copies whole instead (a run of keys, brackets and fixed
  // values is many small writes, its copy one).
  class Run {
   private:
    friend class JsonWriter;
    std::string text_;
    // A run never kept begins nowhere the writer can be.
    Place from_{static_cast<std::size_t>(-1), false, false, -1};
    Place to_;
  };
  Mark mark() const { return {handed_on_ + size_, place()}; }
  // Keeps in `run` what was written since `from`; a run part of which was
  // handed on, or taken, is not kept (`run` is then never repeated).
  void keep(const Mark& from, Run& run) const {
    if (from.at < handed_on_) {
      run = Run();
      return;
    }
    run.text_.assign(written_since(from.at - handed_on_));
    run.from_ = from.place;
    run.to_ = place();
  }
  // Writes the run again when the writer stands where it began, and says
  // whether it did; else nothing is written.
  bool repeat(const Run& run) {
    if (run.from_ != place()) return false;
    put(run.text_);
    depth_ = run.to_.depth;
    first_ = run.to_.first;
    after_key_ = run.to_.after_key;
    return true;
  }

 private:
  Place place() const { return {depth_, first_, after_key_, indent_}; }
  // text() for any value and place.
  void any_text(std::string_view value);

  // Inline, as key() is: a document is mostly brackets, keys and line
  // breaks, and each is a few stores once the call is gone.
  void open(char bracket) {
    if (indent_ < 0 && !after_key_ && depth_ > 0) {
      // A member of a compact array: the comma unless it is the first, and
      // the bracket, in one write.
      char* p = room(2);
      *p = ',';
      p += first_ ? 0 : 1;
      *p++ = bracket;
      size_ = static_cast<std::size_t>(p - out_.data());
    } else {
      member();
      put(bracket);
    }
    ++depth_;
    first_ = true;
  }
  void close(char bracket) {
    const bool empty = first_;
    --depth_;
    if (!empty) new_line(false);
    put(bracket);
    // The bracket just closed was a member of the one around it.
    first_ = false;
  }
  void literal(std::string_view value) {
    member();
    put(value);
  }
  // What goes before a value or a key: nothing after a key or at the top,
  // else a comma after the first member and, when indenting, a line break
  // and the indent.
  void member() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (depth_ == 0) return;
    const bool comma = !first_;
    first_ = false;
    new_line(comma);
  }
  // A comma when `comma`, then (when indenting) a line break and the indent
  // of the current depth.
  void new_line(bool comma) {
    if (indent_ >= 0) {
      indented_line(comma);
    } else if (comma) {
      put(',');
    }
  }
  // At `p`, with room for them (at least kSpaces.size() for the indent),
  // a comma when `comma`, the line break and an indent of `spaces`. Says
  // where the member itself goes.
  static char* line(char* p, std::size_t spaces, bool comma) {
    *p = ',';
    p += comma ? 1 : 0;
    *p++ = '\n';
    if (spaces <= kSpaces.size()) {
      std::memcpy(p, kSpaces.data(), kSpaces.size());
    } else {
      std::memset(p, ' ', spaces);
    }
    return p + spaces;
  }
  void indented_line(bool comma) {
    const std::size_t spaces = depth_ * static_cast<std::size_t>(indent_);
    char* p = room(std::max(spaces, kSpaces.size()) + 2);
    size_ = static_cast<std::size_t>(line(p, spaces, comma) - out_.data());
  }

  // An indent of up to kSpaces.size() is copied whole (a copy of a fixed
  // size, with no call), then cut to its length.
  static constexpr std::array<char, 32> kSpaces = [] {
    std::array<char, 32> spaces{};
    spaces.fill(' ');
    return spaces;
  }();

  // The text is written into out_ in place: out_ is kept at its full size
  // and size_ says how much of it is written, so that a small append is a
  // copy, not a call into the string's own growth checks.
  char* room(std::size_t bytes) {
    if (out_.size() - size_ < bytes) grow(bytes);
    return out_.data() + size_;
  }
  void grow(std::size_t bytes);
  void put(std::string_view bytes) {
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void put(char c) {
    *room(1) = c;
    ++size_;
  }

  std::string out_;
  std::size_t size_ = 0;
  int indent_;
  bool after_key_ = false;
  // The open brackets, and whether the innermost has no member yet. Every
  // outer bracket has one (the inner bracket itself), so one flag is enough.
  std::size_t depth_ = 0;
  bool first_ = true;
  // Bytes handed on or taken so far: the start of the text now held.
  std::size_t handed_on_ = 0;
};

}  // namespace kestrova
