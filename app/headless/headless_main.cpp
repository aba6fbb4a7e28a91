// kestrova-headless: the page's commands as JSON lines on standard input and
// output, for tests (see headless_host.h).
#include <cstdio>
#include <cstdlib>

#include "headless/headless_host.h"

int main() {
  const int code = kestrova::run_headless_host();
  std::fflush(nullptr);
  // A dropped file's thread may still be unwinding; end without running static
  // destructors under it.
  std::_Exit(code);
}
