/*
 * Tests the Numbers reader one layer at a time, using bytes built by hand with the helpers at the
 * top. The layers are protobuf field scanning, Snappy-chunked object streams split into archives,
 * and cell records with a 12-byte head. Next comes the object graph, from the document object
 * through sheets, table infos, models, data stores and tiles to rows. Last come ZIP packages and
 * real documents read from fixture files. The builders write the same wire shapes the reader
 * parses, so each expected value can be traced from the helper calls. Every object-level read runs
 * under a ReadBudget, and the tests lower its limits to force TooLarge failures.
 */
#include "core/read/read_numbers.h"

#include <gtest/gtest.h>
#include <snappy.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "failure_of.h"
#include "spreadsheet/spreadsheet.h"
#include "test_files.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

// ---- Building messages, archives and chunks ------------------------------

Bytes varint(std::uint64_t v) {
  Bytes out;
  // Base-128 varint, low seven bits first, with the high bit set on every byte but the last: 300
  // becomes 0xAC 0x02. The do-while turns zero into a single 0x00 byte rather than nothing.
  do {
    std::uint8_t b = v & 0x7F;
    v >>= 7;
    if (v != 0) b |= 0x80;
    out.push_back(b);
  } while (v != 0);
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes str(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

Bytes vfield(std::uint64_t n, std::uint64_t v) {
  // A protobuf tag is the field number shifted left three, with the wire type in the low bits.
  // vfield(1, 7) is 0x08 0x07 with wire type 0, and bfield uses wire type 2 followed by a varint
  // length.
  return cat({varint(n << 3), varint(v)});
}
Bytes bfield(std::uint64_t n, const Bytes& b) {
  return cat({varint((n << 3) | 2), varint(b.size()), b});
}
Bytes ref(std::uint64_t n, std::uint64_t id) {
  // A reference is a submessage whose field 1 holds an object identifier; ref(2, 10) is 0x12 0x02
  // 0x08 0x0A.
  return bfield(n, vfield(1, id));
}

ByteSpan span(const Bytes& b) {
  return {b.data(), b.size()};
}

// with_length false leaves field 3 out of the header entry, and the reader then takes the body as
// empty (see HeaderShapes).
struct Message {
  std::uint64_t type;
  Bytes body;
  bool with_length = true;
};

// An archive: the header-length varint, the header (identifier and one entry per
// message), then the bodies.
Bytes archive(std::uint64_t id, const std::vector<Message>& messages) {
  Bytes header = vfield(1, id);
  Bytes bodies;
  for (const auto& m : messages) {
    Bytes entry = vfield(1, m.type);
    // Field 3 is the only record of where a body ends; the bodies follow all header entries, in
    // the same order as the entries.
    if (m.with_length) entry = cat({entry, vfield(3, m.body.size())});
    header = cat({header, bfield(2, entry)});
    bodies = cat({bodies, m.body});
  }
  // The length prefix counts header bytes only. For example, archive(1, {{1, "fine"}}) has an
  // 8-byte header (2 bytes for the identifier, 6 for the entry), so it is 1 + 8 + 4 = 13 bytes in
  // all.
  return cat({varint(header.size()), header, bodies});
}

// A chunk: type 0, the 24-bit body length, a raw Snappy block.
Bytes chunk(const Bytes& raw) {
  // The body length goes little-endian into bytes 1 to 3. A 13-byte stream compresses to a 15-byte
  // Snappy literal block (a length byte, a tag byte, then the 13 bytes), which gives a 19-byte
  // chunk.
  std::string body;
  snappy::Compress(reinterpret_cast<const char*>(raw.data()), raw.size(), &body);
  Bytes out = {0, static_cast<std::uint8_t>(body.size()),
               static_cast<std::uint8_t>(body.size() >> 8),
               static_cast<std::uint8_t>(body.size() >> 16)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Each entry goes to add_numbers_entry in order, all sharing one budget reference, so what earlier
// entries spend limits later ones. The first failing entry's error is returned and the partly
// filled table is dropped.
std::expected<ObjectTable, ReadFailure> read_entries(
    std::initializer_list<Bytes> entries, std::size_t budget = ReadBudget().text_left()) {
  ObjectTable objects;
  for (const auto& e : entries) {
    if (auto r = add_numbers_entry(objects, span(e), budget); !r) return std::unexpected(r.error());
  }
  return objects;
}

std::string payload_text(const NumbersObject& o) {
  return std::string(o.payload.begin(), o.payload.end());
}

// ---- Field reading ----------------------------------------------------------

TEST(ProtoFields, VarintFieldCases) {
  struct Case {
    const char* what;
    Bytes message;
    std::uint64_t field;
    std::optional<std::uint64_t> want;
  };
  // Each case scans for the first varint occurrence of a field number. Fixed-size and
  // length-delimited values are stepped over. Groups, end-groups, wire type 6, overlong or cut
  // varints, and lengths running past the end all stop the scan, even when the wanted field
  // follows; a field found before the damage still counts.
  const std::vector<Case> cases = {
      {"first occurrence wins", cat({vfield(1, 7), vfield(1, 9)}), 1, 7},
      {"length-delimited occurrence is passed over", cat({bfield(1, str("ab")), vfield(1, 9)}), 1,
       9},
      {"fixed64 and fixed32 are stepped over",
       cat({varint((3 << 3) | 1), Bytes(8, 0xFF), varint((4 << 3) | 5), Bytes(4, 0xFF),
            vfield(2, 5)}),
       2, 5},
      {"a group ends the scan", cat({vfield(1, 1), varint((5 << 3) | 3), vfield(2, 5)}), 2,
       std::nullopt},
      {"an end-group ends the scan", cat({varint((5 << 3) | 4), vfield(2, 5)}), 2, std::nullopt},
      {"wire type 6 ends the scan", cat({varint((5 << 3) | 6), vfield(2, 5)}), 2, std::nullopt},
      {"a value past the end ends the scan", cat({varint((3 << 3) | 2), varint(50), vfield(2, 5)}),
       2, std::nullopt},
      {"fixed32 cut short", cat({vfield(2, 5), varint((3 << 3) | 5), Bytes(3, 0)}), 2, 5},
      {"bits beyond 64 are dropped", cat({varint(1 << 3), Bytes(9, 0xFF), Bytes{0x7F}}), 1,
       std::numeric_limits<std::uint64_t>::max()},
      {"a varint longer than 10 bytes ends the scan",
       cat({varint(1 << 3), Bytes(10, 0x80), Bytes{0x01}}), 1, std::nullopt},
      {"a varint cut by the end", cat({varint(1 << 3), Bytes{0x80}}), 1, std::nullopt},
      {"empty message", {}, 1, std::nullopt},
      {"large field numbers", vfield(6001, 3), 6001, 3},
  };
  // In the bits-beyond-64 case, nine 0xFF bytes give 63 set bits. The final 0x7F adds bit 63 plus
  // six bits beyond 64 that are dropped, so every bit is set. Ten bytes is the longest varint
  // accepted, so ten 0x80 bytes followed by 0x01 fail.
  for (const auto& c : cases) {
    EXPECT_EQ(proto_varint_field(span(c.message), c.field), c.want) << c.what;
  }
}

TEST(ProtoFields, BytesFieldAndReferences) {
  const Bytes m = cat({vfield(3, 1), bfield(3, str("first")), bfield(3, str("second"))});
  // The varint occurrence of field 3 is passed over, and of the two length-delimited ones the
  // first is returned.
  const auto b = proto_bytes_field(span(m), 3);
  ASSERT_TRUE(b);
  EXPECT_EQ(std::string(b->begin(), b->end()), "first");
  EXPECT_FALSE(proto_bytes_field(span(m), 4));

  // The second reference has no field 1 and adds nothing; a varint field with the
  // same number is not a reference.
  const Bytes refs =
      cat({ref(2, 10), bfield(2, vfield(3, 11)), vfield(2, 99), ref(2, 12), ref(5, 13)});
  // Only field 2 is asked for, so ref(5, 13) is left out, and the identifiers come back in message
  // order.
  EXPECT_EQ(proto_references(span(refs), 2), (std::vector<std::uint64_t>{10, 12}));
  EXPECT_TRUE(proto_references(span(refs), 7).empty());
}

// ---- Object streams ---------------------------------------------------------

TEST(NumbersObjects, ArchiveAcrossTwoChunksIsOneArchive) {
  const Bytes stream =
      cat({archive(5, {{200, str("hello world")}}), archive(6, {{201, str("next")}})});
  const Bytes first(stream.begin(), stream.begin() + 7);
  const Bytes rest(stream.begin() + 7, stream.end());
  // The cut at byte 7 falls inside the first archive's 9-byte header. The reader therefore has to
  // join an entry's decompressed chunks into one stream before splitting it into archives.
  const auto objects = read_entries({cat({chunk(first), chunk(rest)})});
  ASSERT_TRUE(objects);
  ASSERT_EQ(objects->size(), 2u);
  EXPECT_EQ(objects->at(5).type_id, 200u);
  EXPECT_EQ(payload_text(objects->at(5)), "hello world");
  EXPECT_EQ(payload_text(objects->at(6)), "next");
}

TEST(NumbersObjects, OnlyTheFirstMessageOfAnArchiveIsStored) {
  const Bytes stream = cat({archive(1, {{7, str("one")}, {8, str("two")}, {9, str("three")}}),
                            archive(2, {{10, str("after")}})});
  // The bodies of messages two and three are still skipped by their declared lengths, which is how
  // archive 2 is found right after them. Only message one's type and body are kept.
  const auto objects = read_entries({chunk(stream)});
  ASSERT_TRUE(objects);
  ASSERT_EQ(objects->size(), 2u);
  EXPECT_EQ(objects->at(1).type_id, 7u);
  EXPECT_EQ(payload_text(objects->at(1)), "one");
  EXPECT_EQ(payload_text(objects->at(2)), "after");
}

TEST(NumbersObjects, HeaderShapes) {
  // No message entry: nothing stored, the next archive starts after the header.
  auto objects = read_entries({chunk(cat({archive(1, {}), archive(2, {{3, str("x")}})}))});
  ASSERT_TRUE(objects);
  EXPECT_FALSE(objects->contains(1));
  EXPECT_EQ(payload_text(objects->at(2)), "x");

  // An entry without a length is an empty body.
  objects =
      read_entries({chunk(cat({archive(1, {{4, str(""), false}}), archive(2, {{3, str("y")}})}))});
  ASSERT_TRUE(objects);
  EXPECT_EQ(objects->at(1).type_id, 4u);
  EXPECT_TRUE(objects->at(1).payload.empty());
  EXPECT_EQ(payload_text(objects->at(2)), "y");

  // Two identifier fields: the first counts. The type keeps its low 32 bits.
  const Bytes entry = bfield(2, cat({vfield(1, (std::uint64_t{1} << 32) | 6001), vfield(3, 2)}));
  const Bytes header = cat({vfield(1, 40), vfield(1, 41), entry});
  // (1 << 32) | 6001 cut to 32 bits is 6001. The single entry declares 2 body bytes, so "ok"
  // becomes identifier 40's payload.
  objects = read_entries({chunk(cat({varint(header.size()), header, str("ok")}))});
  ASSERT_TRUE(objects);
  EXPECT_EQ(objects->size(), 1u);
  EXPECT_EQ(objects->at(40).type_id, 6001u);

  // A malformed field after the identifier only ends the list of entries: the
  // body after it is not counted, so the next archive starts right after "ab".
  const Bytes cut = cat({vfield(1, 50), bfield(2, cat({vfield(1, 1), vfield(3, 2)})),
                         varint((9 << 3) | 3), bfield(2, cat({vfield(1, 1), vfield(3, 100)}))});
  // The group tag (wire type 3) stops the entry scan. Only the first entry's length of 2 counts,
  // and the second entry's 100 is never used.
  objects = read_entries(
      {chunk(cat({varint(cut.size()), cut, str("ab"), archive(51, {{2, str("z")}})}))});
  ASSERT_TRUE(objects);
  EXPECT_EQ(payload_text(objects->at(50)), "ab");
  EXPECT_EQ(payload_text(objects->at(51)), "z");
}

TEST(NumbersObjects, LaterArchiveReplacesEarlier) {
  // Replacement holds across chunks and across entries: identifier 9 is written three times, and
  // only the last write, type 3 with "c", survives.
  const auto objects =
      read_entries({chunk(cat({archive(9, {{1, str("a")}}), archive(9, {{2, str("b")}})})),
                    chunk(archive(9, {{3, str("c")}}))});
  ASSERT_TRUE(objects);
  ASSERT_EQ(objects->size(), 1u);
  EXPECT_EQ(objects->at(9).type_id, 3u);
  EXPECT_EQ(payload_text(objects->at(9)), "c");
}

TEST(NumbersObjects, EmptyEntryAddsNothing) {
  // A zero-length entry and a chunk whose Snappy block decompresses to nothing both succeed, and
  // neither adds anything.
  const auto objects = read_entries({Bytes{}, chunk(Bytes{})});
  ASSERT_TRUE(objects);
  EXPECT_TRUE(objects->empty());
}

TEST(NumbersObjects, DamageMakesTheDocumentUnreadable) {
  // good is 19 bytes: a 4-byte chunk header and a 15-byte Snappy block of the 13-byte archive. So
  // a cut header appended after it is reported at 19, and raising byte 1 makes the chunk claim 16
  // body bytes where only 15 exist.
  const Bytes good = chunk(archive(1, {{1, str("fine")}}));
  Bytes type_one = good;
  type_one[0] = 1;
  Bytes long_body = good;
  long_body[1] += 1;
  Bytes bad_snappy = {0, 3, 0, 0, 0x05, 0x00, 0x00};  // declares 5 bytes, holds none
  const Bytes no_id_header = vfield(3, 1);
  const Bytes body_past_end = archive(2, {{1, str("abc")}});
  struct Case {
    const char* what;
    Bytes entry;
    const char* why;  // each check names itself and its offset
  };
  // Chunk-level offsets count from the start of the entry; stream-level offsets count from the
  // start of the decompressed stream. The good archive before the header without an identifier is
  // 1 + 8 + 2 = 11 bytes, hence "at 11".
  const std::vector<Case> cases = {
      {"chunk header cut short", cat({good, Bytes{0, 1}}), "chunk header cut short at 19"},
      {"chunk type 1", type_one, "chunk of type 1 at 0"},
      {"chunk body past the end", long_body, "chunk runs past the entry at 0"},
      {"snappy block that does not decompress", bad_snappy,
       "Snappy block does not decompress at 0"},
      {"empty chunk body", Bytes{0, 0, 0, 0}, "Snappy block without a length at 0"},
      {"header length never ends", chunk(Bytes(10, 0x80)),
       "archive header length damaged in the stream at 0"},
      {"header length cut by the end", chunk(Bytes{0x80}),
       "archive header length damaged in the stream at 0"},
      {"header past the end", chunk(cat({varint(20), vfield(1, 1)})),
       "archive header runs past the stream at 0"},
      {"header without identifier, after a good archive",
       chunk(cat({archive(1, {{1, str("ok")}}), varint(no_id_header.size()), no_id_header})),
       "archive header without an identifier in the stream at 11"},
      {"empty header", chunk(Bytes{0}), "archive header without an identifier in the stream at 0"},
      {"body past the end", chunk(Bytes(body_past_end.begin(), body_past_end.end() - 1)),
       "archive message runs past the stream at 0"},
  };
  for (const auto& c : cases) {
    // A good entry first: its objects are discarded with the rest.
    EXPECT_EQ(testing::failure_of(read_entries({good, c.entry})),
              ReadFailure(ReadError::Unreadable, c.why))
        << c.what;
  }
}

TEST(NumbersObjects, DecompressedSizeIsCapped) {
  const Bytes stream = archive(1, {{1, Bytes(4000, 'a')}});
  const std::size_t size = stream.size();
  // The budget is shared by every chunk and every entry of the document.
  std::size_t budget = 2 * size;
  ObjectTable objects;
  EXPECT_TRUE(add_numbers_entry(objects, span(chunk(stream)), budget));
  // A chunk costs exactly its decompressed stream size from the budget, whatever its compressed
  // length: 2 * size goes down to size.
  EXPECT_EQ(budget, size);
  // Two copies fit exactly, whether they share one entry or sit in two entries. One byte less
  // fails both ways, so the budget counts decompressed bytes across the whole call.
  EXPECT_TRUE(read_entries({cat({chunk(stream), chunk(stream)})}, 2 * size));
  EXPECT_TRUE(read_entries({chunk(stream), chunk(stream)}, 2 * size));
  const ReadFailure too_large(ReadError::TooLarge, "object streams too large");
  EXPECT_EQ(testing::failure_of(read_entries({cat({chunk(stream), chunk(stream)})}, 2 * size - 1)),
            too_large);
  EXPECT_EQ(testing::failure_of(read_entries({chunk(stream), chunk(stream)}, 2 * size - 1)),
            too_large);

  // A block that claims more than the whole limit is refused before anything
  // is allocated for it.
  Bytes claim = varint(ReadBudget().text_left() + 1);
  // The Snappy preamble is a varint of the uncompressed length. The chunk's length covers only
  // that varint and one zero byte, so the chunk is well formed and only the claimed size can fail
  // it.
  claim.push_back(0);
  const Bytes huge = cat({Bytes{0, static_cast<std::uint8_t>(claim.size()), 0, 0}, claim});
  EXPECT_EQ(testing::failure_of(read_entries({huge})), too_large);
}

// ---- Cell records -----------------------------------------------------------

struct Record {
  // A version other than 5 (see version 4 below) decodes as an empty cell. Fields are appended
  // after the head in the order of their flag bits.
  std::uint8_t type;
  std::uint32_t flags = 0;
  Bytes fields;
  std::uint8_t version = 5;
};

Bytes record_bytes(const Record& r) {
  // Head layout: version, cell type, six zero bytes, then the flags as a little-endian 32-bit word
  // in bytes 8 to 11, so a record with no fields is 12 bytes long.
  Bytes out = {r.version,
               r.type,
               0,
               0,
               0,
               0,
               0,
               0,
               static_cast<std::uint8_t>(r.flags),
               static_cast<std::uint8_t>(r.flags >> 8),
               static_cast<std::uint8_t>(r.flags >> 16),
               static_cast<std::uint8_t>(r.flags >> 24)};
  out.insert(out.end(), r.fields.begin(), r.fields.end());
  return out;
}

Bytes f64(double v) {
  Bytes out(8);
  std::memcpy(out.data(), &v, 8);
  return out;
}

Bytes u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// decimal128 with a binary coefficient: coefficient in the low 113 bits, the
// biased exponent above it, the sign on top.
Bytes dec128(std::uint64_t coefficient, int exponent, bool negative = false) {
  // With the bias of 6176, dec128(1234, -2) stores 6174 from bit 113 up and 1234 below it, which
  // means 12.34. The coefficient is given as 64 bits, so bits 64 to 112 stay zero.
  unsigned __int128 v = coefficient;
  v |= static_cast<unsigned __int128>(exponent + 6176) << 113;
  if (negative) v |= static_cast<unsigned __int128>(1) << 127;
  Bytes out(16);
  for (int i = 0; i < 16; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  return out;
}

// Each maker pairs a cell type byte with the flag bit of the field it fills. Flag 0x02 is a double
// for numbers, durations and booleans; flag 0x04 is a double of seconds for dates.
Record number(double v) {
  return {2, 0x02, f64(v)};
}
Record date(double seconds) {
  return {5, 0x04, f64(seconds)};
}
Record duration(double seconds) {
  return {7, 0x02, f64(seconds)};
}
Record boolean(double v) {
  return {6, 0x02, f64(v)};
}

// Key 2 is blank text, which the decoder keeps as text but marks Empty. Key 4 is in neither map.
const TextMap kStrings = {{1, "Dan Lee"}, {2, "   "}, {3, "Shop"}};
// Rich texts are looked up in their own map, only under flag 0x10. Key 1 is in both maps, so a
// lookup in the wrong map would show up.
const TextMap kRich = {{7, "Line one\nLine two"}, {1, "rich one"}};

Cell cell(std::string text, CellKind kind, std::uint16_t minutes = 0, std::optional<Date> date = {},
          double number = 0) {
  // Builds an expected cell. Unused fields default to Date{} and 0, which the decoder must leave
  // in cells of other kinds for the equality to hold.
  return Cell{std::move(text), kind, minutes, date.value_or(Date{}), number};
}

TEST(CellRecord, Cases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Bytes record;
    Cell want;
  };
  const auto d = [](int y, int m, int dd) { return *Date::from_ymd(y, m, dd); };
  // Dates count seconds from 2001-01-01 and keep whole minutes. 90 s is 00:01, while 30 s stays at
  // midnight and so is a plain Date. 86399.9996 s is rounded to milliseconds first, reaching the
  // next day. With flags 0x03, a decimal128 and a double are both present and the decimal wins,
  // giving 12.34 rather than 99. Dates beyond the calendar in either direction give an empty cell.
  const std::vector<Case> cases = {
      {"whole number", record_bytes(number(42)), cell("42", CellKind::Number, 0, {}, 42)},
      {"10^14", record_bytes(number(1e14)), cell("100000000000000", CellKind::Number, 0, {}, 1e14)},
      {"10^15 by the shortest text", record_bytes(number(1e15)),
       cell("1000000000000000", CellKind::Number, 0, {}, 1e15)},
      {"fraction", record_bytes(number(0.1)), cell("0.1", CellKind::Number, 0, {}, 0.1)},
      {"negative fraction", record_bytes(number(-3.5)),
       cell("-3.5", CellKind::Number, 0, {}, -3.5)},
      {"negative whole", record_bytes(number(-7)), cell("-7", CellKind::Number, 0, {}, -7)},
      {"negative zero", record_bytes(number(-0.0)), cell("0", CellKind::Number, 0, {}, 0)},
      {"type 10 is a number too", record_bytes({10, 0x02, f64(8)}),
       cell("8", CellKind::Number, 0, {}, 8)},
      {"decimal before float", record_bytes({2, 0x03, cat({dec128(1234, -2), f64(99)})}),
       cell("12.34", CellKind::Number, 0, {}, 1234 * std::pow(10.0, -2))},
      {"negative decimal", record_bytes({2, 0x01, dec128(5, 1, true)}),
       cell("-50", CellKind::Number, 0, {}, -50)},
      {"number without value", record_bytes({2, 0, {}}), Cell::empty()},
      {"date at the epoch", record_bytes(date(0)),
       cell("2001-01-01", CellKind::Date, 0, d(2001, 1, 1))},
      {"date and time", record_bytes(date(90)),
       cell("2001-01-01 00:01", CellKind::DateTime, 1, d(2001, 1, 1))},
      {"under a minute is midnight", record_bytes(date(30)),
       cell("2001-01-01", CellKind::Date, 0, d(2001, 1, 1))},
      {"rounded to milliseconds first", record_bytes(date(86399.9996)),
       cell("2001-01-02", CellKind::Date, 0, d(2001, 1, 2))},
      {"afternoon", record_bytes(date(86400.0 * 365 + 13 * 3600 + 5 * 60)),
       cell("2002-01-01 13:05", CellKind::DateTime, 13 * 60 + 5, d(2002, 1, 1))},
      {"before the epoch", record_bytes(date(-60)),
       cell("2000-12-31 23:59", CellKind::DateTime, 1439, d(2000, 12, 31))},
      {"NaN date is the epoch", record_bytes(date(nan)),
       cell("2001-01-01", CellKind::Date, 0, d(2001, 1, 1))},
      {"date beyond the calendar", record_bytes(date(1e300)), Cell::empty()},
      {"date far before the calendar", record_bytes(date(-1e300)), Cell::empty()},
      {"duration", record_bytes(duration(5400)), cell("01:30", CellKind::Time, 90)},
      {"duration past a day", record_bytes(duration(108000)), cell("30:00", CellKind::Time, 360)},
      {"short duration", record_bytes(duration(29)), cell("00:00", CellKind::Time, 0)},
      {"half a minute rounds away from zero", record_bytes(duration(30)),
       cell("00:01", CellKind::Time, 1)},
      {"negative duration", record_bytes(duration(-5400)), cell("-01:30", CellKind::Time, 1350)},
      {"huge duration", record_bytes(duration(1e300)),
       cell("153722867280912930:07", CellKind::Time, 1087)},
      {"bool true", record_bytes(boolean(1)), cell("true", CellKind::Bool)},
      {"bool zero", record_bytes(boolean(0)), cell("false", CellKind::Bool)},
      {"bool negative", record_bytes(boolean(-1)), cell("false", CellKind::Bool)},
      {"bool NaN", record_bytes(boolean(nan)), cell("false", CellKind::Bool)},
      {"error without flags", record_bytes({8, 0, {}}), cell("#ERROR", CellKind::Error)},
      {"text", record_bytes({3, 0x08, u32(1)}), cell("Dan Lee", CellKind::Text)},
      {"blank text keeps its text", record_bytes({3, 0x08, u32(2)}), cell("   ", CellKind::Empty)},
      {"unknown string key", record_bytes({3, 0x08, u32(4)}), Cell::empty()},
      {"text key after float and date", record_bytes({3, 0x0E, cat({f64(1), f64(2), u32(3)})}),
       cell("Shop", CellKind::Text)},
      {"rich text", record_bytes({9, 0x10, u32(7)}), cell("Line one\nLine two", CellKind::Text)},
      {"rich text needs its own flag", record_bytes({9, 0x08, u32(1)}), Cell::empty()},
      {"rich key after string key", record_bytes({9, 0x18, cat({u32(3), u32(1)})}),
       cell("rich one", CellKind::Text)},
      {"other types are empty", record_bytes({4, 0x02, f64(1)}), Cell::empty()},
      {"type 11", record_bytes({11, 0x02, f64(1)}), Cell::empty()},
      {"version 4", record_bytes({2, 0x02, f64(1), 4}), Cell::empty()},
      {"shorter than 12 bytes", Bytes{5, 8, 0, 0}, Cell::empty()},
      {"no record at all", Bytes{}, Cell::empty()},
      {"field past the end", record_bytes({2, 0x02, Bytes(7, 0)}), Cell::empty()},
      {"error past the end of a flagged field", record_bytes({8, 0x01, Bytes(4, 0)}),
       Cell::empty()},
  };
  // Durations round to the nearest minute, halves away from zero. 108000 s is 1800 minutes: it
  // shows as 30:00 while minutes keeps 1800 mod 1440 = 360. -5400 s shows -01:30 with minutes 1440
  // - 90 = 1350. Flags 0x0E carry a double, a date double and then a string key, read in flag-bit
  // order. A field cut short, or an unknown type or version, gives an empty cell.
  for (const auto& c : cases) {
    EXPECT_EQ(decode_cell_record(span(c.record), kStrings, kRich), c.want) << c.what;
  }
}

TEST(CellRecord, SpecialNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  // Non-finite numbers get fixed spellings, NaN still of kind Number. A large whole value is
  // written in full digits, not in exponent form.
  EXPECT_EQ(decode_cell_record(span(record_bytes(number(inf))), {}, {}).text, "inf");
  EXPECT_EQ(decode_cell_record(span(record_bytes(number(-inf))), {}, {}).text, "-inf");
  const Cell nan = decode_cell_record(span(record_bytes(number(std::nan("")))), {}, {});
  EXPECT_EQ(nan.text, "NaN");
  EXPECT_EQ(nan.kind, CellKind::Number);
  EXPECT_EQ(decode_cell_record(span(record_bytes(number(1234.5e20))), {}, {}).text,
            "123450000000000000000000");
}

// ---- Documents --------------------------------------------------------------

// The tables of a document read within a budget of these limits.
ReadResult tables_of(const ObjectTable& objects, ReadBudget::Limits limits = {}) {
  // A fresh budget for each call, so a test's lowered limits apply to one document read only.
  ReadBudget budget(limits);
  return read_numbers_tables(objects, budget);
}

// A document built object by object. Identifiers count up from 100.
class DocumentBuilder {
 public:
  // Object 1 is the document, of type 1. Its payload gains a field-1 reference for each listed
  // sheet, and the same sheet may be listed more than once.
  DocumentBuilder() { objects_[1] = {1, {}}; }

  std::uint64_t add(std::uint32_t type, Bytes payload) {
    // Every add takes a new identifier from 100 up, clear of the document at 1. In add_table the
    // inner add runs first, so the model's identifier is lower than its info's.
    const std::uint64_t id = next_++;
    objects_[id] = {type, std::move(payload)};
    return id;
  }
  // A sheet listed by the document; its identifier, for listing it again.
  std::uint64_t add_sheet(std::string_view name, const std::vector<std::uint64_t>& drawables) {
    // A type 2 sheet: the name in field 1, then one field-2 reference per drawable, in order.
    // Drawables need not exist (see 999 below).
    Bytes sheet = bfield(1, str(name));
    for (auto d : drawables) sheet = cat({sheet, ref(2, d)});
    const std::uint64_t id = add(2, sheet);
    list_sheet(id);
    return id;
  }
  void list_sheet(std::uint64_t id) {
    objects_[1].payload = cat({objects_[1].payload, ref(1, id)});
  }
  std::uint64_t add_strings(const std::vector<std::pair<std::uint32_t, std::string>>& entries) {
    Bytes t;
    for (const auto& [k, s] : entries)
      t = cat({t, bfield(3, cat({vfield(1, k), bfield(3, str(s))}))});
    return add(6005, t);
  }
  // A table info and its model; the model holds the data store.
  std::uint64_t add_table(std::string_view name, std::uint64_t rows, std::uint64_t columns,
                          const Bytes& store) {
    // The model holds the data store in field 4, the row and column counts in 6 and 7, and the
    // table name in 8. The type 6000 info only references the model through field 2, and the
    // info's identifier is what a sheet lists.
    const Bytes model =
        cat({bfield(4, store), vfield(6, rows), vfield(7, columns), bfield(8, str(name))});
    return add(6000, ref(2, add(6001, model)));
  }
  ObjectTable& objects() { return objects_; }

 private:
  ObjectTable objects_;
  std::uint64_t next_ = 100;
};

// A row entry whose cells are the given records, back to back.
Bytes row_entry(std::uint64_t index, const std::vector<std::optional<Bytes>>& records,
                bool wide = false) {
  Bytes storage;
  Bytes offsets;
  for (const auto& r : records) {
    // Offsets are 16-bit little-endian, one per column, with 0xFFFF for a column without a cell.
    // In wide rows an offset counts 4-byte units and each record is padded to a multiple of 4, so
    // a 12-byte record followed by a 16-byte one sit at offsets 0 and 3.
    std::uint16_t at = 0xFFFF;
    if (r) {
      at = static_cast<std::uint16_t>(wide ? storage.size() / 4 : storage.size());
      storage = cat({storage, *r});
      while (wide && storage.size() % 4 != 0) storage.push_back(0);
    }
    offsets.push_back(static_cast<std::uint8_t>(at));
    offsets.push_back(static_cast<std::uint8_t>(at >> 8));
  }
  Bytes out = cat({vfield(1, index), bfield(6, storage), bfield(7, offsets)});
  // Field 8 set to 1 is what tells the reader that the offsets are in 4-byte units.
  if (wide) out = cat({out, vfield(8, 1)});
  return out;
}

// A data store with a string table and one tile list of (tile number, tile) entries.
Bytes store(std::uint64_t strings,
            const std::vector<std::pair<std::uint64_t, std::uint64_t>>& tiles,
            std::uint64_t rows_per_tile = 0) {
  Bytes list;
  // The tile list is field 3 of the store: tile entries in field 1 (a tile number in field 1 and a
  // tile reference in field 2), and rows per tile in field 2, left out when 0. The string table is
  // referenced from field 4.
  for (const auto& [number, tile] : tiles)
    list = cat({list, bfield(1, cat({vfield(1, number), ref(2, tile)}))});
  if (rows_per_tile != 0) list = cat({list, vfield(2, rows_per_tile)});
  return cat({bfield(3, list), ref(4, strings)});
}

Bytes tile(const std::vector<Bytes>& rows) {
  Bytes t;
  // A tile is a run of field-5 row entries; an entry for an index already seen replaces the
  // earlier row.
  for (const auto& r : rows) t = cat({t, bfield(5, r)});
  return t;
}

Bytes text_record(std::uint32_t key) {
  // A text record is 16 bytes: the 12-byte head and a 4-byte string key.
  return record_bytes({3, 0x08, u32(key)});
}

using Texts = std::vector<std::vector<std::string>>;

Texts texts(const Sheet& s) {
  // Rows flattened to their texts; a trimmed trailing cell shows up only as a shorter row.
  Texts out;
  for (const auto& row : s.rows) {
    auto& r = out.emplace_back();
    for (const auto& c : row) r.push_back(c.text.str());
  }
  return out;
}

std::vector<std::string> sheet_names(const Workbook& w) {
  std::vector<std::string> out;
  for (const auto& s : w.sheets) out.push_back(s.name);
  return out;
}

// One sheet with one table of text cells "A" and "B" in row 0.
std::uint64_t simple_table(DocumentBuilder& doc, std::string_view name) {
  const auto strings = doc.add_strings({{1, "A"}, {2, "B"}});
  const auto t = doc.add(6002, tile({row_entry(0, {text_record(1), text_record(2)})}));
  return doc.add_table(name, 1, 2, store(strings, {{0, t}}));
}

TEST(NumbersDocument, SheetsAndTablesAreNamed) {
  DocumentBuilder doc;
  // A sheet with one drawable keeps its own name and drops the table's. A sheet with several
  // drawables gives one sheet per readable table, named sheet, separator, table. The missing 999
  // adds neither a sheet nor a note.
  doc.add_sheet("Week 1", {simple_table(doc, "Ignored")});
  doc.add_sheet("Week 2", {simple_table(doc, "Also ignored")});
  doc.add_sheet("Two tables", {simple_table(doc, "Crew"), 999, simple_table(doc, "")});
  const auto book = tables_of(doc.objects());
  ASSERT_TRUE(book);
  EXPECT_EQ(book->format, SourceFormat::Numbers);
  EXPECT_EQ(sheet_names(*book),
            (std::vector<std::string>{"Week 1", "Week 2", "Two tables \xE2\x80\x93 Crew",
                                      "Two tables \xE2\x80\x93 "}));
  EXPECT_EQ(texts(book->sheets[0]), (Texts{{"A", "B"}}));
  EXPECT_TRUE(book->notes.empty());
  EXPECT_TRUE(book->sheets[0].merged.empty());
}

TEST(NumbersDocument, BrokenTablesGiveNotesOrNothing) {
  DocumentBuilder doc;
  const auto strings = doc.add_strings({{1, "A"}});
  const Bytes no_tiles = ref(4, strings);
  const auto broken = doc.add_table("Broken", 1, 1, no_tiles);
  // A table info without references, and one whose model has the wrong type,
  // are skipped silently but still count their place.
  const auto no_model = doc.add(6000, vfield(3, 1));
  const auto wrong_model = doc.add(6000, ref(2, doc.add(6002, {})));
  // A note numbers the failing table by its 1-based place among the sheet's drawables: Broken is
  // first on Mixed, and the store-less model is second on Second. The invalid byte in Mixed's name
  // is replaced the same way in the sheet name and in the note.
  doc.add_sheet("Mixed \xFF", {broken, no_model, wrong_model, simple_table(doc, "Good")});
  const auto model_without_store = doc.add(6001, cat({vfield(6, 1), vfield(7, 1)}));
  doc.add_sheet("Second", {simple_table(doc, "x"), doc.add(6000, ref(2, model_without_store))});
  const auto book = tables_of(doc.objects());
  ASSERT_TRUE(book);
  EXPECT_EQ(sheet_names(*book), (std::vector<std::string>{"Mixed \xEF\xBF\xBD \xE2\x80\x93 Good",
                                                          "Second \xE2\x80\x93 x"}));
  EXPECT_EQ(book->notes,
            (std::vector<std::string>{
                "A table on sheet \xE2\x80\x9CMixed \xEF\xBF\xBD\xE2\x80\x9D (1) couldn't be read.",
                "A table on sheet \xE2\x80\x9CSecond\xE2\x80\x9D (2) couldn't be read."}));
}

TEST(NumbersDocument, UnreadableWithoutAnyTable) {
  {
    // With every table broken, or none listed, the read fails as a whole rather than returning an
    // empty workbook. With no objects at all, finding the document fails first.
    DocumentBuilder doc;
    doc.add_sheet("Only", {doc.add_table("T", 1, 1, {})});  // no data store fields at all
    const auto model = doc.add(6001, cat({vfield(6, 1), vfield(7, 1)}));
    doc.add_sheet("Other", {doc.add(6000, ref(2, model))});
    EXPECT_EQ(testing::failure_of(tables_of(doc.objects())),
              ReadFailure(ReadError::Unreadable, "no table could be read"));
  }
  {
    DocumentBuilder doc;
    doc.add_sheet("No tables", {});
    EXPECT_EQ(testing::failure_of(tables_of(doc.objects())),
              ReadFailure(ReadError::Unreadable, "no table could be read"));
  }
  EXPECT_EQ(testing::failure_of(tables_of({})),
            ReadFailure(ReadError::Unreadable, "no document object"));
}

TEST(NumbersDocument, FindingTheDocumentObject) {
  DocumentBuilder doc;
  doc.add_sheet("Found", {simple_table(doc, "")});
  ObjectTable objects = doc.objects();
  NumbersObject document = objects.at(1);

  // Identifier 1 of type 6000 is not the document; a type 1 elsewhere is.
  objects[1] = {6000, document.payload};
  EXPECT_EQ(testing::failure_of(tables_of(objects)),
            ReadFailure(ReadError::Unreadable, "no document object"));
  // A copy of the document under identifier 77 is enough for the same sheet to be found again.
  objects[77] = document;
  const auto book = tables_of(objects);
  ASSERT_TRUE(book);
  EXPECT_EQ(sheet_names(*book), (std::vector<std::string>{"Found"}));
}

TEST(NumbersDocument, RowsFromTiles) {
  DocumentBuilder doc;
  const auto strings = doc.add_strings({{1, "x"}, {2, "y"}, {3, "z"}});
  // Rows 0 and 2 come from tile 0. Tile number 2, at the default 256 rows per tile, places its row
  // entry 3 at row 2 * 256 + 3 = 515.
  const auto t0 =
      doc.add(6002, tile({row_entry(0, {text_record(1)}), row_entry(2, {text_record(2)}),
                          row_entry(2, {text_record(3)})}));
  const auto t2 = doc.add(6002, tile({row_entry(3, {text_record(1), text_record(2)})}));
  // Tile entry without a tile, and one whose tile is missing, are skipped.
  const Bytes list_extra =
      cat({bfield(1, vfield(1, 0)), bfield(1, cat({vfield(1, 0), ref(2, 4242)}))});
  Bytes data = store(strings, {{0, t0}, {2, t2}});
  // Rows are padded to the declared count of 600, even though the tile list that is read holds no
  // usable tile.
  const auto big = doc.add_table("", 600, 3, cat({bfield(3, list_extra), data}));
  doc.add_sheet("Big", {big});
  const auto small = doc.add_table("", 100, 3, store(strings, {{0, t0}, {2, t2}}));
  doc.add_sheet("Small", {small});
  const auto book = tables_of(doc.objects());
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 2u);
  const Sheet& s = book->sheets[0];
  ASSERT_EQ(s.rows.size(), 600u);
  // The first tile list (the empty entries) is the one read: first occurrence counts.
  EXPECT_TRUE(s.rows[0].empty());
  const Sheet& t = book->sheets[1];
  ASSERT_EQ(t.rows.size(), 100u);
  EXPECT_EQ(texts(t)[0], (std::vector<std::string>{"x"}));
  EXPECT_TRUE(t.rows[1].empty());
  EXPECT_EQ(texts(t)[2], (std::vector<std::string>{"z"})) << "a later row entry replaces the row";
  for (std::size_t r = 3; r < 100; ++r)
    EXPECT_TRUE(t.rows[r].empty()) << "row 515 is past the row count";
}

TEST(NumbersDocument, TileNumberTimesRowsPerTile) {
  // A rows-per-tile of 0 falls back to 256, giving row 2 * 256 + 3 = 515; a value of 10 gives 2 *
  // 10 + 3 = 23.
  for (const std::uint64_t per_tile : {std::uint64_t{0}, std::uint64_t{256}, std::uint64_t{10}}) {
    DocumentBuilder doc;
    const auto strings = doc.add_strings({{1, "x"}});
    const auto t2 = doc.add(6002, tile({row_entry(3, {text_record(1)})}));
    doc.add_sheet("S", {doc.add_table("", 600, 1, store(strings, {{2, t2}}, per_tile))});
    const auto book = tables_of(doc.objects());
    ASSERT_TRUE(book);
    const std::size_t want = per_tile == 10 ? 23 : 515;
    for (std::size_t r = 0; r < 600; ++r) {
      EXPECT_EQ(book->sheets[0].rows[r].size(), r == want ? 1u : 0u) << per_tile << " row " << r;
    }
  }
}

TEST(NumbersDocument, RowCountIsCapped) {
  DocumentBuilder doc;
  const auto strings = doc.add_strings({{1, "x"}});
  const auto t = doc.add(
      6002, tile({row_entry(999'999, {text_record(1)}), row_entry(1'000'000, {text_record(1)})}));
  // The declared 2,000,000 rows are cut to 1,000,000. Row index 999,999 is the last one kept and
  // holds its cell; index 1,000,000 is dropped.
  doc.add_sheet("S", {doc.add_table("", 2'000'000, 1, store(strings, {{0, t}}))});
  const auto book = tables_of(doc.objects());
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets[0].rows.size(), 1'000'000u);
  EXPECT_EQ(book->sheets[0].rows.back().size(), 1u);
}

TEST(NumbersDocument, OffsetsAndRecords) {
  DocumentBuilder doc;
  const auto strings = doc.add_strings({{1, "x"}, {2, " "}, {3, "y"}});
  // Wide offsets: offsets 0 and 3 address bytes 0 and 12 (a 12-byte error
  // record, then a text); the third column has no cell.
  const Bytes wide_row =
      row_entry(0, {record_bytes({8, 0, {}}), text_record(3), std::nullopt}, true);
  // A record is bounded by the next cell's offset, even one past the column
  // count: column 1's text record is cut to 12 bytes and so is empty.
  Bytes storage = cat({text_record(1), text_record(3)});
  // Traced over three columns: column 0 at byte 0 runs to offset 16 and is a whole text record, x.
  // Column 1 at 16 is cut at 28, leaving twelve bytes with no key, so it is empty. Column 2 has no
  // cell, so after trailing blanks go one cell is left.
  const Bytes cut_row =
      cat({vfield(1, 1), bfield(6, storage),
           bfield(7, Bytes{0, 0, 16, 0, 0xFF, 0xFF, 28, 0, 0xFF})});  // odd byte ignored
  // Trailing blank cells are dropped: a blank text, an empty cell and a missing cell.
  const Bytes blank_tail =
      row_entry(2, {text_record(3), text_record(2), record_bytes({2, 0, {}}), std::nullopt});
  // Offsets past the storage give empty cells; the row entry without offsets has no cells.
  const Bytes past =
      cat({vfield(1, 3), bfield(6, text_record(1)), bfield(7, Bytes{0xFF, 0x7F, 0, 0})});
  // Without field 7 there are no offsets, so the row exists but holds no cells.
  const Bytes none = cat({vfield(1, 4), bfield(6, text_record(1))});
  // Offsets beyond the column count give no cells.
  const Bytes extra =
      row_entry(5, {text_record(1), text_record(3), text_record(1), text_record(3)});
  // Row indexes 0 to 5 in tile order fill all six declared rows.
  const auto t = doc.add(6002, tile({wide_row, cut_row, blank_tail, past, none, extra}));
  doc.add_sheet("S", {doc.add_table("", 6, 3, store(strings, {{0, t}}))});
  const auto book = tables_of(doc.objects());
  ASSERT_TRUE(book);
  EXPECT_EQ(texts(book->sheets[0]),
            (Texts{{"#ERROR", "y"}, {"x"}, {"y"}, {"", "x"}, {}, {"x", "y", "x"}}));
}

TEST(NumbersDocument, ColumnsAreCapped) {
  DocumentBuilder doc;
  const auto strings = doc.add_strings({});
  // 20,000 columns; only the last kept one (16,383) and the one after it hold a cell.
  Bytes offsets(2 * 20'000, 0xFF);
  offsets[2 * 16'383] = 0;
  offsets[2 * 16'383 + 1] = 0;
  offsets[2 * 16'384] = 12;
  offsets[2 * 16'384 + 1] = 0;
  const Bytes storage = cat({record_bytes({8, 0, {}}), record_bytes({8, 0, {}})});
  const auto t = doc.add(6002, tile({cat({vfield(1, 0), bfield(6, storage), bfield(7, offsets)})}));
  doc.add_sheet("S", {doc.add_table("", 1, 20'000, store(strings, {{0, t}}))});
  const auto book = tables_of(doc.objects());
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets[0].rows[0].size(), kNumbersMaxColumns);
  EXPECT_EQ(book->sheets[0].rows[0].back().text, "#ERROR");
}

TEST(NumbersDocument, StringAndRichTextMaps) {
  DocumentBuilder doc;
  const auto entry = [](std::uint64_t key, std::string_view text) {
    return bfield(3, cat({vfield(1, key), bfield(3, str(text))}));
  };
  // A later key replaces an earlier one, keys keep their low 32 bits, and
  // entries without key or text are skipped.
  const auto strings = doc.add(
      6005, cat({entry(1, "old"), entry(1, "new"), entry((std::uint64_t{1} << 32) | 2, "low bits"),
                 bfield(3, bfield(3, str("no key"))), bfield(3, vfield(1, 9))}));
  // Rich text passes through three objects. A rich table entry holds a key and a field-9 reference
  // to a payload, the payload references its storage through field 1, and the storage's field-3
  // pieces are joined in order.
  const Bytes pieces = cat({bfield(3, str("Crew \xE2\x80\xA9 notes")),
                            bfield(3, str(" end\xE2\x80\xA9\n\xE2\x80\xA9"))});
  const auto storage = doc.add(2001, pieces);
  const auto payload = doc.add(2002, ref(1, storage));
  const auto empty_storage = doc.add(2001, {});
  const auto empty_payload = doc.add(2002, ref(1, empty_storage));
  // The three-byte sequence in the middle of the first piece comes out as a line break. The breaks
  // that end the last piece are trimmed from the end of the text.
  const Bytes rich_table = cat({
      bfield(3, cat({vfield(1, 1), ref(9, payload)})),
      bfield(3, cat({vfield(1, 2), ref(9, 5555)})),           // broken chain
      bfield(3, ref(9, payload)),                             // no key
      bfield(3, cat({vfield(1, 3), ref(9, empty_payload)})),  // no pieces: empty text
  });
  const auto rich = doc.add(6218, rich_table);
  const auto t = doc.add(
      6002, tile({row_entry(0, {text_record(1), text_record(2), record_bytes({9, 0x10, u32(1)}),
                                record_bytes({9, 0x10, u32(2)}), record_bytes({9, 0x10, u32(3)}),
                                text_record(9)})}));
  // The rich table is reached through the data store's field 17. The last three cells (a broken
  // chain, empty rich text, and key 9, whose entry was skipped for lacking text) are empty, so
  // they are trimmed as trailing blanks, leaving three cells.
  const Bytes data = cat({store(strings, {{0, t}}), ref(17, rich)});
  doc.add_sheet("S", {doc.add_table("", 1, 6, data)});
  const auto book = tables_of(doc.objects());
  ASSERT_TRUE(book);
  EXPECT_EQ(texts(book->sheets[0]), (Texts{{"new", "low bits", "Crew \n notes end"}}));
}

TEST(NumbersDocument, RepeatedReferencesHitTheWorkLimit) {
  // One table listed thousands of times: each listing is read again, and the
  // spending stops the walk instead of multiplying memory.
  DocumentBuilder doc;
  // Under the default limits the 1000 listings all read. At 20,000 work bytes, re-reading the same
  // table on each listing runs out the work budget.
  const auto table = simple_table(doc, "T");
  doc.add_sheet("S", std::vector<std::uint64_t>(1000, table));
  EXPECT_TRUE(tables_of(doc.objects()));
  EXPECT_EQ(testing::failure_of(tables_of(doc.objects(), {.work_bytes = 20'000})),
            ReadFailure(ReadError::TooLarge, "work budget"));

  DocumentBuilder rows;
  const auto strings = rows.add_strings({{1, "x"}});
  const auto t = rows.add(6002, tile({row_entry(0, {text_record(1)})}));
  // One cell in a table of 1,000,000 rows: making the blank rows is itself charged as work, so
  // 1,000,000 work bytes are not enough.
  rows.add_sheet("S", {rows.add_table("", 1'000'000, 1, store(strings, {{0, t}}))});
  EXPECT_EQ(testing::failure_of(tables_of(rows.objects(), {.work_bytes = 1'000'000})),
            ReadFailure(ReadError::TooLarge, "work budget"));
}

// Sheet and table names are kept up to kMaxSheetNameChars characters, cut at a
// character's end, as the workbook readers keep sheet names; a name of 31
// characters (what spreadsheet programs write) stays whole. Kept names take
// from the read's text budget: one sheet with a long name listed over and over
// keeps a name each time, and past the budget the document is too large.
TEST(NumbersDocument, NamesAreCutAndCounted) {
  const auto repeated = [](std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  const std::size_t most = spreadsheet::kMaxSheetNameChars;
  const std::string dash = " \xE2\x80\x93 ";
  struct Case {
    const char* what;
    std::string written;
    std::string kept;
  };
  // Cutting counts characters, not bytes, so two-byte and four-byte characters keep the same
  // count. Each byte that is not UTF-8 becomes one replacement character and counts as one.
  const std::vector<Case> cases = {
      {"31 characters", std::string(31, 's'), std::string(31, 's')},
      {"150 two-byte characters", repeated("\u00e9", 150), repeated("\u00e9", most)},
      {"150 four-byte characters", repeated("\U0001F600", 150), repeated("\U0001F600", most)},
      {"200 bytes that are no UTF-8", std::string(200, '\xFF'), repeated("\uFFFD", most)},
      {"a megabyte", std::string(1'000'000, 'n'), std::string(most, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentBuilder doc;
    doc.add_sheet(c.written, {simple_table(doc, "ignored")});
    // The same name is checked both as a sheet name and as a table name appended after the
    // separator.
    doc.add_sheet("Two", {simple_table(doc, c.written), simple_table(doc, "T")});
    const auto book = tables_of(doc.objects());
    ASSERT_TRUE(book);
    EXPECT_EQ(sheet_names(*book),
              (std::vector<std::string>{c.kept, "Two" + dash + c.kept, "Two" + dash + "T"}));
  }

  DocumentBuilder doc;
  const auto sheet = doc.add_sheet(std::string(100'000, 'n'), {simple_table(doc, "")});
  // One sheet listed 100 times keeps a cut copy of its name on every listing. 8,000 text bytes are
  // not enough for those hundred names and the rest of the read; 12,000 are.
  for (int i = 0; i < 99; ++i) doc.list_sheet(sheet);
  EXPECT_EQ(testing::failure_of(tables_of(doc.objects(), {.text_bytes = 8'000})),
            ReadFailure(ReadError::TooLarge, "text budget"));
  const auto book = tables_of(doc.objects(), {.text_bytes = 12'000});
  ASSERT_TRUE(book);
  EXPECT_EQ(book->sheets.size(), 100u);
  EXPECT_EQ(book->sheets[99].name, std::string(most, 'n'));
}

// ---- Packages -----------------------------------------------------------------

struct ZipEntry {
  std::string name;
  Bytes data;
  bool good_crc = true;
};

// A ZIP archive of stored entries.
Bytes zip(const std::vector<ZipEntry>& entries) {
  std::vector<testing::ZipFileEntry> files;
  for (const auto& e : entries) {
    testing::ZipFileEntry f;
    f.name = e.name;
    f.data.assign(e.data.begin(), e.data.end());
    f.method = 0;
    // A bad CRC is the true CRC-32 with its lowest bit flipped, so only the check fails while the
    // stored data stays intact.
    if (!e.good_crc) f.crc = libdeflate_crc32(0, f.data.data(), f.data.size()) ^ 1u;
    files.push_back(std::move(f));
  }
  return testing::build_zip(files);
}

std::expected<NumbersObjects, ReadFailure> objects_of(const Bytes& file,
                                                      ReadBudget::Limits limits = {}) {
  // Open failures are passed back unchanged; the object streams are read under a fresh budget.
  auto package = open_zip_package(file);
  if (!package) return std::unexpected(package.error());
  ReadBudget budget(limits);
  return read_numbers_objects(*package, budget);
}

TEST(NumbersPackage, WhichEntriesAreRead) {
  // Read only entries whose names start with Index/ (case-sensitive), end in .iwa, and may sit in
  // subfolders. Later.iwa comes after Document.iwa and replaces object 1. A CRC failure skips its
  // entry and is recorded in skipped, unlike a damaged chunk, which fails the read with the
  // entry's name in front.
  const Bytes file = zip({
      {"Index/Document.iwa", chunk(archive(1, {{1, str("first")}}))},
      {"Index/Tables/Tile-7.iwa", chunk(archive(2, {{2, str("deeper")}}))},
      {"Index/Later.iwa", chunk(archive(1, {{5, str("replaced")}}))},
      {"index/Lower.iwa", chunk(archive(3, {{3, str("x")}}))},
      {"Index/Other.iwax", chunk(archive(4, {{3, str("x")}}))},
      {"Data/Index/Image.iwa", chunk(archive(5, {{3, str("x")}}))},
      {"Index/Broken.iwa", chunk(archive(6, {{3, str("x")}})), false},  // bad CRC: skipped
      {"Index/", {}},
  });
  const auto objects = objects_of(file);
  ASSERT_TRUE(objects);
  ASSERT_EQ(objects->table.size(), 2u);
  EXPECT_EQ(objects->table.at(1).type_id, 5u);
  EXPECT_EQ(payload_text(objects->table.at(1)), "replaced");
  EXPECT_EQ(payload_text(objects->table.at(2)), "deeper");
  EXPECT_EQ(objects->skipped, "Index/Broken.iwa: CRC-32 mismatch");

  // A package without any Index/ entry gives an empty table rather than a failure.
  EXPECT_TRUE(objects_of(zip({{"Metadata/Properties.plist", str("x")}}))->table.empty());
  EXPECT_EQ(testing::failure_of(
                objects_of(zip({{"Index/Document.iwa", chunk(archive(1, {{1, str("ok")}}))},
                                {"Index/Bad.iwa", Bytes{1, 0, 0, 0}}}))),
            ReadFailure(ReadError::Unreadable, "Index/Bad.iwa: chunk of type 1 at 0"));
}

// The streams are kept as the objects, so no more is decompressed than the
// read may still keep as text: past it the document is too large, refused
// before the stream is made.
TEST(NumbersPackage, StreamsAreBoundByTheTextTheReadMayKeep) {
  const Bytes file = zip({{"Index/Document.iwa", chunk(archive(1, {{1, Bytes(4000, 'a')}}))}});
  // The 4,000-byte body cannot fit in 1,000 text bytes, and the failure is prefixed with the
  // entry's name; 8,000 bytes are enough.
  EXPECT_EQ(testing::failure_of(objects_of(file, {.text_bytes = 1000})),
            ReadFailure(ReadError::TooLarge, "Index/Document.iwa: object streams too large"));
  EXPECT_TRUE(objects_of(file, {.text_bytes = 8000}));
}

// An entry is charged to the read's work as it is inflated: one larger than
// what the read may still do is refused part way, before it is whole.
TEST(NumbersPackage, EntriesAreChargedAsTheyAreInflated) {
  Bytes noise(200'000);  // bytes that Snappy cannot make much smaller
  std::uint32_t x = 1;
  // Each byte is the top byte of the next value of a linear congruential sequence.
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1'103'515'245u + 12'345u) >> 24);
  const Bytes file = zip({{"Index/Document.iwa", chunk(archive(1, {{1, noise}}))}});
  // 100,000 work bytes run out part way through inflating the entry; 300,000 cover all of it.
  EXPECT_EQ(testing::failure_of(objects_of(file, {.work_bytes = 100'000})),
            ReadFailure(ReadError::TooLarge, "Index/Document.iwa: work budget"));
  EXPECT_TRUE(objects_of(file, {.work_bytes = 300'000}));
}

TEST(NumbersPackage, WholeDocumentFromAPackage) {
  DocumentBuilder doc;
  doc.add_sheet("Crew", {simple_table(doc, "")});
  Bytes stream;
  // Each object becomes its own archive in one stream, stored as the single Index/Document.iwa
  // entry.
  for (const auto& [id, object] : doc.objects())
    stream = cat({stream, archive(id, {{object.type_id, object.payload}})});
  const Bytes file = zip({{"Index/Document.iwa", chunk(stream)}});
  auto package = open_zip_package(file);
  ASSERT_TRUE(package);
  const auto book = read_numbers_document(std::move(*package));
  ASSERT_TRUE(book);
  EXPECT_EQ(sheet_names(*book), (std::vector<std::string>{"Crew"}));
  EXPECT_EQ(texts(book->sheets[0]), (Texts{{"A", "B"}}));

  // A package holding only Index.zip has no .iwa entry, so no objects are read and no document
  // object is found.
  auto only_index_zip = open_zip_package(zip({{"Index.zip", Bytes(512, 7)}}));
  ASSERT_TRUE(only_index_zip);
  EXPECT_EQ(testing::failure_of(read_numbers_document(std::move(*only_index_zip))),
            ReadFailure(ReadError::Unreadable, "no document object"));
}

// A tile stored in an entry of its own that fails its CRC: the document shows
// nothing, and the failure names the entry and the fault, as a damaged sheet
// of a workbook does. The same broken entry beside tables that still show
// their text passes unnoticed (guard).
TEST(NumbersPackage, AMissingPartThatLeavesNothingNamesItself) {
  // tile_elsewhere moves the tile object into a second entry; otherwise that entry holds an
  // unrelated archive. good_crc decides whether the second entry passes its CRC.
  const auto document = [](bool tile_elsewhere, bool good_crc) {
    DocumentBuilder doc;
    const auto strings = doc.add_strings({{1, "A"}});
    const auto t = doc.add(6002, tile({row_entry(0, {text_record(1)})}));
    doc.add_sheet("Crew", {doc.add_table("", 1, 1, store(strings, {{0, t}}))});
    Bytes main_stream, tile_stream;
    for (const auto& [id, object] : doc.objects()) {
      Bytes& into = tile_elsewhere && id == t ? tile_stream : main_stream;
      into = cat({into, archive(id, {{object.type_id, object.payload}})});
    }
    std::vector<ZipEntry> entries = {{"Index/Document.iwa", chunk(main_stream)}};
    entries.push_back({"Index/Tables/Tile-1.iwa",
                       tile_elsewhere ? chunk(tile_stream) : chunk(archive(5000, {{7, str("x")}})),
                       good_crc});
    return zip(entries);
  };
  const auto read = [](const Bytes& file) {
    auto package = open_zip_package(file);
    if (!package) return ReadResult(std::unexpected(package.error()));
    return read_numbers_document(std::move(*package));
  };
  // With the tile in the bad entry, the only table cannot be read, so the skipped entry's message
  // becomes the failure. With a good CRC, or when the bad entry held only the unrelated archive,
  // the sheet shows A.
  EXPECT_EQ(testing::failure_of(read(document(true, false))),
            ReadFailure(ReadError::Unreadable, "Index/Tables/Tile-1.iwa: CRC-32 mismatch"));
  const auto whole = read(document(true, true));
  ASSERT_TRUE(whole);
  EXPECT_EQ(texts(whole->sheets[0]), (Texts{{"A"}}));
  const auto beside = read(document(false, false));
  ASSERT_TRUE(beside);
  EXPECT_EQ(texts(beside->sheets[0]), (Texts{{"A"}}));
}

// ---- Documents made by the real program -------------------------------------

ReadResult read_fixture(const std::string& name) {
  const Bytes bytes = testing::fixture_bytes("third-party/" + name);
  auto package = open_zip_package(bytes);
  if (!package) return std::unexpected(package.error());
  return read_numbers_document(std::move(*package));
}

TEST(NumbersFixtures, SheetsAndTablesOfTextCells) {
  const auto book = read_fixture("numbers-parser-test-1.numbers");
  ASSERT_TRUE(book);
  EXPECT_EQ(book->format, SourceFormat::Numbers);
  EXPECT_TRUE(book->notes.empty());
  EXPECT_EQ(sheet_names(*book),
            (std::vector<std::string>{"ZZZ_Sheet_1 \xE2\x80\x93 ZZZ_Table_1",
                                      "ZZZ_Sheet_1 \xE2\x80\x93 ZZZ_Table_2", "ZZZ_Sheet_2"}));
  // Blank cells inside a row are kept as empty text, and the corner cell of the first row is
  // empty.
  EXPECT_EQ(texts(book->sheets[0]), (Texts{{"", "YYY_COL_1", "YYY_COL_2"},
                                           {"YYY_ROW_1", "YYY_1_1", "YYY_1_2"},
                                           {"YYY_ROW_2", "YYY_2_1", "YYY_2_2"},
                                           {"YYY_ROW_3", "YYY_3_1", "YYY_3_2"},
                                           {"YYY_ROW_4", "YYY_4_1", "YYY_4_2"}}));
  EXPECT_EQ(book->sheets[1].rows.size(), 4u);
  EXPECT_EQ(texts(book->sheets[1])[3],
            (std::vector<std::string>{"ZZZ_ROW_3", "ZZZ_3_1", "ZZZ_3_2", "ZZZ_3_3"}));
  const Texts third = texts(book->sheets[2]);
  ASSERT_EQ(third.size(), 4u);
  EXPECT_EQ(third[2], (std::vector<std::string>{"XXX_ROW_2", "XXX_2_1", "XXX_2_2", "", "XXX_2_4",
                                                "XXX_2_5"}));
  EXPECT_EQ(third[3], (std::vector<std::string>{"XXX_ROW_3", "XXX_3_1", "", "XXX_3_3", "XXX_3_4",
                                                "XXX_3_5"}));
  EXPECT_EQ(book->sheets[2].rows[0][0].kind, CellKind::Empty);
  EXPECT_EQ(book->sheets[2].rows[1][1].kind, CellKind::Text);
}

TEST(NumbersFixtures, NumberCells) {
  const auto book = read_fixture("numbers-parser-number-cells.numbers");
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 1u);
  const Sheet& s = book->sheets[0];
  EXPECT_EQ(s.name, "Sheet 2");
  // The last row is present but holds no cells.
  EXPECT_EQ(texts(s), (Texts{{"A", "B"}, {"2", "0"}, {"3", "1"}, {}}));
  EXPECT_EQ(s.rows[1][0].kind, CellKind::Number);
  EXPECT_EQ(s.rows[2][0].number, 3);
  EXPECT_EQ(s.rows[1][1].kind, CellKind::Number) << "a zero is a number, not an empty cell";
}

TEST(NumbersFixtures, TypedCells) {
  const auto book = read_fixture("numbers-parser-typed-cells.numbers");
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 1u);
  const Sheet& s = book->sheets[0];
  ASSERT_EQ(s.rows.size(), 21u);
  // b reads column 1 of a row; at throws if the row is shorter, which fails the test.
  const auto b = [&](std::size_t row) -> const Cell& { return s.rows.at(row).at(1); };
  struct Case {
    std::size_t row;
    const char* text;
    CellKind kind;
  };
  const std::vector<Case> cases = {
      {0, "JS", CellKind::Text},
      {1, "123", CellKind::Number},
      {2, "12.34", CellKind::Number},
      {3, "12.34", CellKind::Number},
      {4, "12.34", CellKind::Number},
      {5, "1234", CellKind::Number},
      {6, "1234.56", CellKind::Number},
      {7, "123", CellKind::Text},
      {8, "2021-04-03", CellKind::Date},
      {9, "98:03", CellKind::Time},
      {10, "124:03", CellKind::Time},
      {11, "04:03", CellKind::Time},
      {12, "2021:00", CellKind::Time},
      {13, "true", CellKind::Bool},
      {14, "3", CellKind::Number},
      {15, "50", CellKind::Number},
      {16, "12", CellKind::Number},
      {17, "Item 1", CellKind::Text},
      {18, "123.456789", CellKind::Number},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(b(c.row).text, c.text) << "row " << c.row;
    EXPECT_EQ(b(c.row).kind, c.kind) << "row " << c.row;
  }
  EXPECT_EQ(b(8).date, *Date::from_ymd(2021, 4, 3));
  // Durations keep their full hours in the text but only minutes of the day in minutes: 98:03 is
  // 5883 minutes, and 5883 mod 1440 = 123.
  EXPECT_EQ(b(9).minutes, (98 * 60 + 3) % 1440);
  EXPECT_EQ(b(18).number, 123.456789);
  EXPECT_EQ(s.rows[0][0].text, "Sheet");
  EXPECT_TRUE(s.rows[19].empty());
}

TEST(NumbersFixtures, IndexZipOnlyIsUnreadable) {
  EXPECT_EQ(testing::failure_of(read_fixture("numbers-parser-badindexzip.numbers")),
            ReadFailure(ReadError::Unreadable, "no document object"));
}

}  // namespace
}  // namespace kestrova
