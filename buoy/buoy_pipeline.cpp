#include "buoy/buoy_pipeline.h"

#include <utility>

#include "core/errors.h"
#include "core/finite_values.h"
#include "core/time_stamps.h"
#include "formats/spectral_table_file.h"

namespace quellan {
namespace {

// The rows of a full-plane spectrum as one run of values.
std::span<const float> GoingToValues(const BuoySpectrum& spectrum) {
  if (spectrum.going_to.empty()) return {};
  return {spectrum.going_to[0].data(), spectrum.going_to.size() * kDirectionBins};
}

// Every band of a full-plane spectrum is finite before a file is given it.
void RequireFiniteRows(const std::string& input, const BuoySpectrum& spectrum) {
  RequireFiniteRecord(input, spectrum.line, GoingToValues(spectrum), "the spectrum", "the energy densities");
}

// The model boundary files (SWAN, TPAR, WAVEWATCH III, netCDF) as one writer: they
// leave out a record whose time does not come after the last one's, and take a
// change of bands as `bands` says.
class ModelFilesWriter final : public BuoyWriter {
 public:
  ModelFilesWriter(BoundaryOutputSet& models, std::string input, BoundaryGrid grid, ModelBands bands)
      : models_(models), input_(std::move(input)), grid_(std::move(grid)), bands_(bands) {}

  void Format(const BuoySpectrum& spectrum, BuoyRecordBytes& bytes, BuoyScratch&) const override {
    RequireFiniteRows(input_, spectrum);
    bytes.model.time = StampSeconds(spectrum.stamp);
    bytes.model.wind_speed = spectrum.wind_speed;
    bytes.model.wind_direction = spectrum.wind_direction;
    FillBoundaryRecord(models_, spectrum.frequencies, GoingToValues(spectrum), kDirectionBins, spectrum.first_bin, spectrum.sense,
                       bytes.values, bytes.model, bytes.texts);
  }

  void Record(const BuoyFormatted& record, BuoyRecordBytes& bytes) override {
    if (!first_grid_) {
      first_grid_ = grid_;
      first_grid_->frequencies = record.frequencies;
      first_grid_->depth = record.depth;
    }
    // The headers are those of the first record's grid; a record on other bands
    // is refused by the set unless it is to be written on the first grid.
    BoundaryGrid other;
    const bool first_bands = bands_ == ModelBands::kFirstGrid || record.frequencies == first_grid_->frequencies;
    if (!first_bands) other.frequencies = record.frequencies;
    if (models_.Write(first_bands ? *first_grid_ : other, bytes.model, bytes.texts) == BoundaryWrite::kOtherBands) {
      Fail(LocatedError(input_, record.line,
                        "the spectrum's bands differ from the first spectrum's; a model boundary file holds one "
                        "frequency grid: convert the two parts apart (--start, --end)"));
    }
  }

  void End(NoticeSink& notices) override { models_.End(first_grid_.value_or(BoundaryGrid{}), notices); }

 private:
  BoundaryOutputSet& models_;
  std::string input_;
  BoundaryGrid grid_;  // all but the bands and the depth, which come with the records
  ModelBands bands_;
  std::optional<BoundaryGrid> first_grid_;  // of the first record written
};

// The full 2-D spectrum file: its count and frequency lines before the first record.
// Every record is written on its own bands, in input order.
class FullPlaneWriter final : public BuoyWriter {
 public:
  FullPlaneWriter(OutputFile& file, std::string input, int count_width)
      : file_(file), input_(std::move(input)), count_width_(count_width) {}

  void Format(const BuoySpectrum& spectrum, BuoyRecordBytes& bytes, BuoyScratch&) const override {
    RequireFiniteRows(input_, spectrum);
    bytes.texts.resize(1);
    std::string& text = bytes.texts[0];
    text.clear();
    WriteSpectrumRecordHeader(text, spectrum.full_plane_header, SpectrumHeaderLayout::kBuoy);
    for (const DirectionRow& row : spectrum.nautical) WriteSpectrumDensities(text, row);
  }

  void Record(const BuoyFormatted& record, BuoyRecordBytes& bytes) override {
    if (written_ == 0) {
      WriteSpectrumCountLine(GatheredText(file_), static_cast<int>(record.frequencies.size()), kDirectionBins,
                             count_width_);
      WriteSpectrumFrequencyLines(GatheredText(file_), record.frequencies);
      EndHeader(file_);
    }
    WriteRecord(file_, bytes.texts[0]);
    written_ += 1;
  }

  void End(NoticeSink&) override {}  // closed with the run's other files

 private:
  OutputFile& file_;
  std::string input_;
  int count_width_;
  int written_ = 0;
};

// The Kelmarin set: the spectrum file of the projected half plane, the spectral
// table and the half-plane parameter file, one line or record each per spectrum,
// every record in input order.
class KelmarinSetWriter final : public BuoyWriter {
 public:
  KelmarinSetWriter(BuoyOutputs& outputs, std::string input, const HalfPlaneSetup& setup, HalfPlaneTotals& totals)
      : outputs_(outputs), input_(std::move(input)), setup_(setup), totals_(totals) {}

  void Begin() override {
    WriteSpectralTableHeader(outputs_.table);
    WriteKelmarinSpectrumHeader(outputs_.spectrum, Frequencies(setup_.grid), kHalfPlaneDirections);
  }

  void Format(const BuoySpectrum& spectrum, BuoyRecordBytes& bytes, BuoyScratch& scratch) const override {
    bytes.texts.resize(3);
    bytes.texts[0].clear();
    FormatHalfPlaneRecord(input_, spectrum.line, setup_, *spectrum.half_plane, spectrum.parameters,
                          spectrum.settings, scratch.scaled, bytes.texts[0], bytes.texts[1], bytes.texts[2]);
    bytes.parameters = spectrum.parameters;
  }

  void Record(const BuoyFormatted&, BuoyRecordBytes& bytes) override {
    WriteRecord(outputs_.spectrum, bytes.texts[0]);
    WriteLine(outputs_.table, bytes.texts[1]);
    WriteLine(outputs_.half_plane, bytes.texts[2]);
    CountRecord(totals_, bytes.parameters);
  }

  void End(NoticeSink&) override {}  // closed with the run's other files

 private:
  BuoyOutputs& outputs_;
  std::string input_;
  const HalfPlaneSetup& setup_;
  HalfPlaneTotals& totals_;
};

}  // namespace

void BuoyWriterSet::Begin() {
  for (const auto& writer : writers_) writer->Begin();
}

void BuoyWriterSet::Format(const BuoySpectrum& spectrum, BuoyFormatted& formatted, BuoyScratch& scratch) const {
  formatted.line = spectrum.line;
  formatted.stamp = spectrum.stamp;
  formatted.frequencies.assign(spectrum.frequencies.begin(), spectrum.frequencies.end());
  formatted.depth = spectrum.depth;
  formatted.writers.resize(writers_.size());
  for (size_t w = 0; w < writers_.size(); ++w) writers_[w]->Format(spectrum, formatted.writers[w], scratch);
}

void BuoyWriterSet::Record(BuoyFormatted& formatted) {
  for (size_t w = 0; w < writers_.size(); ++w) writers_[w]->Record(formatted, formatted.writers[w]);
}

void BuoyWriterSet::End(NoticeSink& notices) {
  for (const auto& writer : writers_) writer->End(notices);
}

BuoyWriterSet MakeBuoyWriters(BuoyOutputs& outputs, const BuoyWriterSettings& settings) {
  BuoyWriterSet writers;
  if (!outputs.models.empty()) {
    BoundaryGrid grid = settings.model_grid;
    grid.directions = outputs.models.directions();
    grid.station = settings.input;
    writers.Add(std::make_unique<ModelFilesWriter>(outputs.models, settings.input, std::move(grid),
                                                   settings.model_bands));
  }
  if (settings.choice == BuoyOutputChoice::kFullPlane) {
    writers.Add(std::make_unique<FullPlaneWriter>(outputs.spectrum, settings.input, settings.full_plane_count_width));
  }
  if (settings.kelmarin != nullptr) {
    writers.Add(std::make_unique<KelmarinSetWriter>(outputs, settings.input, *settings.kelmarin,
                                                    *settings.half_plane));
  }
  return writers;
}

}  // namespace quellan
