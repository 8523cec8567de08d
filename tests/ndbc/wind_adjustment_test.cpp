#include "ndbc/wind_adjustment.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

namespace quellan {
namespace {

// A line of a 5-m buoy at near-neutral conditions; cases change what they test.
WindInputs Line(float U, float Ta, float Ts) {
  WindInputs in;
  in.U = U;
  in.Udir = 270.0f;
  in.z = 5.0f;
  in.zT = 4.0f;
  in.Ta = Ta;
  in.Td = Ta - 3.0f;
  in.Ts = Ts;
  in.pressure = 1015.0f;
  return in;
}

AdjustedWind Adjust(const WindInputs& in, std::string* console_text = nullptr) {
  CollectedNotices notices;
  const AdjustedWind out = AdjustWind(in, notices);
  if (console_text != nullptr) {
    for (const std::string& line : notices.lines()) *console_text += " " + line + "\n";
  }
  return out;
}

StabilityResult Profile(const WindInputs& in) {
  StabilityInputs s;
  s.U = in.U;
  s.z = in.z;
  s.Ta = in.Ta;
  s.zT = in.zT;
  s.RH = RelativeHumidity(in.Ta, in.Td);
  s.zq = in.zT;
  s.Ts = in.Ts;
  s.pressure = in.pressure;
  s.zr = 10.0f;
  return StabilityProfile(s);
}

TEST(PowerLawProfileTest, ExponentDependsOnTheSideOfTenMetres) {
  // Hand computation: e = 0.002·53 = 0.106, 8·2^0.106 = 8·1.076241 = 8.60993;
  // above 10 m e = 0.0015·63 = 0.0945, 8·(2/3)^0.0945 = 8·0.962409 = 7.69927.
  EXPECT_NEAR(PowerLawProfile(8.0f, 5.0f), 8.60993f, 2e-4f);
  EXPECT_NEAR(PowerLawProfile(8.0f, 15.0f), 7.69927f, 2e-4f);
  EXPECT_EQ(PowerLawProfile(8.0f, 10.0f), 8.0f);
}

TEST(AdjustWindTest, WhenAndHowTheWindIsConverted) {
  const float power_law = PowerLawProfile(8.0f, 5.0f);
  struct Case {
    const char* name;
    WindInputs in;
    float U;
    float Udir;
  };
  WindInputs at_ten = Line(8.0f, 15.0f, 15.0f);
  at_ten.z = 10.0f;
  at_ten.zT = 10.0f;
  WindInputs calm = Line(0.0f, 15.0f, 15.0f);
  calm.Udir = 0.0f;
  WindInputs calm_with_direction = Line(0.0f, 15.0f, 15.0f);
  WindInputs no_direction = Line(8.0f, 999.9f, 15.0f);
  no_direction.Udir = 999.9f;
  const Case cases[] = {
      {"at 10 m", at_ten, 8.0f, 270.0f},
      {"below 1 m/s", Line(0.5f, 15.0f, 15.0f), 0.5f, 270.0f},
      {"missing speed", Line(99.99f, 15.0f, 15.0f), 99.99f, 270.0f},
      {"calm without direction", calm, 99.0f, 999.0f},
      {"calm with a direction", calm_with_direction, 0.0f, 270.0f},
      {"air temperature missing", Line(8.0f, 999.9f, 15.0f), power_law, 270.0f},
      {"sea temperature missing", Line(8.0f, 15.0f, 99.99f), power_law, 270.0f},
      {"air 5 degrees warmer at 8 m/s", Line(8.0f, 20.0f, 15.0f), power_law, 270.0f},
      {"direction missing, speed still adjusted", no_direction, power_law, 999.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string console;
    const AdjustedWind out = Adjust(c.in, &console);
    EXPECT_EQ(out.U, c.U);
    EXPECT_EQ(out.Udir, c.Udir);
    EXPECT_EQ(console, "");
  }
  // At 12 m/s the same 5 degrees is not strongly stable: the profile is used.
  const WindInputs warm = Line(12.0f, 20.0f, 15.0f);
  EXPECT_EQ(Adjust(warm).U, Profile(warm).U10);
  EXPECT_NE(Adjust(warm).U, PowerLawProfile(12.0f, 5.0f));
}

TEST(StabilityProfileTest, NearNeutralAirFollowsTheLogLaw) {
  // Hand computation of the neutral log law with the profile's own drag law:
  // at about 8.5 m/s Cd = 7.5e-5·8.5 + 0.000879 = 0.0015165, so
  // z0 = 10·exp(-0.4/sqrt(Cd)) = 3.4e-4 m and U10 = 8·ln(10/z0)/ln(5/z0) = 8.58 m/s.
  const StabilityResult r = Profile(Line(8.0f, 15.0f, 15.0f));
  EXPECT_NEAR(r.U10, 8.58f, 0.02f * 8.58f);
  EXPECT_NEAR(r.z0, 3.4e-4f, 1.5e-4f);
}

TEST(StabilityProfileTest, RealisticAirMassesConvergeWithTheStabilityTheyHave) {
  struct Case {
    const char* name;
    float U, Ta, Ts;
    int L_sign;  // +1 stable, -1 unstable
  };
  const Case cases[] = {
      {"cold air over warm Gulf water", 10.0f, 10.0f, 24.0f, -1},
      {"trade wind, sea slightly warmer", 7.0f, 26.0f, 27.5f, -1},
      {"winter storm", 18.0f, 2.0f, 8.0f, -1},
      {"warm air over cold upwelling", 9.0f, 18.0f, 14.0f, +1},
      {"light stable breeze", 3.0f, 12.0f, 11.0f, +1},
      {"strong stable wind", 15.0f, 16.0f, 10.0f, +1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindInputs in = Line(c.U, c.Ta, c.Ts);
    const StabilityResult r = Profile(in);
    ASSERT_TRUE(std::isfinite(r.U10));
    ASSERT_TRUE(std::isfinite(r.L));
    EXPECT_EQ(r.L > 0.0f ? 1 : -1, c.L_sign);
    // The 10-m wind over water lies a few percent above the 5-m wind (light
    // air in stable stratification a little below it).
    EXPECT_GT(r.U10, 0.95f * c.U);
    EXPECT_LT(r.U10, 1.2f * c.U);
    EXPECT_EQ(Adjust(in).U, r.U10);
  }
  // For the same 5-m wind the equivalent neutral 10-m wind is higher in
  // unstable air than in neutral air, and lower in stable air.
  const float unstable = Profile(Line(9.0f, 12.0f, 16.0f)).U10;
  const float neutral = Profile(Line(9.0f, 16.0f, 16.0f)).U10;
  const float stable = Profile(Line(9.0f, 18.0f, 16.0f)).U10;
  EXPECT_GT(unstable, neutral);
  EXPECT_GT(neutral, stable);
}

TEST(StabilityProfileTest, AirAtTheSeaTemperatureGivesNoNaN) {
  // With the thermometer at the reference height and the air at the sea
  // temperature, θ* is exactly 0: the temperature profile takes its limit.
  WindInputs in = Line(8.0f, 15.0f, 15.0f);
  in.zT = 10.0f;
  const StabilityResult r = Profile(in);
  EXPECT_TRUE(std::isfinite(r.U10));
  EXPECT_TRUE(std::isfinite(r.L));
  EXPECT_NEAR(r.U10, 8.58f, 0.02f * 8.58f);
}

TEST(RelativeHumidityTest, MissingDewPointIsFiveDegreesBelowTheAir) {
  EXPECT_EQ(RelativeHumidity(15.0f, 999.9f), RelativeHumidity(15.0f, 10.0f));
  // Saturated air at 20 °C: 0.5·(1 + tanh(1.2)) = 0.9168.
  EXPECT_NEAR(RelativeHumidity(20.0f, 20.0f), 0.9168f, 1e-4f);
}

}  // namespace
}  // namespace quellan
