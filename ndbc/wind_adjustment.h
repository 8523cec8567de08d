#pragma once
// The wind of an NDBC parameter line brought from the anemometer height to the
// 10-m reference height: a surface-layer (Monin-Obukhov) profile that accounts
// for the stability of the air over the sea, or a simple power law where that
// profile does not apply. The result is the equivalent neutral 10-m wind.

#include "core/missing.h"
#include "core/notices.h"

namespace quellan {

/// The measured wind and the air and sea state of one parameter line.
struct WindInputs {
  float U = 0.0f;         // wind speed at the anemometer, m/s
  float Udir = 0.0f;      // wind direction, degrees, nautical, coming from (above 900 missing)
  float z = 10.0f;        // anemometer height, m
  float zT = 10.0f;       // thermometer and humidity sensor height, m
  float Ta = 0.0f;        // air temperature, °C (above 900.1 missing)
  float Td = 0.0f;        // dew-point temperature, °C (above 900 missing)
  float Ts = 0.0f;        // sea surface temperature, °C (above 90 missing)
  float pressure = 0.0f;  // air pressure, hPa (outside 800..1500 missing)
};

/// The wind as written to the parameter files.
struct AdjustedWind {
  float U = 0.0f;     // 10-m wind speed, m/s (99 missing)
  float Udir = 0.0f;  // direction, degrees, unchanged but for the calm rule (999 missing)
};

/// What the surface-layer profile needs; the humidity is a fraction.
struct StabilityInputs {
  float U = 0.0f;         // wind speed at z, m/s
  float z = 5.0f;         // anemometer height, m
  float Ta = 0.0f;        // air temperature at zT, °C
  float zT = 4.0f;        // thermometer height, m
  float RH = 0.0f;        // relative humidity at zq, fraction 0..1
  float zq = 4.0f;        // humidity sensor height, m
  float Ts = 0.0f;        // sea surface temperature, °C
  float pressure = 0.0f;  // air pressure, hPa (outside 800..1500 taken as 1014)
  float zr = 10.0f;       // reference height, m
};

/// The profile's result and the two lengths behind it.
struct StabilityResult {
  float U10 = 0.0f;  // equivalent neutral wind at zr, m/s
  float L = 0.0f;    // Obukhov length of the last pass, m (negative: unstable)
  float z0 = 0.0f;   // roughness length of the last pass, m
};

/// U·(10/z)^e with e = 0.002·(U + 45) up to 10 m, 0.0015·(U + 55) above.
[[nodiscard]] float PowerLawProfile(float U, float z);

/// The relative humidity (fraction) from the air and dew-point temperatures, °C;
/// a dew point above 900 (missing) is taken 5 degrees below the air.
[[nodiscard]] float RelativeHumidity(float Ta, float Td);

/// The surface-layer profile: ten outer passes on the Obukhov length, each with
/// bounded iterations of wind, temperature and humidity at zr, all in float.
/// θ* or q* of exactly 0 (air at the sea temperature, or saturated at the sea
/// surface) take the limit of their profile, T10 = Tr and q10 = qr.
[[nodiscard]] StabilityResult StabilityProfile(const StabilityInputs& inputs);

/// Brings one parameter line's wind to 10 m. Calm without direction becomes the
/// missing wind; nothing changes at 10 m, below 1 m/s or above 90 m/s; the power
/// law is used when the air or sea temperature is missing or the air is much
/// warmer than the sea, the profile otherwise (and the power law should the
/// profile not converge to a finite speed). A negative result writes
/// "somthing is wrong; ws<0 !" on `console` and is kept.
[[nodiscard]] AdjustedWind AdjustWind(const WindInputs& inputs, NoticeSink& notices);

}  // namespace quellan
