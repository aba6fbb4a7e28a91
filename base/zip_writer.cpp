/*
 * Builds a ZIP archive inside a growable libzip memory buffer. The constructor opens an archive on
 * an empty buffer source. Each add hands libzip an entry whose bytes stay in data_, because libzip
 * reads them only when the archive closes. finish closes the archive and copies the buffer out.
 * The buffer carries an extra reference, so it outlives zip_close and release frees it separately
 * from the archive. After finish the archive handle is null, so a further add or finish throws.
 */
#include "base/zip_writer.h"

#include <zip.h>

#include <array>
#include <cstdio>
#include <utility>

#include "base/error.h"

namespace kestrova {

namespace {

constexpr zip_uint16_t kDosDate1980 = 0x0021;  // 1980-01-01
constexpr zip_uint16_t kDosMidnight = 0;

// An end-of-central-directory record with no entries and no comment.
constexpr std::array<std::uint8_t, 22> kEmptyArchive = {'P', 'K', 5, 6};

}  // namespace

ZipWriter::ZipWriter() {
  zip_error_t error;
  zip_error_init(&error);
  // A buffer source of length zero with no initial data, which grows as the archive writes into
  // it.
  buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer_ != nullptr) {
    zip_source_keep(buffer_);  // the archive's close must leave the bytes to us
    // ZIP_TRUNCATE has libzip treat the source as empty, whatever it holds.
    archive_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &error);
  }
  zip_error_fini(&error);
  // archive_ also stays null when the buffer could not be made, so this one check covers both
  // failures; release frees a buffer that was created.
  if (archive_ == nullptr) {
    release();
    throw InternalError("zip entry");
  }
}

ZipWriter::ZipWriter(ZipWriter&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      archive_(std::exchange(other.archive_, nullptr)),
      data_(std::move(other.data_)) {}

ZipWriter& ZipWriter::operator=(ZipWriter&& other) noexcept {
  if (this != &other) {
    // The current handles are freed before taking the other's, so nothing leaks; the self-check
    // keeps this from freeing its own handles.
    release();
    buffer_ = std::exchange(other.buffer_, nullptr);
    archive_ = std::exchange(other.archive_, nullptr);
    data_ = std::move(other.data_);
  }
  return *this;
}

ZipWriter::~ZipWriter() {
  release();
}

void ZipWriter::release() noexcept {
  // zip_discard drops the archive without writing it, and the kept buffer still needs its own
  // free.
  if (archive_ != nullptr) zip_discard(archive_);
  if (buffer_ != nullptr) zip_source_free(buffer_);
  archive_ = nullptr;
  buffer_ = nullptr;
}

void ZipWriter::add(std::string_view name, std::string bytes, ZipMethod method) {
  if (archive_ == nullptr) throw InternalError("zip entry");
  // A deque never moves existing elements on emplace_back, so the pointers already given to
  // earlier sources stay valid until close.
  const std::string& kept = data_.emplace_back(std::move(bytes));
  zip_source_t* source = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
  if (source == nullptr) throw InternalError("zip write");
  const std::string entry_name(name);
  const zip_int64_t index = zip_file_add(archive_, entry_name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // When zip_file_add fails, the archive has not taken the source, so it is freed here.
    zip_source_free(source);
    throw InternalError("zip entry");
  }
  const auto at = static_cast<zip_uint64_t>(index);
  const zip_int32_t compression = method == ZipMethod::Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
  // If either call fails, the entry stays added to the archive before the throw.
  if (zip_set_file_compression(archive_, at, compression, 0) < 0 ||
      zip_file_set_dostime(archive_, at, kDosMidnight, kDosDate1980, 0) < 0) {
    throw InternalError("zip entry");
  }
}

std::vector<std::uint8_t> ZipWriter::finish() {
  if (archive_ == nullptr) throw InternalError("zip finish");
  if (data_.empty()) {
    // libzip deletes an archive left without entries instead of writing one.
    release();
    return {kEmptyArchive.begin(), kEmptyArchive.end()};
  }
  // zip_close writes the central directory into buffer_ and frees the archive handle on success,
  // hence the null that follows.
  if (zip_close(archive_) < 0) throw InternalError("zip finish");
  archive_ = nullptr;
  data_.clear();
  std::vector<std::uint8_t> out;
  if (zip_source_open(buffer_) < 0) throw InternalError("zip finish");
  // The size comes from seeking to the end and telling; the source then seeks back to the start
  // for a single read of the whole buffer.
  bool ok = zip_source_seek(buffer_, 0, SEEK_END) == 0;
  const zip_int64_t size = ok ? zip_source_tell(buffer_) : -1;
  ok = ok && size >= 0 && zip_source_seek(buffer_, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(static_cast<std::size_t>(size));
    ok = zip_source_read(buffer_, out.data(), out.size()) == size;
  }
  // The source is closed whether or not the read succeeded.
  zip_source_close(buffer_);
  if (!ok) throw InternalError("zip finish");
  return out;
}

}  // namespace kestrova
