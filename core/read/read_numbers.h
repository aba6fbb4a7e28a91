#pragma once
// Apple Numbers documents: the object streams in the package's "Index/*.iwa"
// entries, read without a message schema, and the tables they describe.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/read_budget.h"
#include "core/read/read.h"
#include "core/read/read_zip.h"

namespace kestrova {

using ByteSpan = std::span<const std::uint8_t>;

// One stored object: the first message of its archive.
struct NumbersObject {
  std::uint32_t type_id = 0;  // low 32 bits of the message type number; 0 when none is given
  Bytes payload;              // the message's bytes
};

// Hashes identifiers and keys mixed with a per-process seed: they come from the
// document, and with the standard library's identity hash a crafted file could
// pile them all into one bucket and make every lookup a long walk.
struct NumbersKeyHash {
  std::size_t operator()(std::uint64_t key) const noexcept;
};

// Objects by identifier.
using ObjectTable = std::unordered_map<std::uint64_t, NumbersObject, NumbersKeyHash>;

// Key -> text, for a table's string table and its rich-text table.
using TextMap = std::unordered_map<std::uint32_t, std::string, NumbersKeyHash>;

// A row keeps at most this many cells, as the workbook reader caps its ranges.
inline constexpr std::size_t kNumbersMaxColumns = 16'384;

// A table keeps at most this many rows; a larger row count is cut to it.
inline constexpr std::uint64_t kNumbersMaxRows = 1'000'000;

// Schema-less Protocol Buffers field reading. A message is scanned field by
// field; the scan stops as if the message ended at a group (wire types 3, 4, 6
// and 7), a varint that does not end within 10 bytes or within the message, or
// a value that runs past the end. Of repeated fields the first one counts.

// One field of a message. varint is the value of wire type 0; bytes the
// value of wire types 1, 2 and 5 (the 8 or 4 raw bytes, or the contents).
struct ProtoField {
  std::uint64_t number = 0;
  std::uint8_t wire_type = 0;
  std::uint64_t varint = 0;
  ByteSpan bytes;
};

// The field at message[pos], advancing pos past it; none where the scan stops.
std::optional<ProtoField> next_proto_field(ByteSpan message, std::size_t& pos);

// The value of the first varint field (wire type 0) with this number.
std::optional<std::uint64_t> proto_varint_field(ByteSpan message, std::uint64_t field);
// The contents of the first length-delimited field (wire type 2) with this number.
std::optional<ByteSpan> proto_bytes_field(ByteSpan message, std::uint64_t field);
// For every length-delimited field with this number, in order, the varint field
// 1 of that embedded message (the identifier it refers to); occurrences without
// a field 1 add nothing.
std::vector<std::uint64_t> proto_references(ByteSpan message, std::uint64_t field);

// Decompresses one ".iwa" entry (a run of raw Snappy chunks) and stores the
// first message of each of its archives under the archive's identifier,
// replacing an earlier object with that identifier. stream_budget is what the
// document may still decompress (the streams are kept as the objects' payloads,
// so a read passes the text it may still keep); it is lowered by this entry's
// stream, and a stream past it is TooLarge (refused before it is decompressed). Any damage
// makes the whole document Unreadable; the detail names the check and the
// offset (in the entry for its chunks, in the decompressed stream for its
// archives).
std::expected<void, ReadFailure> add_numbers_entry(ObjectTable& objects, ByteSpan entry,
                                                   std::size_t& stream_budget);

// The objects of a document, and why the first entry that could not be taken
// out of the package was passed over ("Index/Tile.iwa: CRC-32 mismatch"), so
// that a document left with nothing to show can say which part failed.
struct NumbersObjects {
  ObjectTable table;
  std::optional<std::string> skipped;
};

// Every "Index/*.iwa" entry of the package, in central-directory order, as one
// table of objects. An entry that cannot be taken out of the package is passed
// over, its reason kept. Each entry's bytes are charged to the budget's work as
// they are inflated, so a large entry is refused before it is whole, and the
// objects' bytes to its text.
std::expected<NumbersObjects, ReadFailure> read_numbers_objects(const ZipPackage& package,
                                                                ReadBudget& budget);

// One cell record (the bytes from the cell's offset to the next cell's) as a
// cell; anything malformed gives the empty cell.
Cell decode_cell_record(ByteSpan record, const TextMap& strings, const TextMap& rich_texts);

// The document's tables as sheets, walked from the document object. Every byte
// scanned is charged to the budget's work (also when the same object is
// referenced again, so references repeated over and over cannot multiply time
// or memory), every row and cell kept to its cells, and the names kept to its
// text; past any of them the document is TooLarge. Sheet and table names are cut as the workbook
// readers cut sheet names (spreadsheet::kMaxSheetNameChars).
ReadResult read_numbers_tables(const ObjectTable& objects, ReadBudget& budget);

// Reads a Numbers document: one sheet per table, named after its sheet (and
// the table, when the sheet holds several), or Unreadable. A document whose
// tables hold no text after an entry was passed over is Unreadable with that
// entry's reason: the missing part is why it shows nothing.
ReadResult read_numbers_document(ZipPackage package, ReadBudget& budget);
ReadResult read_numbers_document(ZipPackage package);

}  // namespace kestrova
