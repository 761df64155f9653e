#include "run/run_model.h"

#include <csignal>

#include "numerics/floating_point.h"
#include "run/input_files.h"
#include "run/output_files.h"
#include "core/run_failure.h"
#include "run/run_tables.h"
#include "numerics/scores.h"
#include "methods/weigh_by_working_radius.h"
#include "methods/weigh_nearest_sites.h"
#include "methods/weigh_within_radius.h"
#include "variants/variant_coefficients.h"

namespace model {
namespace {

// The run's tables, zero when the program starts.
RunTables g_tables;

struct LevelTables {
  TaxonLevel level;
  std::int32_t taxon_count;
  const char* names;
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

// Steps a to d of one taxon level.
void RunLevel(const ProgramDefinition& program, RunTables& tables, const LevelTables& level) {
  tables.parameters = *level.parameters;
  const ScoreFunction* functions[kAxisCount];
  for (int axis = 1; axis <= kAxisCount; ++axis) {
    functions[axis - 1] = &VariantScoreFunction(program.method, program.variant, level.level, axis);
  }
  ComputeScoresAndDistances(functions, SumOrderOf(program.method), tables.sites,
                            tables.axis_scores, tables.distances);
  CallWeightingRoutine(program.method, tables, level);
  WriteLevelFiles(level.level, level.names, level.weighted, tables.sites, tables.tab_char,
                  tables.reference_flags);
}

}  // namespace

void RunModel(const ProgramDefinition& program) {
  RunTables& tables = g_tables;
  tables.tab_char = '\t';
  ReadTestSite(tables);
  // The echo stands before any reference file is opened.
  EchoTestSite(tables.sites, program.echo_count);
  ReadReferencePredictors(tables, program.reference_predictor_file);
  ReadTaxaFile(tables, TaxonLevel::kFamily);
  ReadTaxaFile(tables, TaxonLevel::kGenus);

  RunLevel(program, tables,
           LevelTables{TaxonLevel::kFamily, kFamilyCount, &tables.family_names[0][0],
                       &tables.family_reference[0][0], &tables.family_weighted[0][0],
                       &program.family});
  RunLevel(program, tables,
           LevelTables{TaxonLevel::kGenus, kGenusCount, &tables.genus_names[0][0],
                       &tables.genus_reference[0][0], &tables.genus_weighted[0][0],
                       &program.genus});
}

void ResetRunForTesting() { g_tables = RunTables{}; }

void RunProgram(const char* program_name) {
  // A closed pipe or a file size limit turns a write into a reported write
  // failure, never into a signal that would leave files incomplete.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  SetUpFloatingPoint();
  const ProgramDefinition* program = FindProgramDefinition(program_name);
  if (program != nullptr) RunModel(*program);
  FinishRun(0);
}

}  // namespace model
