#pragma once
// How this process's heap takes memory from the system.

namespace kestrova {

// Sets up the C library's heap for a process that builds and frees many
// megabytes at a time. Call it first in main, before any thread starts; it
// does nothing where the C library is not glibc.
void tune_heap();

}  // namespace kestrova
