#pragma once
// How this process's heap takes memory from the system.

namespace kestrova {

// Sets up the C library's heap for a one-shot tool that builds and frees many
// megabytes at a time on its main thread (the window's checks run on worker
// threads, which glibc gives heaps of their own, and it keeps its defaults).
// Call it first in main, before any thread starts; it does nothing where the
// C library is not glibc.
void tune_heap();

}  // namespace kestrova
