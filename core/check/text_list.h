#pragma once
// A short list of texts kept in one block of memory: the items of a week cell.
// A cell's texts are added once and read in order, so one block per list
// replaces a vector and a string per text.
#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <span>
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

  // Adds the text at the end. The text must not lie in this list: adding may
  // move the list's bytes. A view read from the list lasts until the list is
  // changed or moved.
  void push_back(std::string_view text);
  // Adds the text at the end unless the list holds it already.
  void push_back_if_new(std::string_view text);
  // The list becomes these texts, in this order, in one block of the size
  // they need (none where they fit in the list itself). They must not lie in
  // this list.
  void assign(std::span<const std::string_view> texts);
  bool contains(std::string_view text) const;

  bool empty() const { return bytes() == 0; }
  std::size_t size() const;
  // The bytes the texts take: their lengths, and a byte or more for each.
  std::size_t bytes() const;
  const_iterator begin() const { return const_iterator(data()); }
  const_iterator end() const { return const_iterator(data() + bytes()); }

  std::vector<std::string> texts() const;
  // The texts with the separator between each two; none give "".
  std::string joined(std::string_view separator) const;

  friend bool operator==(const TextList& a, const TextList& b);
  friend bool operator==(const TextList& a, const std::vector<std::string>& b);

 private:
  // Up to this many bytes of texts are kept in the list itself: a cell's one
  // label usually fits (a job and its hours: "2209 Lake Blvd 7a–2:30p"), and
  // then it takes no block of its own. The list has no alignment of its own,
  // so a week cell, the list and a byte or two, still takes 32 bytes.
  static constexpr std::size_t kInline = 29;
  static constexpr unsigned char kOnHeap = 0xFF;

  bool on_heap() const { return raw_[kInline] == kOnHeap; }
  const char* data() const;
  char* data();
  void set_bytes(std::size_t bytes);
  // Makes room for `more` bytes after the texts.
  void reserve_more(std::size_t more);
  void free_block();
  // The list's block is let go and the list made to hold this many bytes, in
  // itself or in a block of just that size; returns where they go.
  char* set_size(std::size_t bytes);
  // The texts, as the bytes of another list.
  void assign(const char* data, std::size_t bytes);

  // Each text is written as its length (7 bits a byte, low bits first, the high
  // bit set when more follow) and then its bytes. Kept in list: the texts in
  // raw_[0, kInline) and their byte count in raw_[kInline]. On the heap:
  // raw_[kInline] is kOnHeap, raw_ starts with the block's address and then
  // its byte count; the block starts with its capacity.
  unsigned char raw_[kInline + 1] = {};
};

// For test messages: the texts quoted, in brackets.
void PrintTo(const TextList& list, std::ostream* out);

}  // namespace kestrova
