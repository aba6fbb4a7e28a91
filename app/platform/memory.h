#pragma once
// How this process's heap takes memory from the system.

namespace kestrova {

// Sets up the C library's heap for a one-shot tool that builds and frees many
// megabytes at a time on its main thread. Call it first in main, before any
// thread starts; it does nothing where the C library is not glibc.
void tune_heap();

// Sets up the C library's heaps for the desktop program, which checks again
// at each change, on worker threads that glibc gives heaps of their own: each
// heap keeps up to 64 MB of freed memory for the next check instead of handing
// it back, and blocks up to 32 MB come from the heaps. Call it first in main,
// before any thread starts; it does nothing where the C library is not glibc.
void keep_freed_memory();

}  // namespace kestrova
