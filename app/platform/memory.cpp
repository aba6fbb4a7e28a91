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

// Linux's request to make a range one large page at once (since 6.1); older
// kernels refuse it, and the C library's headers may not name it yet.
#if defined(MADV_COLLAPSE)
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;
#endif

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
  constexpr auto kNoBreak = static_cast<std::uintptr_t>(-1);  // sbrk's failure
  keep_heap_tops(kKeptTop);
  mallopt(M_TOP_PAD, kFirstStep);
  // The kernel backs only whole aligned 2 MB ranges with a large page, and the
  // heap's end lies anywhere: the part below the next boundary would be taken
  // page by page, up to 512 first touches, the ones a small check makes most.
  // So the heap's end is moved to that boundary first; the library takes the
  // move as another's use of the break and starts its new space above it. The
  // skipped range is never touched and costs no memory.
  const auto at = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t boundary = (at + kLargePage - 1) & ~(kLargePage - 1);
  if (at != kNoBreak && boundary > at) sbrk(static_cast<std::intptr_t>(boundary - at));
  const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* volatile first = std::malloc(std::size_t{1} << 20);  // takes the first step now
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Where the system refused the large step (a limit on address space or
  // data), later steps stay small too, so as not to run out sooner.
  mallopt(M_TOP_PAD, end > start ? kLaterStep : kLibraryStep);
  std::free(first);
  // Advice the kernel may not take: without it the heap works as before.
  const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
  if (start == kNoBreak || end == kNoBreak || end <= from) return;
  madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
  // Taking the step wrote the library's block headers into the first 2 MB
  // before the advice, so the kernel had already given that range small
  // pages, and would have gone on doing so; this range is asked to become one
  // large page now.
  if (end - from >= kLargePage) madvise(reinterpret_cast<void*>(from), kLargePage, kCollapse);
#endif
}

}  // namespace kestrova
