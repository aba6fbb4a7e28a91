#pragma once
// Reads the test fixtures under KESTROVA_TEST_DATA/fixtures, and checks readers
// of whole files on files of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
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

// Checks a reader of whole files: read(path) of an empty file, a one-byte
// file and one larger than a read step (64 KiB, every byte value) gives every
// byte back, in one buffer of the file's size and a byte (or of `least` bytes,
// when the reader starts with that many). read returns an optional or an
// expected of a contiguous byte container. The files live in the system's
// temporary folder for the call.
template <typename Read>
void expect_whole_file_reads(Read read, std::size_t least = 0) {
  std::string large(300'001, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"larger than a read step", large},
  };
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("kestrova-whole-file-" + std::to_string(::getpid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path, std::ios::binary) << c.bytes;
    const auto got = read(path);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->begin(), got->end()), c.bytes);
    EXPECT_LE(got->capacity(), std::max(c.bytes.size() + 1, least));
  }
  std::filesystem::remove(path);
}

}  // namespace kestrova::testing
