#include "core/read/read_numbers.h"

#include <snappy.h>

#include <string_view>

#include "base/little_endian.h"

namespace kestrova {

namespace {

// A base-128 varint at data[pos] of at most 10 bytes, ending within data;
// bits beyond 64 are dropped.
std::optional<std::uint64_t> read_varint(ByteSpan data, std::size_t& pos) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 10; ++i) {
    if (pos + i >= data.size()) return std::nullopt;
    const std::uint8_t b = data[pos + i];
    value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) {
      pos += i + 1;
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::size_t NumbersKeyHash::operator()(std::uint64_t key) const noexcept {
  // The seed differs from run to run with the program's load address; only
  // lookup speed depends on it, never a result.
  static const std::uint64_t seed = reinterpret_cast<std::uintptr_t>(&seed) * 0x9E3779B97F4A7C15ull;
  std::uint64_t z = key + seed;  // splitmix64's finaliser
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::size_t>(z ^ (z >> 31));
}

std::optional<ProtoField> next_proto_field(ByteSpan message, std::size_t& pos) {
  std::size_t p = pos;
  const auto tag = read_varint(message, p);
  if (!tag) return std::nullopt;
  ProtoField f;
  f.number = *tag >> 3;
  f.wire_type = static_cast<std::uint8_t>(*tag & 7);
  const std::size_t left = message.size() - p;
  switch (f.wire_type) {
    case 0: {
      const auto v = read_varint(message, p);
      if (!v) return std::nullopt;
      f.varint = *v;
      break;
    }
    case 1:
    case 5: {
      const std::size_t n = f.wire_type == 1 ? 8 : 4;
      if (n > left) return std::nullopt;
      f.bytes = message.subspan(p, n);
      p += n;
      break;
    }
    case 2: {
      const auto len = read_varint(message, p);
      if (!len || *len > message.size() - p) return std::nullopt;
      f.bytes = message.subspan(p, static_cast<std::size_t>(*len));
      p += static_cast<std::size_t>(*len);
      break;
    }
    default:  // groups (3, 4) and the undefined wire types end the scan
      return std::nullopt;
  }
  pos = p;
  return f;
}

std::optional<std::uint64_t> proto_varint_field(ByteSpan message, std::uint64_t field) {
  std::size_t pos = 0;
  while (const auto f = next_proto_field(message, pos)) {
    if (f->number == field && f->wire_type == 0) return f->varint;
  }
  return std::nullopt;
}

std::optional<ByteSpan> proto_bytes_field(ByteSpan message, std::uint64_t field) {
  std::size_t pos = 0;
  while (const auto f = next_proto_field(message, pos)) {
    if (f->number == field && f->wire_type == 2) return f->bytes;
  }
  return std::nullopt;
}

std::vector<std::uint64_t> proto_references(ByteSpan message, std::uint64_t field) {
  std::vector<std::uint64_t> ids;
  std::size_t pos = 0;
  while (const auto f = next_proto_field(message, pos)) {
    if (f->number != field || f->wire_type != 2) continue;
    if (const auto id = proto_varint_field(f->bytes, 1)) ids.push_back(*id);
  }
  return ids;
}

namespace {

// An Unreadable failure naming the damage and the entry offset it was found at.
std::unexpected<ReadFailure> damaged(std::string_view what, std::size_t at) {
  return std::unexpected(
      ReadFailure(ReadError::Unreadable, std::string(what) + " at " + std::to_string(at)));
}

// Calls chunk(body, declared size, offset) for each chunk of an entry, in
// order, until it returns false; Unreadable when the framing or a block header
// is damaged.
template <typename OnChunk>
std::expected<void, ReadFailure> for_each_chunk(ByteSpan entry, OnChunk&& chunk) {
  std::size_t p = 0;
  while (p < entry.size()) {
    if (entry.size() - p < 4) return damaged("chunk header cut short", p);
    if (entry[p] != 0) return damaged("chunk of type " + std::to_string(entry[p]), p);
    const auto length = static_cast<std::size_t>(load_le(entry, p + 1, 3));
    if (length > entry.size() - p - 4) return damaged("chunk runs past the entry", p);
    const std::string_view body(reinterpret_cast<const char*>(entry.data() + p + 4), length);
    std::size_t size = 0;
    if (!snappy::GetUncompressedLength(body.data(), body.size(), &size))
      return damaged("Snappy block without a length", p);
    if (!chunk(body, size, p)) break;
    p += 4 + length;
  }
  return {};
}

// The concatenated, decompressed chunk bodies of one entry. The sizes the
// chunks declare are added up and checked against the budget before anything
// is allocated, and the stream is allocated once at its final size: a stream
// grown chunk by chunk could hold twice the budget at its last growth.
std::expected<std::string, ReadFailure> decompress_entry(ByteSpan entry, std::size_t& budget) {
  std::size_t total = 0;
  bool over = false;
  const auto sized = for_each_chunk(entry, [&](std::string_view, std::size_t size, std::size_t) {
    over = size > budget - total;
    if (!over) total += size;
    return !over;
  });
  if (!sized) return std::unexpected(sized.error());
  if (over) return std::unexpected(ReadFailure(ReadError::TooLarge, "object streams too large"));
  std::string stream(total, '\0');
  std::size_t at = 0;
  std::optional<std::size_t> bad_block;
  const auto done =
      for_each_chunk(entry, [&](std::string_view body, std::size_t size, std::size_t offset) {
        if (!snappy::RawUncompress(body.data(), body.size(), stream.data() + at)) {
          bad_block = offset;
          return false;
        }
        at += size;
        return true;
      });
  if (!done) return std::unexpected(done.error());
  if (bad_block) return damaged("Snappy block does not decompress", *bad_block);
  budget -= total;
  return stream;
}

}  // namespace

std::expected<void, ReadFailure> add_numbers_entry(ObjectTable& objects, ByteSpan entry,
                                                   std::size_t& stream_budget) {
  auto decompressed = decompress_entry(entry, stream_budget);
  if (!decompressed) return std::unexpected(decompressed.error());
  const ByteSpan stream(reinterpret_cast<const std::uint8_t*>(decompressed->data()),
                        decompressed->size());

  std::size_t o = 0;
  while (o < stream.size()) {
    const std::size_t archive = o;
    const auto header_length = read_varint(stream, o);
    if (!header_length) return damaged("archive header length damaged in the stream", archive);
    if (*header_length > stream.size() - o)
      return damaged("archive header runs past the stream", archive);
    const ByteSpan header = stream.subspan(o, static_cast<std::size_t>(*header_length));
    const auto id = proto_varint_field(header, 1);
    if (!id) return damaged("archive header without an identifier in the stream", archive);

    std::size_t c = o + header.size();
    bool first = true;
    std::size_t pos = 0;
    while (const auto f = next_proto_field(header, pos)) {
      if (f->number != 2 || f->wire_type != 2) continue;
      const std::uint64_t type = proto_varint_field(f->bytes, 1).value_or(0);
      const std::uint64_t length = proto_varint_field(f->bytes, 3).value_or(0);
      if (length > stream.size() - c)
        return damaged("archive message runs past the stream", archive);
      if (first) {
        const auto body = stream.subspan(c, static_cast<std::size_t>(length));
        objects.insert_or_assign(
            *id, NumbersObject{static_cast<std::uint32_t>(type), Bytes(body.begin(), body.end())});
        first = false;
      }
      c += static_cast<std::size_t>(length);
    }
    o = c;
  }
  return {};
}

}  // namespace kestrova
