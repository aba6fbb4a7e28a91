// kestrova-headless: the page's commands as JSON lines on standard input and
// output, for tests (see headless_host.h).
#include "headless/headless_host.h"

int main() {
  // Every thread of the host has been joined when it returns.
  return kestrova::run_headless_host();
}
