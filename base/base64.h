#pragma once
// Base64 for the bytes a saved check carries in text (the session file keeps
// the opened file so). Pure functions of their arguments, any thread; each
// returns an owned copy, and the input is only read during the call.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// Standard base64 (RFC 4648 alphabet), padded with "=" to a multiple of four
// characters, without line breaks.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The length base64_encode gives for n bytes.
constexpr std::size_t base64_encoded_size(std::size_t n) {
  return (n + 2) / 3 * 4;
}

// Strict decoding: only the canonical encoding of some bytes is accepted (the
// padding present, no white space, unused low bits of the last character
// zero); anything else gives nothing.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace kestrova
