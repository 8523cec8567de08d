#pragma once
// ClosedFormMultipliers (mem_estimator.cpp) for a vector of bands, operation
// for operation, once for every width of the estimator's vector paths.
// Include only from a width's source, which defines QUELLAN_LANES_TARGET
// first as its target attribute (QUELLAN_AVX2_FMA, QUELLAN_AVX512): the
// template is then compiled for that width's instructions alone.
//
// `Ops` gives the vector type V of kLanes floats, and as static functions:
// Load and Store (aligned), Splat (a float in every lane), Mul, Add, Sub and
// Sqrt (one rounding each, as the scalar code), Cos (bit for bit the C
// library's cosf), Renormalised(λ, n) (zero where n is not finite, λ/n where
// n exceeds kRenormalisationLimit, else λ) and RenormalisedLanes(n) (the lanes
// where either holds, as bits).

#include "core/angles.h"
#include "spectral/mem_estimator.h"

#ifndef QUELLAN_LANES_TARGET
#error "define QUELLAN_LANES_TARGET as the vector width's target attribute"
#endif

namespace quellan {

/// The multipliers (after renormalisation) and energies of bands[0 .. count - 1]
/// (count 0..kLanes) into `lanes` (the width's struct of arrays), lanes past
/// them zero; returns how many of the bands were renormalised.
template <typename Ops, typename Lanes>
QUELLAN_LANES_TARGET inline int SetLaneMultipliers(const MemBand* bands, int count, Lanes& lanes) {
  using V = typename Ops::V;
  constexpr int kLanes = Ops::kLanes;
  alignas(64) float a1_lanes[kLanes] = {}, b1_lanes[kLanes] = {}, a2_lanes[kLanes] = {}, b2_lanes[kLanes] = {};
  for (int k = 0; k < count; ++k) {
    a1_lanes[k] = bands[k].a1;
    b1_lanes[k] = bands[k].b1;
    a2_lanes[k] = bands[k].a2;
    b2_lanes[k] = bands[k].b2;
    lanes.E[k] = bands[k].E;
  }
  for (int k = count; k < kLanes; ++k) lanes.E[k] = 0.0f;
  const V a1 = Ops::Load(a1_lanes);
  const V b1 = Ops::Load(b1_lanes);
  const V a2 = Ops::Load(a2_lanes);
  const V b2 = Ops::Load(b2_lanes);
  const V one = Ops::Splat(1.0f);
  const V two = Ops::Splat(2.0f);
  constexpr auto mul = &Ops::Mul;
  constexpr auto add = &Ops::Add;
  constexpr auto sub = &Ops::Sub;

  const V sum_of_squares = add(add(add(mul(a1, a1), mul(b1, b1)), mul(a2, a2)), mul(b2, b2));
  const V cosine = Ops::Cos(mul(Ops::Splat(kPi), sub(sum_of_squares, one)));
  const V g = sub(Ops::Splat(0.875f), mul(Ops::Splat(0.125f), cosine));
  const V a1g = mul(g, a1);
  const V b1g = mul(g, b1);
  const V a2g = mul(g, a2);
  const V b2g = mul(g, b2);
  const V D = add(add(add(add(one, mul(a1g, a1g)), mul(b1g, b1g)), mul(a2g, a2g)), mul(b2g, b2g));

  const V lambda1 = add(mul(mul(two, a1g), sub(a2g, D)), mul(mul(two, b1g), b2g));
  const V lambda2 = add(mul(mul(Ops::Splat(-2.0f), b1g), add(a2g, D)), mul(mul(two, a1g), b2g));
  const V lambda3 = sub(sub(mul(a1g, a1g), mul(b1g, b1g)), mul(mul(two, a2g), D));
  const V lambda4 = sub(mul(mul(two, a1g), b1g), mul(mul(two, b2g), D));

  const V n = Ops::Sqrt(
      add(add(add(mul(lambda1, lambda1), mul(lambda2, lambda2)), mul(lambda3, lambda3)), mul(lambda4, lambda4)));
  Ops::Store(lanes.lambda1, Ops::Renormalised(lambda1, n));
  Ops::Store(lanes.lambda2, Ops::Renormalised(lambda2, n));
  Ops::Store(lanes.lambda3, Ops::Renormalised(lambda3, n));
  Ops::Store(lanes.lambda4, Ops::Renormalised(lambda4, n));
  return __builtin_popcount(Ops::RenormalisedLanes(n) & ((1u << count) - 1u));
}

}  // namespace quellan
