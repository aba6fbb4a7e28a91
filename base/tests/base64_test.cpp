#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(Base64, EncodesTheStandardVectors) {
  const struct {
    std::string_view plain;
    std::string_view encoded;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/"},  // the last two alphabet characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(base64_encode(bytes_of(c.plain)), c.encoded);
    EXPECT_EQ(base64_encoded_size(c.plain.size()), c.encoded.size());
    const auto decoded = base64_decode(c.encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, bytes_of(c.plain));
  }
}

TEST(Base64, RoundTripsEveryByteAtEveryOffset) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  for (std::size_t skip = 0; skip < 3; ++skip) {
    const std::vector<std::uint8_t> part(all.begin() + skip, all.end());
    const std::string text = base64_encode(part);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(base64_decode(text), part);
  }
}

TEST(Base64, RefusesNonCanonicalText) {
  const std::string_view cases[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Zm8",       // padding missing
      "Zh==",      // unused bits set in a one-byte group
      "Zm9=",      // unused bits set in a two-byte group
      "Zm9v\n",    // line break
      "Zm 9v",     // white space inside
      " Zm9v",     // white space before
      "Z===",      // one character cannot carry a byte
      "====",      // padding alone
      "Zg==Zm8=",  // padding in the middle
      "Zm-v",      // URL alphabet
      "Zm_v",      // URL alphabet
      "=Zg=",      // padding first
      "Zm9v====",  // a whole group of padding
      std::string_view("Zm\0v", 4),
  };
  for (const auto text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(base64_decode(text));
  }
}

}  // namespace
}  // namespace kestrova
