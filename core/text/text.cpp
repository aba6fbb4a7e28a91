#include "core/text/text.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace kestrova {

namespace {

bool ascii_space(unsigned char b) {
  return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

// ASCII without white space other than single spaces inside: collapse_spaces
// gives such a text unchanged.
bool needs_no_collapse(std::string_view text) {
  if (text.empty()) return true;
  if (text.front() == ' ' || text.back() == ' ') return false;
  unsigned char previous = 0;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    // Printable ASCII (and DEL) in one test: most bytes end here.
    if (b > 0x20 && b < 0x80) {
      previous = b;
      continue;
    }
    if (b >= 0x80 || (b >= 0x09 && b <= 0x0D) || (b == ' ' && previous == ' ')) return false;
    previous = b;
  }
  return true;
}

}  // namespace

std::string collapse_spaces(std::string_view text) {
  // Most texts need no change: ASCII, single spaces inside, none at the ends.
  if (needs_no_collapse(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  bool pending = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      if (ascii_space(b)) {
        pending = !out.empty();
        continue;
      }
      if (pending) {
        out.push_back(' ');
        pending = false;
      }
      out.push_back(static_cast<char>(b));
      continue;
    }
    const std::size_t start = i;
    const char32_t c = next_code_point(text, i);
    if (is_white_space(c)) {
      pending = !out.empty();
      continue;
    }
    if (pending) {
      out.push_back(' ');
      pending = false;
    }
    out.append(text.substr(start, i - start));
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  // Most cell texts start and end with a printable ASCII character.
  if (!text.empty()) {
    const auto first = static_cast<unsigned char>(text.front());
    const auto last = static_cast<unsigned char>(text.back());
    if (first > 0x20 && first < 0x7F && last > 0x20 && last < 0x7F) return text;
  }
  return trim_chars(text, "");
}

bool is_blank_text(std::string_view text) {
  return trim_white_space(text).empty();
}

std::string_view trim_chars(std::string_view text, std::string_view ascii, TextEnds ends) {
  return trim_if(
      text,
      [&](char32_t c) {
        return is_white_space(c) ||
               (c < 0x80 && ascii.find(static_cast<char>(c)) != std::string_view::npos);
      },
      ends);
}

std::string_view trim_ascii(std::string_view text, std::string_view ascii, TextEnds ends) {
  return trim_if(
      text,
      [&](char32_t c) {
        return c < 0x80 && ascii.find(static_cast<char>(c)) != std::string_view::npos;
      },
      ends);
}

std::string strip_accents(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    append_decomposed_without_marks(out, next_code_point(text, i));
  }
  return out;
}

std::string fold_text(std::string_view text) {
  // Most cell texts are ASCII, where stripping accents changes nothing and
  // lower-casing is per byte: one pass, into a string not filled first. A
  // byte past ASCII leaves it for the whole fold.
  std::string out;
  bool ascii = true;
  out.resize_and_overwrite(text.size(), [&](char* folded, std::size_t) {
    // A run of white space is one space, none at the start; one left at the
    // end is taken back. Only such a space is written as a space.
    std::size_t size = 0;
    for (const char ch : text) {
      const auto b = static_cast<unsigned char>(ch);
      if (b >= 0x80) {
        ascii = false;
        return std::size_t{0};
      }
      // Most bytes are past the space, where no white space is: one test.
      if (b <= ' ' && ascii_space(b)) {
        if (size > 0 && folded[size - 1] != ' ') folded[size++] = ' ';
        continue;
      }
      folded[size++] = ascii_lower(ch);
    }
    if (size > 0 && folded[size - 1] == ' ') --size;
    return size;
  });
  if (!ascii) return to_lower(strip_accents(collapse_spaces(text)));
  return out;
}

std::vector<std::string> text_words(std::string_view text) {
  return folded_words(fold_text(text));
}

std::vector<std::string> folded_words(std::string_view folded) {
  std::vector<std::string> words;
  // A name or a job is a few words: one block for them, not one per growth.
  constexpr std::size_t kFewWords = 4;
  if (!folded.empty()) words.reserve(kFewWords);
  std::string current;
  std::size_t i = 0;
  while (i < folded.size()) {
    const std::size_t start = i;
    const char32_t c = next_code_point(folded, i);
    if (c == U'\'' || c == U'\u2019') continue;
    const bool word =
        c < 0x80 ? ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                 : is_word_char(c);
    if (word) {
      // An ASCII letter or digit is the one byte it was read from.
      if (c < 0x80) {
        current.push_back(static_cast<char>(c));
      } else {
        current.append(folded, start, i - start);
      }
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

bool may_hold_digit(std::string_view text) {
  for (const char c : text) {
    if ((c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace kestrova
