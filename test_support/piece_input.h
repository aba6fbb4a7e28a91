#pragma once
// A document handed over in pieces of a few bytes, as an inflated ZIP entry
// arrives, for testing readers that stream their input.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/byte_input.h"

namespace kestrova::testing {

class PieceInput : public ByteInput {
 public:
  // The document must outlive the input.
  PieceInput(std::string_view document, std::size_t piece) : doc_(document), piece_(piece) {}
  std::optional<std::size_t> read(char* out, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, doc_.size() - pos_});
    std::memcpy(out, doc_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string_view doc_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

}  // namespace kestrova::testing
