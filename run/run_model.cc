#include "run/run_model.h"

#include <sys/mman.h>

#include <csignal>

#include "core/run_failure.h"
#include "methods/weigh_by_working_radius.h"
#include "methods/weigh_nearest_sites.h"
#include "methods/weigh_within_radius.h"
#include "numerics/floating_point.h"
#include "numerics/scores.h"
#include "run/error_report.h"
#include "run/finish_run.h"
#include "run/input_files.h"
#include "run/output_files.h"
#include "variants/variant_coefficients.h"

namespace model {
namespace {

struct LevelTables {
  TaxonLevel level;
  std::int32_t taxon_count;
  const char* names;
  // The level's one table of sites by taxa: the reference values, which
  // the weighting routine replaces by the weighted values (see RunTables).
  const float* reference;
  float* weighted;
  const MethodParameters* parameters;
};

void CallWeightingRoutine(WeightingMethod method, RunTables& tables, const LevelTables& level) {
  const std::int32_t site_count = kReferenceSiteCount;
  const MethodParameters& p = tables.parameters;
  switch (method) {
    case WeightingMethod::kVesk:
      WeighNearestSites(p.vesk.neighbour_count, site_count, level.taxon_count, tables.distances,
                        level.reference, level.weighted, tables.reference_flags);
      break;
    case WeightingMethod::kTulm:
      WeighWithinRadius(p.tulm.weight_exponent, p.tulm.min_sites, p.tulm.inner_radius,
                        p.tulm.outer_radius, p.tulm.weight_radius, site_count, level.taxon_count,
                        tables.distances, level.reference, level.weighted,
                        tables.reference_flags);
      break;
    case WeightingMethod::kPirl:
      WeighByWorkingRadius(p.pirl.weight_exponent, p.pirl.min_sites, p.pirl.inner_radius,
                           p.pirl.outer_radius, site_count, level.taxon_count, tables.distances,
                           level.reference, level.weighted, tables.reference_flags);
      break;
  }
}

// One taxon level: its parameters, scores and distances, the weighting
// routine, then the level's two output files.
void RunLevel(const ProgramDefinition& program, RunState& run, const LevelTables& level) {
  RunTables& tables = run.tables;
  tables.parameters = *level.parameters;
  const ScoreFunction* functions[kAxisCount];
  for (int axis = 1; axis <= kAxisCount; ++axis) {
    functions[axis - 1] = &VariantScoreFunction(program.method, program.variant, level.level, axis);
  }
  ComputeScoresAndDistances(functions, SumOrderOf(program.method), tables.sites,
                            tables.axis_scores, tables.distances);
  CallWeightingRoutine(program.method, tables, level);
  WriteLevelFiles(run.files, level.level, level.names, level.weighted, tables.sites, tables.tab_char,
                  tables.reference_flags);
}

}  // namespace

void RunModel(const ProgramDefinition& program, RunState& run) {
  RunTables& tables = run.tables;
  tables.tab_char = '\t';
  ReadTestSite(run.files, tables);
  // The echo stands before any reference file is opened.
  EchoTestSite(run.console, tables.sites, program.echo_count);
  ReadReferencePredictors(run.files, tables, program.reference_predictor_file);
  ReadTaxaFile(run.files, tables, TaxonLevel::kFamily);
  ReadTaxaFile(run.files, tables, TaxonLevel::kGenus);

  RunLevel(program, run,
           LevelTables{TaxonLevel::kFamily, kFamilyCount, &tables.family_names[0][0],
                       &tables.family_reference[0][0], &tables.family_reference[0][0],
                       &program.family});
  RunLevel(program, run,
           LevelTables{TaxonLevel::kGenus, kGenusCount, &tables.genus_names[0][0],
                       &tables.genus_reference[0][0], &tables.genus_reference[0][0],
                       &program.genus});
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
