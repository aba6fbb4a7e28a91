#pragma once
// What read_source makes of a source, as JSON, for looking at real files while
// developing readers.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "read.h"

namespace kestrova {

// A workbook as {"format", "sheets": [{"name", "rows", "merged"}], "notes"},
// each cell {"kind", "text"} plus its payload ("number"; "date" as
// YYYY-MM-DD; "minutes"); a read error as {"error": name}.
nlohmann::ordered_json dump_json(const ReadResult& result);

// The JSON laid out for reading: objects and arrays are opened up, one member
// a line, down to the rows of a sheet; each row (and anything deeper) stays on
// one line. Invalid UTF-8 shows as U+FFFD.
std::string dump_text(const nlohmann::ordered_json& json);

}  // namespace kestrova
