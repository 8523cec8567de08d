#pragma once
// The direction conventions a page draws, in the words the README uses for them.

namespace quellan {

/// The 35 directions of a Kelmarin file.
inline constexpr const char* kModelFrameConvention =
    "Kelmarin spectra on 35 directions are drawn in the model frame: Cartesian, going to, in degrees "
    "counterclockwise from the grid's x-axis, over the half plane -85 to +85 degrees.";

/// The 72 and 144 directions of the full 2-D variants.
inline constexpr const char* kNauticalSpectrumConvention =
    "Full 2-D spectra on 72 or 144 directions are drawn in the nautical frame: going to, in degrees "
    "clockwise from north.";

/// The directions of the parameter files and the Dravok format file.
inline constexpr const char* kNauticalParameterConvention =
    "Mean wave directions of the wave parameter files and the Dravok format file are nautical, coming from, "
    "in degrees clockwise from north.";

/// ANGLE(1) of the spectral table.
inline constexpr const char* kGridAngleConvention =
    "ANGLE(1) of the spectral table is Cartesian, going to, in degrees counterclockwise from the grid's x-axis.";

/// The wind directions, whose frame each converter chose.
inline constexpr const char* kWindConvention =
    "Wind directions are as each file holds them: in Kelmarin spectra Cartesian, going to, from the grid's x-axis; "
    "in full 2-D spectra of buoys nautical, coming from, and of stations Cartesian, going to, counterclockwise from "
    "east; in the wave parameter files and the Dravok format file as the source gives them (nautical, coming from).";

/// The frames of the spectrum headers' wind direction, in a record's table.
inline constexpr const char* kModelWindFrame = "going to, counterclockwise from the grid's x-axis";
inline constexpr const char* kBuoyWindFrame = "nautical, coming from";
inline constexpr const char* kStationWindFrame = "going to, counterclockwise from east";

/// The missing markers.
inline constexpr const char* kMissingConvention =
    "The missing markers 99 and 999 (99.0 and 999.0) are gaps in the series, never values, and \"missing\" in a "
    "record's table; so are hours without a record beyond a file's own interval.";

inline constexpr const char* kConventions[] = {kModelFrameConvention, kNauticalSpectrumConvention,
                                               kNauticalParameterConvention, kGridAngleConvention,
                                               kWindConvention, kMissingConvention};

}  // namespace quellan
