#pragma once
// Every member of a decoded archive line as one text, floats as their bits and
// the error as its message: two decodings of a line agree when their texts do.
// For the line decoding's tests and the reader's fuzz target.

#include <bit>
#include <cstdint>
#include <exception>
#include <string>

#include "ndbc/ndbc_reader.h"

namespace quellan {

inline std::string DecodedErrorText(const std::exception_ptr& error) {
  if (!error) return "none";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  }
}

inline std::string DecodedMembers(const NdbcDecodedLine& d) {
  std::string text(1, d.kind);
  const auto add = [&text](long long value) {
    text += ' ';
    text += std::to_string(value);
  };
  const auto add_bits = [&add](float value) { add(std::bit_cast<std::uint32_t>(value)); };
  for (const int v : {static_cast<int>(d.stop), d.station, d.time.yy, d.time.mm, d.time.dd, d.time.hh, d.time.stamp,
                      d.count, d.raw_height}) {
    add(v);
  }
  const NdbcObservation& o = d.observation;
  add(o.station);
  add(o.time.stamp);
  for (const float v : {o.z, o.zT, o.Ta, o.Td, o.Ts, o.pressure, o.U, o.Udir, o.Hs, o.Tm, o.Tp, o.wave_direction}) {
    add_bits(v);
  }
  for (const float v : d.values) add_bits(v);
  return text + " error: " + DecodedErrorText(d.error);
}

}  // namespace quellan
