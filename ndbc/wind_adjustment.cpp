#include "ndbc/wind_adjustment.h"
#include "core/missing.h"

#include <cmath>

namespace quellan {
namespace {

constexpr float kKappa = 0.4f;              // von Kármán constant
constexpr float kKappaGravity = 3.924f;     // κ times g = 9.81 m/s^2
constexpr float kLapseRate = 0.009770917f;  // dry-adiabatic, K/m
constexpr float kExchange = 0.0012f;        // bulk exchange coefficient of heat and moisture
constexpr float kKelvin = 273.15f;
constexpr float kTolerance = 0.01f;         // relative change that ends an iteration
constexpr float kStartPrevious = 1000.0f;   // previous value at the start of each inner iteration
constexpr int kOuterPasses = 10;
constexpr int kInnerUpdates = 10;
constexpr float kHalfPi = 1.5707965f;

bool Settled(float previous, float value) { return std::fabs(previous - value) / previous <= kTolerance; }

// Stability functions of the surface layer for one height over L: the linear
// stable form, and the Businger-Dyer integrals with x = (1 - 16 z/L)^(1/4)
// when unstable.
float PsiMomentum(float height, float L, bool stable) {
  if (stable) return -5.0f * height / L;
  const float x = std::pow(1.0f - 16.0f * height / L, 0.25f);
  return 2.0f * std::log((1.0f + x) / 2.0f) + std::log((1.0f + x * x) / 2.0f) - 2.0f * std::atan(x) + kHalfPi;
}

float PsiHeat(float height, float L, bool stable) {
  if (stable) return -5.0f * height / L;
  const float x = std::pow(1.0f - 16.0f * height / L, 0.25f);
  return std::log((1.0f + x * x) / 2.0f);
}

// The scalar (temperature or humidity) at zr from its log profile through the
// roughness length of that scalar. Since ln(zr/z0x) = ψ(zr) + κ(at_zr - surface)/star,
// the profile tends to at_zr + (star/κ)·ψ(zr) as star goes to 0: that limit is
// taken when star is exactly 0, where the roughness length itself would be 0/0.
float ScalarAtReference(float zr, float surface, float at_zr, float star, float psi_r) {
  if (star != 0.0f) {
    const float z0x = zr / std::exp(psi_r + kKappa * (at_zr - surface) / star);
    const float value = surface + (star / kKappa) * std::log(zr / z0x);
    if (std::isfinite(value)) return value;
  }
  return at_zr + (star / kKappa) * psi_r;
}

// A scalar's value at zr and its scale, iterated as the wind is: the scale
// from the air-sea difference, the value at zr from the scale, until the value
// settles (at most ten updates). Temperature and humidity take the same steps;
// `air` starts the scale, `air_at_zr` (the potential temperature for
// temperature) anchors the profile, `profile` is ln(zx/zr) + ψ(zr) - ψ(zx).
struct ScalarProfile {
  float at_zr = 0.0f;  // the scalar at zr
  float star = 0.0f;   // its scale, θ* or q*
};

ScalarProfile IterateScalar(float air, float air_at_zr, float surface, float U10, float u_star, float profile) {
  ScalarProfile out;
  out.star = kExchange * (air - surface) * U10 / u_star;
  out.at_zr = air_at_zr - (out.star / kKappa) * profile;
  float previous = kStartPrevious;
  for (int i = 0; i < kInnerUpdates && !Settled(previous, out.at_zr); ++i) {
    previous = out.at_zr;
    out.star = kExchange * (out.at_zr - surface) * U10 / u_star;
    out.at_zr = air_at_zr - (out.star / kKappa) * profile;
  }
  return out;
}

}  // namespace

float PowerLawProfile(float U, float z) {
  const float e = z <= 10.0f ? 0.002f * (U + 45.0f) : 0.0015f * (U + 55.0f);
  return U * std::pow(10.0f / z, e);
}

float RelativeHumidity(float Ta, float Td) {
  const float dew_point = Td <= 900.0f ? Td : Ta - 5.0f;
  return 0.5f * (1.0f + std::tanh(0.02f * (Ta + 40.0f))) / std::exp(0.06f * (Ta - dew_point));
}

StabilityResult StabilityProfile(const StabilityInputs& in) {
  const float U = in.U;
  const float z = in.z;
  const float zT = in.zT;
  const float zq = in.zq;
  const float zr = in.zr;
  const float Ta = in.Ta;
  const float Ts = in.Ts;
  const float P = in.pressure >= 800.0f && in.pressure <= 1500.0f ? in.pressure : 1014.0f;

  // Absolute humidity of the air and saturation humidity at the sea surface, g/m^3.
  const float qa = 216.7f * in.RH * std::exp(19.864f * Ta / (Ta + kKelvin) + 1.81f) / (Ta + kKelvin);
  const float es = 6.1078f * std::exp(17.27f * Ts / (Ts + 237.3f));
  const float qs = 100.0f * P * (622.0f * es / (P - 0.378f * es)) / ((Ts + kKelvin) * 287.0f);
  // Potential temperature of the air brought to zr.
  const float theta_a = Ta - (zr - zT) * kLapseRate;

  const float ell = std::log(z / zr);
  const float ell_T = std::log(zT / zr);
  const float ell_q = std::log(zq / zr);
  float psi_m_r = 0.0f;
  float psi_m_z = 0.0f;
  float psi_h_r = 0.0f;
  float psi_h_T = 0.0f;
  float psi_h_q = 0.0f;
  float L = 1.0f;
  float L_previous = 2.0f;

  StabilityResult result;
  result.U10 = U;
  for (int pass = 0; pass < kOuterPasses; ++pass) {
    if (!(std::fabs(L - L_previous) / L_previous > kTolerance)) continue;

    // Wind at zr, from a first guess with u* = 0.03·U.
    float u_star = 0.03f * U;
    float Ur = U - (u_star / kKappa) * ell;
    float previous = kStartPrevious;
    for (int i = 0; i < kInnerUpdates && !Settled(previous, Ur); ++i) {
      previous = Ur;
      // Drag coefficient of the sea surface, constant below 5 m/s.
      const float Cd = Ur < 5.0f ? 0.001f : 7.5e-5f * Ur + 0.000879f;
      u_star = std::sqrt(Cd) * Ur;
      Ur = U - (u_star / kKappa) * (ell + psi_m_r - psi_m_z);
    }
    const float z0 = zr / std::exp(psi_m_r + kKappa * Ur / u_star);
    const float U10 = (u_star / kKappa) * std::log(zr / z0);

    // Temperature and humidity at zr.
    const ScalarProfile temperature =
        IterateScalar(Ta, theta_a, Ts, U10, u_star, ell_T + psi_h_r - psi_h_T);
    const float theta_star = temperature.star;
    const float T10 = ScalarAtReference(zr, Ts, temperature.at_zr, theta_star, psi_h_r);
    const ScalarProfile humidity = IterateScalar(qa, qa, qs, U10, u_star, ell_q + psi_h_r - psi_h_q);
    const float q_star = humidity.star;
    const float q10 = ScalarAtReference(zr, qs, humidity.at_zr, q_star, psi_h_r);

    // Obukhov length, with the buoyancy of moisture.
    const float T10_kelvin = T10 + kKelvin;
    L_previous = L;
    L = u_star * u_star * T10_kelvin * (1.0f + 0.00061f * q10 / 1.25f) /
        (kKappaGravity * (theta_star + 1.7e-6f * T10_kelvin * T10_kelvin * q_star));

    const bool stable = zr / L >= 0.0f;
    psi_m_r = PsiMomentum(zr, L, stable);
    psi_m_z = PsiMomentum(z, L, stable);
    psi_h_r = PsiHeat(zr, L, stable);
    psi_h_T = PsiHeat(zT, L, stable);
    psi_h_q = PsiHeat(zq, L, stable);

    result.U10 = U10;
    result.L = L;
    result.z0 = z0;
  }
  return result;
}

AdjustedWind AdjustWind(const WindInputs& in, NoticeSink& notices) {
  if (in.U == 0.0f && in.Udir == 0.0f) return {kMissingValue, kMissingDirection};
  AdjustedWind out{in.U, in.Udir};
  if (in.z == 10.0f || in.U < 1.0f || IsMissingValue(in.U)) return out;

  // A missing sea temperature (raw 9999 reads 99.99 °C) cannot drive the
  // profile: the power law is used, as for a missing air temperature.
  const bool air_missing = in.Ta > 900.1f;
  const bool sea_missing = IsMissingValue(in.Ts);
  const bool strongly_stable = in.Ta - in.Ts > 0.5f * in.U;
  if (air_missing || sea_missing || strongly_stable) {
    out.U = PowerLawProfile(in.U, in.z);
  } else {
    StabilityInputs profile;
    profile.U = in.U;
    profile.z = in.z;
    profile.Ta = in.Ta;
    profile.zT = in.zT;
    profile.RH = RelativeHumidity(in.Ta, in.Td);
    profile.zq = in.zT;
    profile.Ts = in.Ts;
    profile.pressure = in.pressure;
    profile.zr = 10.0f;
    const float U10 = StabilityProfile(profile).U10;
    // A profile that breaks down (a zero friction velocity) gives no number; the
    // power law then stands in rather than a NaN in the files.
    out.U = std::isfinite(U10) ? U10 : PowerLawProfile(in.U, in.z);
  }
  if (out.U < 0.0f) notices.Notice("somthing is wrong; ws<0 !");
  return out;
}

}  // namespace quellan
