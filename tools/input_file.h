#pragma once
// Reading the input of a developer tool whole.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace kestrova {

// The bytes of the file at path, or of standard input for "-"; nothing when the
// file cannot be opened or read.
inline std::optional<std::string> read_input(const std::string& path) {
  if (path == "-")
    return std::string((std::istreambuf_iterator<char>(std::cin)),
                       std::istreambuf_iterator<char>());
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace kestrova
