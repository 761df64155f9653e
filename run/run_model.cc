#include "run/run_model.h"

#include <sys/mman.h>

#include <csignal>
#include <optional>

#include "core/run_failure.h"
#include "methods/weigh_by_working_radius.h"
#include "methods/weigh_nearest_sites.h"
#include "methods/weigh_within_radius.h"
#include "numerics/floating_point.h"
#include "numerics/scores.h"
#include "numerics/weighted_mean.h"
#include "numerics/work_array.h"
#include "run/error_report.h"
#include "run/finish_run.h"
#include "run/input_files.h"
#include "run/output_files.h"
#include "variants/variant_coefficients.h"

namespace model {
namespace {

// One level of the run, from its weighing to its output files. A level is
// weighed before the taxa files are read, so that each site's row goes into
// its weighted mean as it is read and no table of the rows is kept. What
// the run reports stays the same: a failure of the weighing is held, and
// raised in the level's turn, after both taxa files have been read and the
// level before it has been written, where the weighing used to stand.
struct LevelRun {
  TaxonLevel level;
  std::int32_t taxon_count;
  const char* names;
  const MethodParameters* parameters;
  float* expected;
  std::int32_t* flags;
  WorkArray site_weights;
  std::optional<WeightedMean> mean;
  std::optional<RunFailure> failure;
};

void CallWeightingRoutine(WeightingMethod method, RunTables& tables, LevelRun& level) {
  const std::int32_t site_count = kReferenceSiteCount;
  const MethodParameters& p = tables.parameters;
  float* const weights = level.site_weights.data();
  switch (method) {
    case WeightingMethod::kVesk:
      WeighNearestSites(p.vesk.neighbour_count, site_count, tables.distances, weights,
                        level.flags);
      break;
    case WeightingMethod::kTulm:
      WeighWithinRadius(p.tulm.weight_exponent, p.tulm.min_sites, p.tulm.inner_radius,
                        p.tulm.outer_radius, p.tulm.weight_radius, site_count, tables.distances,
                        weights, level.flags);
      break;
    case WeightingMethod::kPirl:
      WeighByWorkingRadius(p.pirl.weight_exponent, p.pirl.min_sites, p.pirl.inner_radius,
                           p.pirl.outer_radius, site_count, tables.distances, weights,
                           level.flags);
      break;
  }
}

// The level's parameters, scores and distances, its site weights (the
// routine's work array, asked for before the routine begins) and flags,
// and its weighted mean, ready for the rows.
void WeighLevel(const ProgramDefinition& program, RunState& run, LevelRun& level) {
  RunTables& tables = run.tables;
  try {
    tables.parameters = *level.parameters;
    const ScoreFunction* functions[kAxisCount];
    for (int axis = 1; axis <= kAxisCount; ++axis) {
      functions[axis - 1] =
          &VariantScoreFunction(program.method, program.variant, level.level, axis);
    }
    ComputeScoresAndDistances(functions, SumOrderOf(program.method), tables.sites,
                              tables.axis_scores, tables.distances);
    if (!level.site_weights.TryObtain(kReferenceSiteCount)) {
      RaiseMemoryFailure(kSiteArrayFailure);
    }
    CallWeightingRoutine(program.method, tables, level);
    level.mean.emplace(level.taxon_count);
  } catch (const RunFailure& failure) {
    level.failure = failure;
  }
}

// The level's turn: its held failure, or the expected values and the
// level's two output files.
void FinishLevel(RunState& run, LevelRun& level) {
  if (level.failure) RaiseRunFailure(*level.failure);
  level.mean->Finish(kReferenceSiteCount, level.site_weights.data(), level.expected);
  WriteLevelFiles(run.files, level.level, level.names, level.expected, run.tables.sites,
                  run.tables.tab_char, level.flags);
}

void ReadLevelRows(RunState& run, LevelRun& level) {
  WeightedMean* const mean = level.mean ? &*level.mean : nullptr;
  ReadTaxaFile(run.files, run.tables, level.level, mean, level.site_weights.data());
}

}  // namespace

void RunModel(const ProgramDefinition& program, RunState& run) {
  RunTables& tables = run.tables;
  tables.tab_char = '\t';
  ReadTestSite(run.files, tables);
  // The echo stands before any reference file is opened.
  EchoTestSite(run.console, tables.sites, program.echo_count);
  ReadReferencePredictors(run.files, tables, program.reference_predictor_file);

  LevelRun family{TaxonLevel::kFamily, kFamilyCount, &tables.family_names[0][0], &program.family,
                  tables.family_expected, tables.family_flags, {}, {}, {}};
  LevelRun genus{TaxonLevel::kGenus, kGenusCount, &tables.genus_names[0][0], &program.genus,
                 tables.genus_expected, tables.genus_flags, {}, {}, {}};
  WeighLevel(program, run, family);
  WeighLevel(program, run, genus);
  ReadLevelRows(run, family);
  ReadLevelRows(run, genus);
  FinishLevel(run, family);
  FinishLevel(run, genus);
}

void RunProgram(const ProgramDefinition& program) {
  // The run's state lives in static storage: its tables alone are too large
  // for a small stack. It starts out zero.
  alignas(4096) static RunState run;
  // Nearly every page of the state is written during a run: making them all
  // present in one request is cheaper than a fault at the first touch of
  // each. Where the system does not offer it, the pages come as they are
  // touched, as ever.
  madvise(&run, (sizeof run + 4095) / 4096 * 4096, MADV_POPULATE_WRITE);
  // A closed pipe or a file size limit turns a write into a reported write
  // failure, never into a signal that would leave files incomplete.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  SetUpFloatingPoint();
  try {
    RunModel(program, run);
  } catch (const RunFailure& failure) {
    WriteErrorReport(failure);
    FinishRun(run, 1);
  }
  FinishRun(run, 0);
}

}  // namespace model
