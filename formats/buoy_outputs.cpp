/*
 * Carries a buoy run from its questions to its closed output files. An answer becomes a choice,
 * the choice decides which names are asked for or derived, and the same choice and names then go
 * to the creation step, which opens the parameter file first and the others as the choice needs.
 * The caller holds the opened files and hands them back to be closed. Separately, a half-plane
 * record is turned into a spectral table row.
 */
#include "formats/buoy_outputs.h"

#include "formats/companion_names.h"

namespace quellan {
namespace {

// The spreading exponent the table reports for a buoy spectrum.
constexpr int kTableSpreading = 20;

OutputFile CreateAnnounced(Console& console, const std::string& input, const char* label, const std::string& name,
                           int width) {
  WriteLine(console, label);
  WriteNameLine(console, 5, name, width);
  // The check must stay ahead of the creation: a name that leads to the input has to be refused
  // while the records in it are still intact.
  RefuseToReplaceInput(input, name);
  return CreateOutputFile(name);
}

}  // namespace

BuoyOutputChoice BuoyOutputChoiceFromAnswer(int answer) {
  if (answer == 0) return BuoyOutputChoice::kParametersOnly;
  if (answer == 1) return BuoyOutputChoice::kFullPlane;
  if (answer == 2) return BuoyOutputChoice::kKelmarin;
  // An answer of 3 or -1 lands here. It is asked for a spectrum name like 1 and 2, but
  // CreateBuoyOutputs matches neither of its branches and opens the parameter file alone.
  return BuoyOutputChoice::kOther;
}

int AskBuoyOutputAnswer(Console& console) {
  WriteEmptyLine(console);
  WriteLine(console, "Type 1 to write a full 2-D spectral file");
  WriteLine(console, "  or 2 to write a Kelmarin spectral file");
  WriteLine(console, "  or 0 to skip:");
  return ReadInt(console, "the output choice");
}

int AskHeightMatchAnswer(Console& console, std::string_view buoy) {
  const std::string name(buoy);
  WriteLine(console, "Type 1 to use " + name + " buoy half-plane wave ht");
  WriteLine(console, "  or 2 to use " + name + " buoy full-plane wave ht");
  WriteLine(console, "  or 0 to skip (recommended):");
  return ReadInt(console, "the wave height option");
}

BuoyOutputNames AskBuoyOutputNames(Console& console, BuoyOutputChoice choice, int width) {
  BuoyOutputNames names;
  WriteEmptyLine(console);
  if (choice == BuoyOutputChoice::kParametersOnly) {
    WriteLine(console, "Type output full-plane wave filename (*.out)");
    names.parameters = ReadFileName(console, width, "the output file name");
    return names;
  }
  WriteLine(console, "Type output spectrum filename (*.eng)");
  names.spectrum = ReadFileName(console, width, "the output spectrum file name");
  names.table = CompanionName(names.spectrum, width, CompanionStop::kDotOrBlank, "txt");
  names.half_plane = CompanionName(names.spectrum, width, CompanionStop::kDotOrBlank, "dat");
  // With "b.eng" typed, the companions are b.txt, b.dat and b.out. If "b.out" itself is typed, the
  // replacement would give the same name back, so CompanionName appends instead and the parameters
  // go to b.out.out, apart from the spectrum.
  names.parameters = CompanionName(names.spectrum, width, CompanionStop::kDotOrBlank, "out");
  return names;
}

BuoyOutputs CreateBuoyOutputs(Console& console, const std::string& input, BuoyOutputChoice choice,
                              const BuoyOutputNames& names, const char* parameter_label, int width) {
  BuoyOutputs outputs;
  WriteEmptyLine(console);
  outputs.parameters = CreateAnnounced(console, input, parameter_label, names.parameters, width);
  if (choice == BuoyOutputChoice::kFullPlane) {
    outputs.spectrum =
        CreateAnnounced(console, input, "*** Output full-plane 2-D wave spectral file", names.spectrum, width);
  }
  if (choice == BuoyOutputChoice::kKelmarin) {
    outputs.table = CreateAnnounced(console, input, "*** Output Kelmarin parameter file", names.table, width);
    outputs.spectrum = CreateAnnounced(console, input, "    Output Kelmarin spectrum file", names.spectrum, width);
    outputs.half_plane =
        CreateAnnounced(console, input, "    Output half-plane parameter file", names.half_plane, width);
  }
  return outputs;
}

void CloseBuoyOutputs(BuoyOutputs& outputs) {
  CloseOutputFile(outputs.parameters);
  CloseOutputFile(outputs.spectrum);
  CloseOutputFile(outputs.table);
  CloseOutputFile(outputs.half_plane);
}

SpectralTableRow HalfPlaneTableRow(int stamp, const HalfPlaneParameters& parameters, float gamma, float wind,
                                   float depth) {
  SpectralTableRow table;
  table.stamp = stamp;
  // Set before the energy test, so the height is reported for a record without energy too.
  table.height = parameters.reported_height;
  if (parameters.has_energy) {
    table.angle = parameters.grid_mean_direction;
    table.peak_period = parameters.Tp;
    table.gamma = gamma;
  } else {
    // No energy in the half plane: no direction, period or peak shape to give.
    table.angle = kTableNotSupplied;
    table.peak_period = kTableNotSupplied;
    table.gamma = kTableNotSupplied;
  }
  table.wind = wind;
  table.nn = kTableSpreading;
  table.depth = depth;
  return table;
}

}  // namespace quellan
