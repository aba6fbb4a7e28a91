#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestrova {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Blocks of every size class the heap has, from a few bytes to past the first
// step, each filled with its own byte, freed in an interleaved order and made
// again; any block that another overlaps, or a heap the set-up broke, shows
// as a changed byte or an abort in the C library's own checks.
bool heap_keeps_blocks_apart() {
  std::vector<unsigned char*> blocks;
  std::vector<std::size_t> sizes;
  for (std::size_t size = 8; size <= (std::size_t{8} << 20); size = size * 3 + 5) {
    for (int copy = 0; copy < 3; ++copy) {
      auto* block = static_cast<unsigned char*>(std::malloc(size));
      if (block == nullptr) return false;
      std::memset(block, static_cast<int>(blocks.size() & 0xFF), size);
      blocks.push_back(block);
      sizes.push_back(size);
    }
  }
  const auto holds_its_byte = [&](std::size_t i) {
    for (std::size_t k = 0; k < sizes[i]; k += 4093) {
      if (blocks[i][k] != static_cast<unsigned char>(i & 0xFF)) return false;
    }
    return blocks[i][sizes[i] - 1] == static_cast<unsigned char>(i & 0xFF);
  };
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    if (!holds_its_byte(i)) return false;
    std::free(blocks[i]);
    blocks[i] = static_cast<unsigned char*>(std::malloc(sizes[i]));
    if (blocks[i] == nullptr) return false;
    std::memset(blocks[i], static_cast<int>(i & 0xFF), sizes[i]);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!holds_its_byte(i)) return false;
    std::free(blocks[i]);
  }
  return true;
}

// Run in a child: tune_heap changes the whole process.
[[noreturn]] void tune_then_use_heap(rlim_t data_limit) {
  if (data_limit != RLIM_INFINITY) {
    const rlimit limit{data_limit, data_limit};
    if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(3);
  }
  tune_heap();
  _exit(heap_keeps_blocks_apart() ? 0 : 1);
}

TEST(TuneHeap, TheHeapStillKeepsBlocksApart) {
  struct Case {
    const char* name;
    rlim_t data_limit;  // RLIM_INFINITY: none
  };
  const Case cases[] = {
      {"no limit", RLIM_INFINITY},
      // The large first step is refused; the heap grows in the library's steps.
      {"data limited to 96 MB", rlim_t{96} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A sanitizer's own allocator maps its memory under the same limit.
    if (kSanitized && c.data_limit != RLIM_INFINITY) continue;
    EXPECT_EXIT(tune_then_use_heap(c.data_limit), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace kestrova
