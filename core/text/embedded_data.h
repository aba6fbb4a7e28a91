#pragma once
// The documents compiled into the program (see cmake/embed.cmake).
#include <cstddef>

namespace kestrova::embedded {

extern const unsigned char first_names_txt[];
extern const std::size_t first_names_txt_size;
extern const unsigned char surnames_txt[];
extern const std::size_t surnames_txt_size;

}  // namespace kestrova::embedded
