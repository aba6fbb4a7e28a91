#pragma once
// What reading one untrusted file may spend, shared by every reader and every
// sheet of that read. A small file can describe an enormous workbook (a far
// corner cell, a repeat count, one long text shown by many cells, one part
// read again for many sheets); the per-sheet caps of the readers do not add up
// to a bound for the whole file, this does.
//
// - cells: every cell kept (blank padding before a cell included), every row
//   and every merged range counts one unit. At 32 bytes a cell the limit keeps
//   the cells of a read within 128 MiB, and a real 1,000,000-cell workbook
//   reads whole, four times over.
// - text: the bytes of every text a cell shows (a text shared by many cells
//   counts for each, as every later step reads it again), and every byte the
//   reader keeps outside the cells (shared-string tables, stored objects).
// - work: the bytes inflated, decoded or scanned while reading, so that
//   reading one part again and again stays bounded in time.
//
// Once any limit is passed the budget stays spent and the read fails; the
// reason is kept for developers. A budget belongs to one read on one thread.
#include <cstdint>
#include <string_view>

namespace kestrova {

class ReadBudget {
 public:
  struct Limits {
    std::uint64_t cells = 4'194'304;
    std::uint64_t text_bytes = std::uint64_t{128} << 20;
    std::uint64_t work_bytes = std::uint64_t{512} << 20;
  };
  enum class Spent : std::uint8_t { None, Cells, Text, Work };

  ReadBudget() : ReadBudget(Limits{}) {}
  explicit ReadBudget(Limits limits)
      : cells_(limits.cells), text_(limits.text_bytes), work_(limits.work_bytes) {}

  // Each takes n units; false (from then on) once the limit is passed.
  bool cells(std::uint64_t n) { return take(cells_, n, Spent::Cells); }
  bool text(std::uint64_t n) { return take(text_, n, Spent::Text); }
  bool work(std::uint64_t n) { return take(work_, n, Spent::Work); }

  // Gives back cells and text no longer kept (a sheet dropped after it failed);
  // work done stays spent, and a spent budget stays spent.
  void release(std::uint64_t cells, std::uint64_t text_bytes) {
    cells_ += cells;
    text_ += text_bytes;
  }

  // The cells and the text bytes that may still be kept.
  std::uint64_t cells_left() const { return spent_ == Spent::None ? cells_ : 0; }
  std::uint64_t text_left() const { return spent_ == Spent::None ? text_ : 0; }

  bool exhausted() const { return spent_ != Spent::None; }
  Spent spent() const { return spent_; }
  // Which limit was passed, for developers: "cell budget", "text budget",
  // "work budget"; empty while none is.
  std::string_view reason() const {
    switch (spent_) {
      case Spent::Cells:
        return "cell budget";
      case Spent::Text:
        return "text budget";
      case Spent::Work:
        return "work budget";
      case Spent::None:
        break;
    }
    return {};
  }

 private:
  bool take(std::uint64_t& left, std::uint64_t n, Spent which) {
    if (spent_ != Spent::None) return false;
    if (n > left) {
      spent_ = which;
      return false;
    }
    left -= n;
    return true;
  }

  std::uint64_t cells_;
  std::uint64_t text_;
  std::uint64_t work_;
  Spent spent_ = Spent::None;
};

}  // namespace kestrova
