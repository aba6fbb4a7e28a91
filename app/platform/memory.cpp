#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>  // also tells whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kestrova {

#if defined(__GLIBC__)
namespace {

// By default the library hands a heap's top back once 128 KB of it is free,
// and maps each block above a threshold of its own, which it moves to the
// size of the last such block freed: a block of one size made again and again
// (a report text at every refresh) was mapped, touched page by page and
// unmapped each time. Setting either value ends that adjusting. Freed memory
// kept costs nothing to take again; each first touch of a fresh page can be
// dear (on virtual machines above all). Blocks up to the library's ceiling on
// 64-bit systems come from the heap; up to `kept_top` bytes free at a heap's
// top stay with it.
void keep_heap_tops(int kept_top) {
  constexpr int kLargestFromHeap = 32 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
  mallopt(M_TRIM_THRESHOLD, kept_top);
}

}  // namespace
#endif

void keep_freed_memory() {
#if defined(__GLIBC__)
  keep_heap_tops(64 << 20);
#endif
}

void tune_heap() {
#if defined(__GLIBC__)
  // A check builds and frees tens of megabytes in small blocks; on some
  // machines the first touches of fresh pages were most of its time. So the
  // heap keeps everything it takes (as keep_freed_memory, without a limit),
  // its first step is a large range of address space, which the kernel is
  // asked to back with 2 MB pages where it does so only on request, and it
  // grows in large steps after that. Address space never touched costs no
  // memory; a check's peak memory grows by a few megabytes at most.
  constexpr int kFirstStep = 512 << 20;
  constexpr int kLaterStep = 64 << 20;
  constexpr int kLibraryStep = 128 << 10;  // glibc's own
  constexpr int kKeptTop = 1 << 30;        // more than the first step: never handed back
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  constexpr std::size_t kPage = 4096;                         // a small page
  constexpr auto kNoBreak = static_cast<std::uintptr_t>(-1);  // sbrk's failure
  keep_heap_tops(kKeptTop);
  mallopt(M_TOP_PAD, kFirstStep);
  // The kernel backs only whole aligned 2 MB ranges with a large page, and
  // only ranges it was asked to before their first touch: one touched page
  // gives the rest of its range small pages too, up to 512 first touches, the
  // ones a small check makes most. Taking the first step writes the library's
  // block headers at the start of the new space and just past the block asked
  // for, so the new space is made to start that far below a boundary: the
  // heap's end is moved there first, which the library takes as another's use
  // of the break. The block asked for is larger than any free one, so that the
  // step is taken for it. The skipped range is never touched.
  const std::size_t asked = mallinfo2().fordblks + kPage;
  const std::size_t below = asked + 2 * kPage;  // room for the headers and their alignment
  const auto at = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (at == kNoBreak) {
    mallopt(M_TOP_PAD, kLibraryStep);
    return;
  }
  const std::uintptr_t boundary = (at + below + kLargePage - 1) & ~(kLargePage - 1);
  if (boundary - below > at) sbrk(static_cast<std::intptr_t>(boundary - below - at));
  const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* volatile first = std::malloc(asked);  // takes the first step now
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Where the system refused the large step (a limit on address space or
  // data), later steps stay small too, so as not to run out sooner.
  mallopt(M_TOP_PAD, end > start ? kLaterStep : kLibraryStep);
  std::free(first);
  // Advice the kernel may not take: without it the heap works as before.
  // The headers lie below the boundary even where the move was refused.
  if (start == kNoBreak || end == kNoBreak || end <= boundary) return;
  madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE);
#endif
}

}  // namespace kestrova
