/*
 * Matches PCRE2 patterns compiled as UTF-8 with Unicode classes and "$" at the text's end only,
 * and turns each match's offset vector into byte spans. Every search goes through match(), which
 * takes a per-thread match block sized for the pattern's groups and the code from
 * code_for_match(). That code is the interpreted pattern until its use count reaches
 * kCompileAfter, then a JIT-compiled copy shared by all threads. captures_all checks UTF-8 once,
 * then calls captures_at repeatedly with the check skipped, stepping past empty matches that touch
 * the previous one.
 */
#include "base/regex.h"

// Must come before pcre2.h so that the 8-bit names of the API are the ones declared.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <atomic>
#include <memory>

#include "base/error.h"
#include "base/utf8.h"

namespace kestrova {

namespace {

// The header keeps both compiled patterns as void*; this gives back the PCRE2 type for each call.
pcre2_code* as_code(void* p) {
  return static_cast<pcre2_code*>(p);
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

// One match block per thread, grown to the largest pattern seen; saves an
// allocation per match on the hot paths (every cell is matched many times).
pcre2_match_data* thread_match_data(std::size_t pairs) {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
  thread_local std::size_t capacity = 0;
  // The block only grows, to at least 32 pairs: after a 40-group pattern the capacity is 40, and a
  // later 3-group pattern reuses that block; reset frees the smaller one.
  if (!data || capacity < pairs) {
    capacity = std::max<std::size_t>(pairs, 32);
    data.reset(pcre2_match_data_create(static_cast<uint32_t>(capacity), nullptr));
    if (!data) throw std::bad_alloc();
  }
  return data.get();
}

std::size_t next_char_end(std::string_view text, std::size_t i) {
  // At or past the end this gives i + 1, which ends captures_all's loop because pos then exceeds
  // the size.
  if (i >= text.size()) return i + 1;
  next_code_point(text, i);
  return i;
}

}  // namespace

std::optional<std::string_view> Captures::get(std::size_t i) const {
  // An index past the group count, or a group that took no part in the match, gives none.
  if (i >= groups_.size() || !groups_[i]) return std::nullopt;
  return text_.substr(groups_[i]->start, groups_[i]->end - groups_[i]->start);
}

std::optional<Span> Captures::span(std::string_view name) const {
  const int n = re_->group_number(name);
  if (n < 0) return std::nullopt;
  return span(static_cast<std::size_t>(n));
}

std::optional<std::string_view> Captures::get(std::string_view name) const {
  const int n = re_->group_number(name);
  if (n < 0) return std::nullopt;
  return get(static_cast<std::size_t>(n));
}

Regex::Regex(std::string_view pattern, std::string error_message) : pattern_(pattern) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  const uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, &error_code, &error_offset, nullptr);
  // The PCRE2 error code and offset are dropped; only the caller's message is thrown.
  if (code == nullptr) throw InternalError(error_message);
  uint32_t count = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
  // Group 0 is counted too: a pattern with two groups gives 3.
  group_count_ = count + 1;
  code_ = code;
}

Regex::Regex(Regex&& other) noexcept
    : pattern_(std::move(other.pattern_)),
      code_(other.code_),
      group_count_(other.group_count_),
      uses_(other.uses_.load(std::memory_order_relaxed)),
      jit_code_(other.jit_code_.load(std::memory_order_relaxed)) {
  // The moved-from Regex then frees nothing in its destructor.
  other.code_ = nullptr;
  other.jit_code_.store(nullptr, std::memory_order_relaxed);
}

Regex::~Regex() {
  if (code_ != nullptr) pcre2_code_free(as_code(code_));
  if (void* jit = jit_code_.load(std::memory_order_relaxed)) pcre2_code_free(as_code(jit));
}

const void* Regex::code_for_match() const {
  if (const void* jit = jit_code_.load(std::memory_order_acquire)) return jit;
  // Only the one match that reaches the count compiles, so no two threads
  // do; the others go on with the interpreter until the copy is published.
  if (uses_.fetch_add(1, std::memory_order_relaxed) + 1 == kCompileAfter) {
    // A copy is compiled: others may be matching with the pattern meanwhile.
    pcre2_code* copy = pcre2_code_copy(as_code(code_));
    // pcre2_jit_compile returns 0 on success; a copy that failed to compile is freed and the
    // interpreted code is used.
    if (copy != nullptr && pcre2_jit_compile(copy, PCRE2_JIT_COMPLETE) == 0) {
      jit_code_.store(copy, std::memory_order_release);
      return copy;
    }
    // JIT is an optimisation: the interpreter serves where it is unavailable.
    pcre2_code_free(copy);
  }
  return code_;
}

int Regex::group_number(std::string_view name) const {
  const std::string n(name);
  const int r =
      pcre2_substring_number_from_name(as_code(code_), reinterpret_cast<PCRE2_SPTR>(n.c_str()));
  return r < 0 ? -1 : r;
}

bool Regex::match(std::string_view text, std::size_t start, bool utf8_checked,
                  std::vector<std::optional<Span>>* groups, Span* whole) const {
  // A start past the end is simply no match, not a PCRE2 error.
  if (start > text.size()) return false;
  pcre2_match_data* data = thread_match_data(group_count_);
  const uint32_t options = utf8_checked ? PCRE2_NO_UTF_CHECK : 0;
  const auto* code = static_cast<const pcre2_code*>(code_for_match());
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                             options, data, nullptr);
  if (rc < 0) return false;  // no match, or a text that is not UTF-8
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
  whole->start = ov[0];
  whole->end = ov[1];
  if (groups != nullptr) {
    groups->assign(group_count_, std::nullopt);
    // rc is one more than the highest group set, and groups past it stay none; 0 means the block
    // held too few pairs, so every group is read.
    const std::size_t set = rc == 0 ? group_count_ : static_cast<std::size_t>(rc);
    for (std::size_t g = 0; g < set && g < group_count_; ++g) {
      if (ov[2 * g] != PCRE2_UNSET) (*groups)[g] = Span{ov[2 * g], ov[2 * g + 1]};
    }
  }
  return true;
}

std::optional<Span> Regex::find_at(std::string_view text, std::size_t start,
                                   bool utf8_checked) const {
  Span whole;
  if (!match(text, start, utf8_checked, nullptr, &whole)) return std::nullopt;
  return whole;
}

std::optional<Captures> Regex::captures_at(std::string_view text, std::size_t start,
                                           bool utf8_checked) const {
  std::vector<std::optional<Span>> groups;
  Span whole;
  if (!match(text, start, utf8_checked, &groups, &whole)) return std::nullopt;
  return Captures(this, text, std::move(groups));
}

std::vector<Span> Regex::find_all(std::string_view text) const {
  std::vector<Span> out;
  for (const auto& c : captures_all(text)) out.push_back(c.span());
  return out;
}

std::vector<Captures> Regex::captures_all(std::string_view text) const {
  std::vector<Captures> out;
  // An invalid text gives an empty list.
  if (!is_valid_utf8(text)) return out;
  std::size_t pos = 0;
  std::optional<std::size_t> last_end;
  while (pos <= text.size()) {
    auto c = captures_at(text, pos, true);
    if (!c) break;
    const Span s = c->span();
    // For "a*" on "ab": [0,1) is kept; the empty match at 1 touches it, so pos moves to 2; the
    // empty match at 2 is kept; the one found again at 2 is skipped and pos becomes 3, ending the
    // loop.
    if (s.start == s.end && last_end && *last_end == s.end) {
      pos = next_char_end(text, s.end);
      continue;
    }
    last_end = s.end;
    pos = s.end;
    out.push_back(std::move(*c));
  }
  return out;
}

}  // namespace kestrova
