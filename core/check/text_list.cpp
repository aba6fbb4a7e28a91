/*
 * Keeps a list of texts end to end in one run of bytes, each written as its length in 7-bit groups
 * and then its characters. Up to kInline bytes sit in raw_ itself; beyond that raw_ holds a heap
 * block's address and byte count, and its last byte holds kOnHeap, which an inline count of at
 * most 29 can never equal. The iterator walks the run by reading each length and skipping that
 * many bytes, so end() is simply data() + bytes(). push_back grows through reserve_more, while the
 * span assign and copying size one exact block through set_size.
 */
#include "core/check/text_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <utility>

namespace kestrova {

namespace {

// Reads a length at p; p is moved past it.
std::size_t read_length(const char*& p) {
  std::size_t length = 0;
  // Worked example: 300 is stored as 0xAC then 0x02, and is read back as 44 | 2 << 7 = 300.
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return length;
  }
}

// Must count exactly what write_length emits, because push_back reserves by it: 127 takes 1 byte
// and 300 takes 2.
std::size_t length_bytes(std::size_t length) {
  std::size_t n = 1;
  while (length >= 0x80) {
    length >>= 7;
    ++n;
  }
  return n;
}

char* write_length(char* p, std::size_t length) {
  while (length >= 0x80) {
    *p++ = static_cast<char>((length & 0x7F) | 0x80);
    length >>= 7;
  }
  *p++ = static_cast<char>(length);
  return p;
}

}  // namespace

std::string_view TextList::const_iterator::operator*() const {
  const char* p = at_;
  const std::size_t length = read_length(p);
  return {p, length};
}

TextList::const_iterator& TextList::const_iterator::operator++() {
  // Moves at_ past the length and then past the text, so a well-formed run lands on end() exactly.
  const std::size_t length = read_length(at_);
  at_ += length;
  return *this;
}

// A week holds a cell for each person and date, most of them empty.
static_assert(sizeof(TextList) == 30 && alignof(TextList) == 1);

// A heap block: its capacity, then the texts.
constexpr std::size_t kHeader = sizeof(std::size_t);

TextList::TextList(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) push_back(text);
}

TextList::TextList(const TextList& other) {
  assign(other.data(), other.bytes());
}

TextList::TextList(TextList&& other) noexcept {
  // Copying all of raw_ hands over the block's address; zeroing the other list's marker makes it
  // inline and empty, so its destructor frees nothing.
  std::memcpy(raw_, other.raw_, sizeof raw_);
  other.raw_[kInline] = 0;
}

TextList& TextList::operator=(const TextList& other) {
  if (this != &other) {
    free_block();
    assign(other.data(), other.bytes());
  }
  return *this;
}

TextList& TextList::operator=(TextList&& other) noexcept {
  if (this != &other) {
    free_block();
    std::memcpy(raw_, other.raw_, sizeof raw_);
    other.raw_[kInline] = 0;
  }
  return *this;
}

TextList::~TextList() {
  free_block();
}

const char* TextList::data() const {
  if (!on_heap()) return reinterpret_cast<const char*>(raw_);
  const char* block;
  std::memcpy(&block, raw_, sizeof block);
  return block + kHeader;
}

char* TextList::data() {
  return const_cast<char*>(std::as_const(*this).data());
}

std::size_t TextList::bytes() const {
  // Inline, the byte count is the marker byte itself.
  if (!on_heap()) return raw_[kInline];
  std::size_t bytes;
  std::memcpy(&bytes, raw_ + sizeof(char*), sizeof bytes);
  return bytes;
}

void TextList::set_bytes(std::size_t bytes) {
  if (on_heap()) {
    std::memcpy(raw_ + sizeof(char*), &bytes, sizeof bytes);
  } else {
    raw_[kInline] = static_cast<unsigned char>(bytes);
  }
}

void TextList::free_block() {
  if (!on_heap()) return;
  char* block;
  std::memcpy(&block, raw_, sizeof block);
  ::operator delete(block);
  // Leaves the list inline and empty, which set_size and the move operations rely on.
  raw_[kInline] = 0;
}

void TextList::assign(const char* data, std::size_t bytes) {
  char* const p = set_size(bytes);
  if (bytes != 0) std::memcpy(p, data, bytes);
}

char* TextList::set_size(std::size_t bytes) {
  free_block();
  // For example, 29 bytes stay in raw_, while 30 bytes get a block of kHeader + 30.
  if (bytes <= kInline) {
    raw_[kInline] = static_cast<unsigned char>(bytes);
    return reinterpret_cast<char*>(raw_);
  }
  char* block = static_cast<char*>(::operator new(kHeader + bytes));
  // The block's capacity is exactly the bytes asked for, so the next push_back into it grows.
  std::memcpy(block, &bytes, sizeof bytes);
  std::memcpy(raw_, &block, sizeof block);
  std::memcpy(raw_ + sizeof(char*), &bytes, sizeof bytes);
  raw_[kInline] = kOnHeap;
  return block + kHeader;
}

void TextList::reserve_more(std::size_t more) {
  const std::size_t bytes = this->bytes();
  std::size_t capacity = kInline;
  char* old_block = nullptr;
  if (on_heap()) {
    std::memcpy(&old_block, raw_, sizeof old_block);
    std::memcpy(&capacity, old_block, sizeof capacity);
  }
  // Capacity is never below bytes, so this cannot wrap. For example, 20 inline bytes plus 12 more
  // gives 9 < 12, so the list moves to an exact 32-byte block.
  if (capacity - bytes >= more) return;
  // The first block is the exact size; after that the room doubles.
  const std::size_t grown = old_block ? std::max(bytes + more, 2 * capacity) : bytes + more;
  char* block = static_cast<char*>(::operator new(kHeader + grown));
  std::memcpy(block, &grown, sizeof grown);
  // data() still reads raw_'s old address here, so the copy must come before the old block is
  // deleted.
  if (bytes != 0) std::memcpy(block + kHeader, data(), bytes);
  ::operator delete(old_block);
  std::memcpy(raw_, &block, sizeof block);
  std::memcpy(raw_ + sizeof(char*), &bytes, sizeof bytes);
  raw_[kInline] = kOnHeap;
}

void TextList::push_back(std::string_view text) {
  reserve_more(length_bytes(text.size()) + text.size());
  char* const start = data();
  // data() is fetched only after reserving, since reserving may move the bytes.
  char* p = write_length(start + bytes(), text.size());
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  // The new count covers the old texts, the written length and the text.
  set_bytes(static_cast<std::size_t>(p - start) + text.size());
}

void TextList::push_back_if_new(std::string_view text) {
  if (!contains(text)) push_back(text);
}

void TextList::assign(std::span<const std::string_view> texts) {
  std::size_t bytes = 0;
  // Totalling first lets set_size make one block of exactly this size. set_size frees the old
  // block, which is why the texts must not lie in this list.
  for (const std::string_view text : texts) bytes += length_bytes(text.size()) + text.size();
  char* p = set_size(bytes);
  for (const std::string_view text : texts) {
    p = write_length(p, text.size());
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p += text.size();
  }
}

bool TextList::contains(std::string_view text) const {
  for (const std::string_view item : *this) {
    if (item == text) return true;
  }
  return false;
}

std::size_t TextList::size() const {
  // Walks every text, so this takes time linear in the list.
  return static_cast<std::size_t>(std::distance(begin(), end()));
}

std::vector<std::string> TextList::texts() const {
  std::vector<std::string> out;
  for (const std::string_view text : *this) out.emplace_back(text);
  return out;
}

std::string TextList::joined(std::string_view separator) const {
  std::string out;
  bool first = true;
  for (const std::string_view text : *this) {
    if (!first) out += separator;
    first = false;
    out += text;
  }
  return out;
}

bool operator==(const TextList& a, const TextList& b) {
  const std::size_t bytes = a.bytes();
  // Each length has exactly one encoding, so equal texts in the same order give identical bytes.
  return bytes == b.bytes() && (bytes == 0 || std::memcmp(a.data(), b.data(), bytes) == 0);
}

bool operator==(const TextList& a, const std::vector<std::string>& b) {
  auto it = a.begin();
  for (const std::string& text : b) {
    // The list must also run out no sooner and no later than the vector.
    if (it == a.end() || *it != text) return false;
    ++it;
  }
  return it == a.end();
}

void PrintTo(const TextList& list, std::ostream* out) {
  *out << '{';
  bool first = true;
  for (const std::string_view text : list) {
    *out << (first ? "\"" : ", \"") << text << '"';
    first = false;
  }
  *out << '}';
}

}  // namespace kestrova
