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
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return length;
  }
}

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
  const std::size_t length = read_length(at_);
  at_ += length;
  return *this;
}

TextList::TextList(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) push_back(text);
}

TextList::TextList(const TextList& other) {
  if (other.bytes_ == 0) return;
  data_ = static_cast<char*>(::operator new(other.bytes_));
  std::memcpy(data_, other.data_, other.bytes_);
  bytes_ = capacity_ = other.bytes_;
}

TextList::TextList(TextList&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

TextList& TextList::operator=(const TextList& other) {
  if (this != &other) *this = TextList(other);
  return *this;
}

TextList& TextList::operator=(TextList&& other) noexcept {
  if (this != &other) {
    ::operator delete(data_);
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

TextList::~TextList() { ::operator delete(data_); }

void TextList::reserve_more(std::size_t more) {
  if (capacity_ - bytes_ >= more) return;
  // The first block is the exact size: most cells hold one text.
  const std::size_t capacity = data_ ? std::max(bytes_ + more, 2 * capacity_) : more;
  char* data = static_cast<char*>(::operator new(capacity));
  if (bytes_ != 0) std::memcpy(data, data_, bytes_);
  ::operator delete(data_);
  data_ = data;
  capacity_ = capacity;
}

void TextList::push_back(std::string_view text) {
  reserve_more(length_bytes(text.size()) + text.size());
  char* p = write_length(data_ + bytes_, text.size());
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  bytes_ = static_cast<std::size_t>(p - data_) + text.size();
}

void TextList::push_back_if_new(std::string_view text) {
  if (!contains(text)) push_back(text);
}

bool TextList::contains(std::string_view text) const {
  for (const std::string_view item : *this) {
    if (item == text) return true;
  }
  return false;
}

std::size_t TextList::size() const { return static_cast<std::size_t>(std::distance(begin(), end())); }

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
  return a.bytes_ == b.bytes_ && (a.bytes_ == 0 || std::memcmp(a.data_, b.data_, a.bytes_) == 0);
}

bool operator==(const TextList& a, const std::vector<std::string>& b) {
  auto it = a.begin();
  for (const std::string& text : b) {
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
