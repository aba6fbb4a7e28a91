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
constexpr int kLargestFromHeap = 32 << 20;  // glibc's ceiling on 64-bit systems
}  // namespace
#endif

void keep_freed_memory() {
#if defined(__GLIBC__)
  // By default the library hands a heap's top back once 128 KB of it is free,
  // and maps each block above a threshold of its own, which it moves to the
  // size of the last such block freed: a report text of one size was mapped,
  // touched page by page and unmapped at every refresh. Setting either value
  // ends that adjusting. Freed memory kept costs nothing to take again; each
  // first touch of a fresh page can be dear (on virtual machines above all).
  constexpr int kKeptTop = 64 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
  mallopt(M_TRIM_THRESHOLD, kKeptTop);
#endif
}

void tune_heap() {
#if defined(__GLIBC__)
  // A check builds and frees tens of megabytes in small blocks. On some
  // machines, virtual ones above all, each first touch of a fresh 4 KB page is
  // dear (there it was most of a check's time). With the library's defaults
  // the heap hands its top back to the system and takes it again many times
  // over, and each large block is a mapping of its own, made and unmade.
  // So the heap's first step is a large range of address space, which the
  // kernel is asked to back with 2 MB pages where it does so only on request;
  // the heap keeps what it has taken, grows in large steps after that, and
  // gives blocks up to the library's largest threshold from the heap. Address
  // space never touched costs no memory; a check's peak memory grows by a few
  // megabytes at most.
  constexpr int kFirstStep = 512 << 20;
  constexpr int kLaterStep = 64 << 20;
  constexpr int kLibraryStep = 128 << 10;  // glibc's own
  constexpr int kKeptTop = 1 << 30;        // more than the first step: never handed back
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
  mallopt(M_TRIM_THRESHOLD, kKeptTop);
  mallopt(M_TOP_PAD, kFirstStep);
  const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* volatile first = std::malloc(std::size_t{1} << 20);  // takes the first step now
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Where the system refused the large step (a limit on address space or
  // data), later steps stay small too, so as not to run out sooner.
  mallopt(M_TOP_PAD, end > start ? kLaterStep : kLibraryStep);
  std::free(first);
  // Advice the kernel may not take: without it the heap works as before.
  const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
  if (end > from) madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
#endif
}

}  // namespace kestrova
