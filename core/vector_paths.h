#pragma once
// Whether the AVX2 and FMA code paths (and the wider AVX-512 ones) may run:
// the CPU has them, and they have not been switched off. Every vector path
// gives the same bits as the scalar code it replaces; the switch exists so
// that tests and suspicious users can run the scalar code on the same machine.

// g++ 12's AVX-512 intrinsics start some results from a self-initialised
// "undefined" register, which -Wuninitialized reports once they are inlined
// (GCC bug 105593): the sources that use them switch the two warnings off between
// `#pragma GCC diagnostic push` and `pop` with this. clang has neither the fault
// nor the second warning's name.
#if defined(__clang__)
#define QUELLAN_AVX512_INTRINSICS_WARNINGS_OFF
#else
#define QUELLAN_AVX512_INTRINSICS_WARNINGS_OFF          \
  _Pragma("GCC diagnostic ignored \"-Wuninitialized\"") \
  _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#endif

namespace quellan {

/// True when the CPU has AVX2 and FMA (and the system saves their registers).
[[nodiscard]] bool CpuHasAvx2Fma();

/// False when QUELLAN_NO_SIMD held a value other than "0" or "" when the program
/// first asked: every vector path, whatever it needs of the CPU, is then off.
[[nodiscard]] bool VectorPathsAllowedByEnvironment();

/// True when the AVX2 and FMA paths are to be used: the CPU has them, QUELLAN_NO_SIMD
/// was not set to a value other than "0" or "" when the program first asked, and
/// SetVectorPathsAllowed(false) is not in force.
[[nodiscard]] bool VectorPathsEnabled();

/// false switches the vector paths off for the whole process; true allows them
/// again where the CPU and QUELLAN_NO_SIMD allow. Meant for tests and benchmarks:
/// flip it between runs, not while other threads are estimating.
void SetVectorPathsAllowed(bool allowed);

/// True when the CPU has AVX-512 F, DQ, VL and BW (and the system saves their registers).
[[nodiscard]] bool CpuHasAvx512();

/// True when the CPU has AVX-512 as above and VBMI's byte permute.
[[nodiscard]] bool CpuHasAvx512Vbmi();

/// True when the AVX-512 paths are to be used: VectorPathsEnabled(), the CPU has
/// them, and SetAvx512PathsAllowed(false) is not in force. Where they are not, the
/// AVX2 paths stand in for them.
[[nodiscard]] bool Avx512PathsEnabled();

/// false leaves the AVX2 paths alone to run where AVX-512 would; true allows it
/// again. Meant for tests and benchmarks, as SetVectorPathsAllowed.
void SetAvx512PathsAllowed(bool allowed);

}  // namespace quellan
