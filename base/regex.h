#pragma once
// Regular expressions over UTF-8 texts (PCRE2). A Regex owns its compiled
// pattern; a match borrows the searched text and gives byte spans into it:
// Captures and every view it returns stay valid as long as that text (and the
// Regex) lives unchanged. Compiling is the only step that can fail, and only
// on a programming error.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// A byte span [start, end) in the searched text.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Span&) const = default;
};

class Regex;

// The groups of one match; group 0 is the whole match.
class Captures {
 public:
  Captures(const Regex* re, std::string_view text, std::vector<std::optional<Span>> groups)
      : re_(re), text_(text), groups_(std::move(groups)) {}

  Span span() const { return *groups_[0]; }
  std::string_view str() const { return get(0).value_or(std::string_view{}); }
  std::size_t size() const { return groups_.size(); }
  std::optional<Span> span(std::size_t i) const {
    return i < groups_.size() ? groups_[i] : std::nullopt;
  }
  std::optional<std::string_view> get(std::size_t i) const;
  std::optional<Span> span(std::string_view name) const;
  std::optional<std::string_view> get(std::string_view name) const;
  // The named group's text, or "" when it did not take part.
  std::string_view text(std::string_view name) const { return get(name).value_or(""); }

 private:
  const Regex* re_;
  std::string_view text_;
  std::vector<std::optional<Span>> groups_;
};

// A compiled regular expression (PCRE2, JIT). UTF-8 and Unicode-aware classes
// (\d, \s, \b, \w and (?i) follow Unicode); "^" and "$" are the ends of the text
// only; leftmost-first; named groups (?P<name>...); byte offsets; flags inline
// only. Built-in patterns are compiled once, e.g. as a function-local static.
// Matching is thread-safe. A text that is not valid UTF-8 never matches.
class Regex {
 public:
  // A pattern that does not compile throws InternalError(error_message): it is
  // a programming error, never a user-facing failure.
  explicit Regex(std::string_view pattern, std::string error_message = "regex");
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;
  Regex(Regex&& other) noexcept;
  Regex& operator=(Regex&&) = delete;

  bool is_match(std::string_view text) const { return find_at(text, 0).has_value(); }
  std::optional<Span> find(std::string_view text) const { return find_at(text, 0); }
  // Searches from byte offset start; look-behind may see what lies before it.
  // A caller that searches one text many times can check it once with
  // is_valid_utf8 and pass utf8_checked = true (start must then be at a
  // character boundary), which saves re-checking the text on every call.
  std::optional<Span> find_at(std::string_view text, std::size_t start,
                              bool utf8_checked = false) const;
  std::optional<Captures> captures(std::string_view text) const { return captures_at(text, 0); }
  std::optional<Captures> captures_at(std::string_view text, std::size_t start,
                                      bool utf8_checked = false) const;
  // Successive non-overlapping matches, left to right. An empty match directly
  // after the previous match is skipped.
  std::vector<Span> find_all(std::string_view text) const;
  std::vector<Captures> captures_all(std::string_view text) const;

  // The number of the named group, or -1.
  int group_number(std::string_view name) const;
  std::size_t group_count() const { return group_count_; }
  const std::string& pattern() const { return pattern_; }

 private:
  // Fills ovector spans; returns false on no match (or a text that is not UTF-8).
  bool match(std::string_view text, std::size_t start, bool utf8_checked,
             std::vector<std::optional<Span>>* groups, Span* whole) const;

  // The compiled pattern to match with: the machine-code one once it is made.
  const void* code_for_match() const;

  std::string pattern_;
  void* code_ = nullptr;  // pcre2_code_8*
  std::size_t group_count_ = 0;
  // Compiling a pattern to machine code takes as long as hundreds of matches
  // with the interpreter, and most patterns of a check match a few dozen
  // texts (each distinct text once): only a pattern matched this often is
  // compiled, a copy of it, published for every thread to use.
  static constexpr std::uint32_t kCompileAfter = 256;
  mutable std::atomic<std::uint32_t> uses_{0};
  mutable std::atomic<void*> jit_code_{nullptr};  // pcre2_code_8*, once compiled
};

}  // namespace kestrova
