// Measures the most heap memory a piece of code holds at once, through the
// malloc and free hooks of AddressSanitizer. In builds without it nothing is
// measured and the scope reports 0 (kAllocPeakMeasured tells which).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define QB_ALLOC_PEAK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_ALLOC_PEAK 1
#endif
#endif

#ifdef QB_ALLOC_PEAK
// The sanitizer runtime's allocator interface (GCC ships no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#endif

namespace alloc_peak_detail {
inline bool measuring = false;
inline int64_t current = 0;
inline int64_t peak = 0;

#ifdef QB_ALLOC_PEAK
inline void OnMalloc(const volatile void*, size_t size) {
  if (!measuring) return;
  current += int64_t(size);
  if (current > peak) peak = current;
}
inline void OnFree(const volatile void* block) {
  if (measuring && block) current -= int64_t(__sanitizer_get_allocated_size(block));
}
inline const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#endif
}  // namespace alloc_peak_detail

#ifdef QB_ALLOC_PEAK
inline constexpr bool kAllocPeakMeasured = true;
#else
inline constexpr bool kAllocPeakMeasured = false;
#endif

// While it lives, every allocation of the thread is counted (one scope at a
// time); Peak() is the most bytes held at once beyond what was held when it
// began.
class AllocPeakScope {
 public:
  AllocPeakScope() {
    alloc_peak_detail::current = 0;
    alloc_peak_detail::peak = 0;
    alloc_peak_detail::measuring = true;
  }
  ~AllocPeakScope() { alloc_peak_detail::measuring = false; }
  AllocPeakScope(const AllocPeakScope&) = delete;
  AllocPeakScope& operator=(const AllocPeakScope&) = delete;
  int64_t Peak() const { return alloc_peak_detail::peak; }
};
