#pragma once
// What read_source makes of a source, as JSON, for looking at real files while
// developing readers. Written as it goes, without building a JSON tree, so a
// dump costs little beside the read it shows.
#include <iosfwd>

#include "core/read/read_source.h"

namespace kestrova {

// A workbook as {"format", "sheets": [{"name", "rows", "merged"}], "notes"},
// each cell {"kind", "text"} plus its payload ("number"; "date" as
// YYYY-MM-DD; "minutes"); a read error as {"error": name, "detail": why}.
// Objects and arrays are laid out one member a line down to the rows of a
// sheet; each row (and anything deeper) stays on one line. Invalid UTF-8 shows
// as U+FFFD.
//
// With `summary`, each sheet gives its name and the counts of its rows, cells
// and merged ranges instead of its rows: what the engine read, without the
// cost of printing it.
void write_dump(std::ostream& out, const ReadResult& result, bool summary = false);

}  // namespace kestrova
