// The plug-in's entry as the host sees it. The filters are not wired in yet:
// every action is answered "unknown".
#include <cstdint>

#include "build_config.h"

extern "C" QB_EXPORT int32_t c4d_main(int32_t action, void* p1, void* p2, void* p3) {
  (void)action;
  (void)p1;
  (void)p2;
  (void)p3;
  return -1;
}
