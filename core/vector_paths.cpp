/*
 * Answers which vector paths may run by joining fixed facts with two switches. The processor and
 * environment tests run once, on first use, and stay in function-local statics; the switches are
 * atomics loaded on every query, so they can change between runs.
 */
#include "core/vector_paths.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace quellan {
namespace {

// Relaxed order is enough for both flags: they publish no other data, so a thread may see a change
// late but never a torn value.
std::atomic<bool> allowed_by_caller{true};
std::atomic<bool> avx512_allowed_by_caller{true};

}  // namespace

bool VectorPathsAllowedByEnvironment() {
  static const bool allowed = [] {
    const char* value = std::getenv("QUELLAN_NO_SIMD");
    // The whole text is compared, so "00" or "false" also switches the paths off.
    return value == nullptr || value[0] == '\0' || std::strcmp(value, "0") == 0;
  }();
  return allowed;
}

bool CpuHasAvx2Fma() {
#if defined(__x86_64__) || defined(__i386__)
  // The builtin checks the operating system's support of the YMM state too.
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
#else
  return false;
#endif
}

bool VectorPathsEnabled() {
  static const bool possible = CpuHasAvx2Fma() && VectorPathsAllowedByEnvironment();
  return possible && allowed_by_caller.load(std::memory_order_relaxed);
}

void SetVectorPathsAllowed(bool allowed) { allowed_by_caller.store(allowed, std::memory_order_relaxed); }

bool CpuHasAvx512() {
#if defined(__x86_64__) || defined(__i386__)
  // As above, the builtin checks that the system saves the ZMM and mask registers.
  static const bool has = CpuHasAvx2Fma() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
  return has;
#else
  return false;
#endif
}

bool CpuHasAvx512Vbmi() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = CpuHasAvx512() && __builtin_cpu_supports("avx512vbmi");
  return has;
#else
  return false;
#endif
}

bool Avx512PathsEnabled() {
  // Asking VectorPathsEnabled makes SetVectorPathsAllowed(false) stop these paths too, whatever
  // their own flag holds.
  return CpuHasAvx512() && VectorPathsEnabled() && avx512_allowed_by_caller.load(std::memory_order_relaxed);
}

void SetAvx512PathsAllowed(bool allowed) { avx512_allowed_by_caller.store(allowed, std::memory_order_relaxed); }

}  // namespace quellan
