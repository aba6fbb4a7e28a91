#pragma once
// A short list of texts kept in one block of memory: the items of a week cell.
// A cell's texts are added once and read in order, so one block per list
// replaces a vector and a string per text.
#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class TextList {
 public:
  // Reads the texts in the order they were added.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    std::string_view operator*() const;
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    friend class TextList;
    explicit const_iterator(const char* at) : at_(at) {}
    const char* at_ = nullptr;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;

  TextList() = default;
  TextList(std::initializer_list<std::string_view> texts);
  TextList(const TextList& other);
  TextList(TextList&& other) noexcept;
  TextList& operator=(const TextList& other);
  TextList& operator=(TextList&& other) noexcept;
  ~TextList();

  // Adds the text at the end.
  void push_back(std::string_view text);
  // Adds the text at the end unless the list holds it already.
  void push_back_if_new(std::string_view text);
  bool contains(std::string_view text) const;

  bool empty() const { return bytes_ == 0; }
  std::size_t size() const;
  const_iterator begin() const { return const_iterator(data_); }
  const_iterator end() const { return const_iterator(data_ + bytes_); }

  std::vector<std::string> texts() const;
  // The texts with the separator between each two; none give "".
  std::string joined(std::string_view separator) const;

  friend bool operator==(const TextList& a, const TextList& b);
  friend bool operator==(const TextList& a, const std::vector<std::string>& b);

 private:
  void reserve_more(std::size_t more);

  // Each text as its length (7 bits a byte, low bits first, high bit set when
  // more follow) and then its bytes.
  char* data_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t capacity_ = 0;
};

// For test messages: the texts quoted, in brackets.
void PrintTo(const TextList& list, std::ostream* out);

}  // namespace kestrova
