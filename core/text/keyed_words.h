#pragma once
// Small vocabularies (weekday words, month names, header words) as constant
// tables of words and what each stands for, looked up by their exact text. A
// table is a plain array, so its longest word is known when the program is
// built: texts longer than that, most cell texts and names among them, are
// turned away by their length alone.
#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrova {

// A vocabulary word and what it stands for.
template <typename T>
struct KeyedWord {
  std::string_view word;
  T value;
};

template <typename T, std::size_t N>
constexpr std::size_t longest_word(const KeyedWord<T> (&table)[N]) {
  std::size_t n = 0;
  for (const KeyedWord<T>& entry : table) n = entry.word.size() > n ? entry.word.size() : n;
  return n;
}

// The value of the first entry whose word is exactly `key`; `longest` is the
// table's longest_word.
template <typename T, std::size_t N>
constexpr std::optional<T> look_up_word(std::string_view key, const KeyedWord<T> (&table)[N],
                                        std::size_t longest) {
  if (key.size() > longest) return std::nullopt;
  for (const KeyedWord<T>& entry : table) {
    if (entry.word == key) return entry.value;
  }
  return std::nullopt;
}

}  // namespace kestrova
