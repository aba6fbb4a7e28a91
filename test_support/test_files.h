#pragma once
// Reads the test fixtures under KESTROVA_TEST_DATA/fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::testing {

// The full path of a fixture; name is relative to the fixtures folder.
inline std::string fixture_path(std::string_view name) {
  std::string path = std::string(KESTROVA_TEST_DATA) + "/fixtures/";
  path.append(name);
  return path;
}

// The bytes of a fixture, with a failure recorded when it cannot be opened.
inline std::vector<std::uint8_t> fixture_bytes(std::string_view name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kestrova::testing
