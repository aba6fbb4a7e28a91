#include "base/zip.h"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

#include "base/ascii.h"
#include "base/little_endian.h"
#include "base/utf8.h"

namespace kestrova {

namespace {

// Code page 437, bytes 0x80 to 0xFF; the lower half is ASCII.
constexpr std::u32string_view kCp437High =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kCp437High.size() == 128);

// Deflate cannot expand data by more than about 1032 to 1; a directory that
// claims more is damaged, and believing it would allocate for nothing.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// The smallest archive: an end-of-central-directory record alone.
constexpr std::size_t kMinArchive = 22;

// The fixed part of a central-directory record, the least one entry takes.
constexpr std::size_t kMinDirectoryRecord = 46;

constexpr std::size_t kChunk = std::size_t{1} << 20;

std::uint64_t le(std::span<const std::uint8_t> b, std::size_t at, int width) {
  return load_le(b, at, width);
}

bool has_signature(std::span<const std::uint8_t> b, std::uint64_t at, std::uint8_t third,
                   std::uint8_t fourth) {
  return at <= b.size() && b.size() - at >= 4 && b[at] == 'P' && b[at + 1] == 'K' &&
         b[at + 2] == third && b[at + 3] == fourth;
}

// Where the central directory starts and how many entries it says it holds,
// from the end record: the last "PK\5\6" whose comment fits in the bytes, and
// the ZIP64 record it points at when there is one.
struct EndRecord {
  std::uint64_t directory = 0;
  std::uint64_t entries = 0;
};

std::optional<EndRecord> end_record(std::span<const std::uint8_t> b) {
  std::optional<std::size_t> eocd;
  const std::size_t lowest = b.size() > kMinArchive + 0xFFFF ? b.size() - kMinArchive - 0xFFFF : 0;
  for (std::size_t at = b.size() - kMinArchive + 1; at-- > lowest;) {
    if (has_signature(b, at, 5, 6) && at + kMinArchive + le(b, at + 20, 2) <= b.size()) {
      eocd = at;
      break;
    }
  }
  if (!eocd) return std::nullopt;
  EndRecord end{le(b, *eocd + 16, 4), le(b, *eocd + 10, 2)};
  if (*eocd >= 20 && has_signature(b, *eocd - 20, 6, 7)) {
    const std::uint64_t record = le(b, *eocd - 20 + 8, 8);
    if (!has_signature(b, record, 6, 6) || b.size() - record < 56) return std::nullopt;
    end.entries = le(b, static_cast<std::size_t>(record) + 32, 8);
    end.directory = le(b, static_cast<std::size_t>(record) + 48, 8);
  }
  return end;
}

// The local header offset of every central-directory entry, in directory
// order. libzip reads the directory but keeps these offsets to itself, and it
// does not check a local header's signature before reading an entry's data.
std::optional<std::vector<std::uint64_t>> local_header_offsets(std::span<const std::uint8_t> b,
                                                               std::size_t count) {
  const auto end = end_record(b);
  if (!end) return std::nullopt;
  const std::uint64_t cd = end->directory;
  std::vector<std::uint64_t> offsets;
  offsets.reserve(count);
  std::uint64_t p = cd;
  for (std::size_t k = 0; k < count; ++k) {
    if (!has_signature(b, p, 1, 2) || b.size() - p < 46) return std::nullopt;
    const auto at = static_cast<std::size_t>(p);
    const std::size_t name_len = le(b, at + 28, 2), extra_len = le(b, at + 30, 2),
                      comment_len = le(b, at + 32, 2);
    if (b.size() - at - 46 < name_len + extra_len + comment_len) return std::nullopt;
    std::uint64_t offset = le(b, at + 42, 4);
    if (offset == 0xFFFFFFFF) {
      // The ZIP64 extra field holds the 64-bit values that overflowed, in order.
      std::size_t skip =
          (le(b, at + 24, 4) == 0xFFFFFFFF ? 8 : 0) + (le(b, at + 20, 4) == 0xFFFFFFFF ? 8 : 0);
      std::size_t e = at + 46 + name_len;
      const std::size_t end = e + extra_len;
      bool found = false;
      while (e + 4 <= end) {
        const std::size_t id = le(b, e, 2), len = le(b, e + 2, 2);
        if (e + 4 + len > end) break;
        if (id == 1 && len >= skip + 8) {
          offset = le(b, e + 4 + skip, 8);
          found = true;
          break;
        }
        e += 4 + len;
      }
      if (!found) return std::nullopt;
    }
    offsets.push_back(offset);
    p += 46 + name_len + extra_len + comment_len;
  }
  return offsets;
}

ZipFailure refused(ZipError error, std::string detail) {
  return ZipFailure(error, std::move(detail));
}

// What a streamed entry's failure means, in the words read_index uses for the
// same checks on a whole entry.
std::string_view stream_failure_text(ZipError why) {
  switch (why) {
    case ZipError::BadSize:
      return "inflates to another size";
    case ZipError::CrcMismatch:
      return "CRC-32 mismatch";
    default:
      return "bad deflate data";
  }
}

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

}  // namespace

std::string_view zip_error_name(ZipError error) {
  switch (error) {
    case ZipError::NotAnArchive:
      return "NotAnArchive";
    case ZipError::BadDirectory:
      return "BadDirectory";
    case ZipError::NoSuchEntry:
      return "NoSuchEntry";
    case ZipError::Encrypted:
      return "Encrypted";
    case ZipError::UnsupportedMethod:
      return "UnsupportedMethod";
    case ZipError::BadLocalHeader:
      return "BadLocalHeader";
    case ZipError::BadSize:
      return "BadSize";
    case ZipError::DamagedData:
      return "DamagedData";
    case ZipError::CrcMismatch:
      return "CrcMismatch";
    case ZipError::OutOfMemory:
      return "OutOfMemory";
    case ZipError::TooManyEntries:
      return "TooManyEntries";
  }
  return "?";
}

std::string zip_name_text(std::string_view stored) {
  if (is_valid_utf8(stored)) return std::string(stored);
  std::string out;
  out.reserve(stored.size() * 2);
  for (char ch : stored) {
    const auto b = static_cast<unsigned char>(ch);
    append_utf8(out, b < 0x80 ? char32_t{b} : kCp437High[b - 0x80]);
  }
  return out;
}

// Where an entry's data lies and what the directory says of it.
struct ZipArchive::EntryData {
  std::span<const std::uint8_t> packed;
  bool deflated = false;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

struct ZipArchive::State {
  zip_t* archive = nullptr;
  std::span<const std::uint8_t> bytes;
  std::vector<std::uint64_t> local_offsets;  // per entry
  // What entry_data found for each entry, so that an entry read again (a part
  // shared by many sheets) is checked once.
  std::vector<std::optional<ZipResult<EntryData>>> checked;
  libdeflate_decompressor* inflater = nullptr;

  ~State() {
    if (archive) zip_discard(archive);
    if (inflater) libdeflate_free_decompressor(inflater);
  }
};

ZipArchive::ZipArchive(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

ZipResult<ZipArchive> ZipArchive::open(std::span<const std::uint8_t> bytes) {
  // libzip takes an empty buffer for a new, empty archive; we only read.
  if (bytes.size() < kMinArchive)
    return std::unexpected(refused(ZipError::NotAnArchive, "shorter than an end record"));
  // Counted before libzip reads the directory, which costs time for every
  // entry it lists. A count the bytes cannot hold is damage, not size.
  if (const auto end = end_record(bytes)) {
    if (end->entries > bytes.size() / kMinDirectoryRecord)
      return std::unexpected(
          refused(ZipError::BadDirectory, "more entries listed than the bytes can hold"));
    if (end->entries > kZipMaxEntries)
      return std::unexpected(
          refused(ZipError::TooManyEntries, std::to_string(end->entries) + " entries listed"));
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return std::unexpected(refused(ZipError::OutOfMemory, "no buffer source"));
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    // libzip says "Not a zip archive" when it finds no end record; any other
    // refusal is about the directory it found.
    const ZipError why = zip_error_code_zip(&error) == ZIP_ER_NOZIP ? ZipError::NotAnArchive
                                                                    : ZipError::BadDirectory;
    std::string detail = zip_error_strerror(&error);
    zip_error_fini(&error);
    zip_source_free(source);
    return std::unexpected(refused(why, std::move(detail)));
  }
  zip_error_fini(&error);
  auto state = std::make_unique<State>();
  state->archive = archive;  // owns the source from here
  state->bytes = bytes;

  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return std::unexpected(refused(ZipError::BadDirectory, "no entry count"));
  auto offsets = local_header_offsets(bytes, static_cast<std::size_t>(count));
  if (!offsets)
    return std::unexpected(refused(ZipError::BadDirectory, "a directory record cannot be read"));
  state->local_offsets = std::move(*offsets);
  ZipArchive result(std::move(state));
  result.names_.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!raw)
      return std::unexpected(
          refused(ZipError::BadDirectory, "entry " + std::to_string(i) + " has no name"));
    result.names_.push_back(zip_name_text(raw));
  }
  result.first_.reserve(result.names_.size());
  result.folded_.reserve(result.names_.size());
  for (std::size_t i = 0; i < result.names_.size(); ++i) {
    result.first_.emplace(std::string_view(result.names_[i]), i);  // keeps the first
    result.folded_.emplace(ascii_lower(result.names_[i]), i);
  }
  return result;
}

std::optional<std::size_t> ZipArchive::find_ignoring_case(std::string_view name) const {
  if (const auto exact = find(name)) return exact;
  const auto it = folded_.find(ascii_lower(name));
  if (it == folded_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::size_t> ZipArchive::find(std::string_view name) const {
  const auto it = first_.find(name);
  if (it == first_.end()) return std::nullopt;
  return it->second;
}

ZipResult<std::vector<std::uint8_t>> ZipArchive::read(std::string_view name,
                                                      std::uint64_t cap) const {
  const auto index = find(name);
  if (!index) return std::unexpected(refused(ZipError::NoSuchEntry, "no such entry"));
  return read_index(*index, cap);
}

struct ZipEntryReader::Inflater {
  z_stream stream{};
  bool ok = false;
  Inflater() { ok = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }  // a raw deflate stream
  ~Inflater() {
    if (ok) inflateEnd(&stream);
  }
};

ZipResult<ZipArchive::EntryData> ZipArchive::entry_data(std::size_t index) const {
  if (index >= names_.size())
    return std::unexpected(refused(ZipError::NoSuchEntry, "no entry " + std::to_string(index)));
  if (state_->checked.size() != names_.size()) state_->checked.resize(names_.size());
  auto& known = state_->checked[index];
  if (!known) known = check_entry(index);
  return *known;
}

ZipResult<ZipArchive::EntryData> ZipArchive::check_entry(std::size_t index) const {
  const auto fail = [&](ZipError why, std::string_view what) {
    return std::unexpected(refused(why, std::string(what)));
  };
  zip_t* za = state_->archive;
  const auto idx = static_cast<zip_uint64_t>(index);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, idx, 0, &st) != 0)
    return fail(ZipError::BadDirectory, "no directory record");
  constexpr auto kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                           ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_CRC;
  if ((st.valid & kNeeded) != kNeeded)
    return fail(ZipError::BadDirectory, "an incomplete directory record");
  if (st.encryption_method != ZIP_EM_NONE) return fail(ZipError::Encrypted, "encrypted");
  if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
    return fail(ZipError::UnsupportedMethod,
                "compression method " + std::to_string(st.comp_method));
  const std::span<const std::uint8_t> b = state_->bytes;
  const std::uint64_t local = state_->local_offsets[index];
  if (!has_signature(b, local, 3, 4) || b.size() - local < 30)
    return fail(ZipError::BadLocalHeader, "no local header signature");
  if (st.comp_size > b.size())
    return fail(ZipError::BadSize, "compressed size larger than the archive");
  if (st.comp_method == ZIP_CM_STORE && st.comp_size != st.size)
    return fail(ZipError::BadSize, "stored with two different sizes");
  if (st.comp_method == ZIP_CM_DEFLATE && st.size / kMaxDeflateRatio > st.comp_size + 1)
    return fail(ZipError::BadSize, "size beyond any deflate ratio");
  // libzip checks the local header against the directory when it opens the
  // entry; the data itself is then taken straight from the archive's bytes.
  ZipFile file(zip_fopen_index(za, idx, ZIP_FL_COMPRESSED));
  if (!file) return fail(ZipError::BadLocalHeader, zip_strerror(za));
  const auto at = static_cast<std::size_t>(local);
  const std::uint64_t data = local + 30 + le(b, at + 26, 2) + le(b, at + 28, 2);
  if (data > b.size() || b.size() - data < st.comp_size)
    return fail(ZipError::BadSize, "data past the end of the archive");
  EntryData out;
  out.packed = b.subspan(static_cast<std::size_t>(data), static_cast<std::size_t>(st.comp_size));
  out.deflated = st.comp_method == ZIP_CM_DEFLATE;
  out.size = st.size;
  out.crc = st.crc;
  return out;
}

std::uint64_t ZipArchive::entry_size(std::size_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (index >= names_.size() ||
      zip_stat_index(state_->archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE))
    return 0;
  return st.size;
}

ZipResult<std::vector<std::uint8_t>> ZipArchive::read_index(std::size_t index,
                                                            std::uint64_t cap) const {
  auto entry = entry_data(index);
  if (!entry) return std::unexpected(std::move(entry.error()));
  if (entry->size > cap) {
    // Only the first `cap` bytes are wanted: stream them, growing the buffer as
    // data actually arrives, and stop there (the CRC-32 is never reached).
    auto stream = open_entry(index, cap);
    if (!stream) return std::unexpected(std::move(stream.error()));
    std::vector<std::uint8_t> out;
    while (out.size() < cap) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, cap - out.size()));
      const std::size_t have = out.size();
      out.resize(have + want);
      const auto got = stream->read(reinterpret_cast<char*>(out.data() + have), want);
      if (!got) {
        const ZipError why = stream->failure().value_or(ZipError::DamagedData);
        return std::unexpected(refused(why, std::string(stream_failure_text(why))));
      }
      out.resize(have + *got);
      if (*got == 0) break;
    }
    return out;
  }

  // The whole entry: inflate its compressed bytes in one call.
  std::vector<std::uint8_t> out;
  if (!entry->deflated) {
    out.assign(entry->packed.begin(), entry->packed.end());
  } else if (entry->size > 0 || !entry->packed.empty()) {
    out.resize(static_cast<std::size_t>(entry->size));
    if (!state_->inflater) state_->inflater = libdeflate_alloc_decompressor();
    if (!state_->inflater) return std::unexpected(refused(ZipError::OutOfMemory, "no inflater"));
    std::size_t produced = 0;
    const auto rc =
        libdeflate_deflate_decompress(state_->inflater, entry->packed.data(), entry->packed.size(),
                                      out.data(), out.size(), &produced);
    if (rc == LIBDEFLATE_SHORT_OUTPUT || rc == LIBDEFLATE_INSUFFICIENT_SPACE ||
        (rc == LIBDEFLATE_SUCCESS && produced != out.size()))
      return std::unexpected(refused(ZipError::BadSize, "inflates to another size"));
    if (rc != LIBDEFLATE_SUCCESS)
      return std::unexpected(refused(ZipError::DamagedData, "bad deflate data"));
  }
  if (libdeflate_crc32(0, out.data(), out.size()) != entry->crc)
    return std::unexpected(refused(ZipError::CrcMismatch, "CRC-32 mismatch"));
  return out;
}

ZipResult<ZipEntryReader> ZipArchive::open_entry(std::size_t index, std::uint64_t cap) const {
  auto entry = entry_data(index);
  if (!entry) return std::unexpected(std::move(entry.error()));
  ZipEntryReader reader;
  reader.packed_ = entry->packed;
  reader.deflated_ = entry->deflated;
  reader.size_ = entry->size;
  reader.crc_ = entry->crc;
  reader.cap_ = cap;
  if (reader.deflated_) {
    reader.inflater_ = std::make_unique<ZipEntryReader::Inflater>();
    if (!reader.inflater_->ok)
      return std::unexpected(refused(ZipError::OutOfMemory, "no inflater"));
  }
  return reader;
}

ZipEntryReader::ZipEntryReader(ZipEntryReader&&) noexcept = default;
ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&&) noexcept = default;
ZipEntryReader::~ZipEntryReader() = default;

std::string ZipEntryReader::failure_text() const {
  return failure_ ? std::string(stream_failure_text(*failure_)) : std::string();
}

std::optional<std::size_t> ZipEntryReader::read(char* out, std::size_t size) {
  if (failure_) return std::nullopt;
  if (done_) return 0;
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>({size, cap_ - produced_, UINT_MAX}));
  if (want == 0) {
    // The cap is reached (or nothing was asked): a capped stream ends here.
    if (produced_ >= cap_) done_ = true;
    return 0;
  }
  std::size_t got = 0;
  bool at_end = false;
  if (!deflated_) {
    got = static_cast<std::size_t>(std::min<std::uint64_t>(want, packed_.size() - packed_pos_));
    std::copy_n(packed_.data() + packed_pos_, got, out);
    packed_pos_ += got;
    at_end = packed_pos_ == packed_.size();
  } else {
    z_stream& z = inflater_->stream;
    z.next_in = const_cast<Bytef*>(packed_.data() + packed_pos_);
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(packed_.size() - packed_pos_, UINT_MAX));
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(want);
    const int rc = inflate(&z, Z_NO_FLUSH);
    packed_pos_ = static_cast<std::size_t>(z.next_in - packed_.data());
    got = want - z.avail_out;
    if (rc == Z_STREAM_END) {
      at_end = true;
    } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && got > 0)) {
      // Damaged data, or the compressed bytes ran out before the stream's end.
      return fail(rc == Z_BUF_ERROR ? ZipError::BadSize : ZipError::DamagedData);
    }
  }
  produced_ += got;
  running_crc_ = libdeflate_crc32(running_crc_, out, got);
  if (produced_ > size_ && produced_ <= cap_) return fail(ZipError::BadSize);  // more than said
  if (at_end) {
    if (produced_ != size_) return fail(ZipError::BadSize);
    if (running_crc_ != crc_) return fail(ZipError::CrcMismatch);
    done_ = true;
  } else if (got == 0 && !deflated_) {
    return fail(ZipError::BadSize);
  }
  return got;
}

ZipResult<BudgetedEntry> open_part(const ZipArchive& zip, std::string_view name,
                                   ReadBudget& budget) {
  const auto index = zip.find_ignoring_case(name);
  if (!index) return std::unexpected(ZipFailure(ZipError::NoSuchEntry, "no such entry"));
  auto entry = zip.open_entry(*index, kZipEntryCap);
  if (!entry) return std::unexpected(std::move(entry.error()));
  return BudgetedEntry(std::move(*entry), budget);
}

}  // namespace kestrova
