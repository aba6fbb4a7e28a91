#pragma once
// The one entry into the source readers: recognising a source, decoding text
// files, and handing the source to the reader that understands it.
#include <string>
#include <string_view>
#include <vector>

#include "core/read/read.h"

namespace kestrova {

// Recognises a source, decodes it and reads it into a workbook, or says why it
// cannot be read. The whole read shares one ReadBudget: a source that would
// make the readers keep or scan more than it allows is TooLarge. Every cell
// text is cleaned last (clean_cell_texts).
ReadResult read_source(const SourceInput& input);

// UTF-8 with each maximal invalid subsequence replaced by U+FFFD; a text that
// then holds U+FFFD anywhere gets one note.
std::string decode_lossy(std::string_view bytes, std::vector<std::string>& notes);
// The WHATWG decoders: malformed code units become U+FFFD silently.
std::string decode_utf16(std::string_view bytes, bool big_endian);
std::string decode_windows_1252(std::string_view bytes);

}  // namespace kestrova
