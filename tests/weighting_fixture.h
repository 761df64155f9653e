// The tables of one weighting call, laid out as the run holds them, and a
// way to catch the failure that a call raises.
#ifndef TESTS_WEIGHTING_FIXTURE_H_
#define TESTS_WEIGHTING_FIXTURE_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/run_failure.h"
#include "numerics/weighted_mean.h"
#include "numerics/work_array.h"
#include "tests/test_support.h"

namespace model_test {

// One level's tables: distances, flags and weights of sites 1 to
// site_count, the reference values of sites 0 to site_count by taxa, site
// by site (row 0 is never read), and the expected values.
struct LevelTables {
  LevelTables(std::int32_t sites, std::int32_t taxa)
      : site_count(sites),
        taxon_count(taxa),
        distances(static_cast<std::size_t>(sites), 1.0f),
        flags(static_cast<std::size_t>(sites), 7),
        weights(static_cast<std::size_t>(sites), 5.0f),
        reference(static_cast<std::size_t>((sites + 1) * taxa), 0.0f),
        expected(static_cast<std::size_t>(taxa), 0.0f) {}

  std::size_t At(std::int32_t site, std::int32_t taxon) const {
    return static_cast<std::size_t>(site * taxon_count + (taxon - 1));
  }
  float& Distance(std::int32_t site) { return distances[static_cast<std::size_t>(site - 1)]; }
  std::int32_t Flag(std::int32_t site) const { return flags[static_cast<std::size_t>(site - 1)]; }
  float Weight(std::int32_t site) const { return weights[static_cast<std::size_t>(site - 1)]; }
  float& Reference(std::int32_t site, std::int32_t taxon) { return reference[At(site, taxon)]; }
  float Expected(std::int32_t taxon) const { return expected[static_cast<std::size_t>(taxon - 1)]; }

  // Reference value 1 in taxon 1 makes each weighted value of taxon 1 the
  // site's weight.
  void SetTaxonOneToOnes() {
    for (std::int32_t site = 1; site <= site_count; ++site) Reference(site, 1) = 1.0f;
  }
  // Stale weights, which the routine must overwrite.
  void FillRowsWithStaleValues() { std::fill(weights.begin(), weights.end(), 5.0f); }
  // A failing call must leave the expected values as they were; a test
  // that calls again on the same tables clears them first.
  void ClearRowZero() { std::fill(expected.begin(), expected.end(), 0.0f); }
  int SelectedCount() const {
    int count = 0;
    for (std::int32_t flag : flags) count += flag == 1 ? 1 : 0;
    return count;
  }

  std::int32_t site_count;
  std::int32_t taxon_count;
  std::vector<float> distances;
  std::vector<std::int32_t> flags;
  std::vector<float> weights;
  std::vector<float> reference;
  std::vector<float> expected;
};

// A level as the run weighs it: the site weights' work array obtained
// (F6773), `routine(site_weights)` weighing and flagging the sites, then
// the weighted mean over the rows of sites 1 to site_count in site order,
// into tables.expected.
template <typename Routine>
void WeighAndMean(LevelTables& tables, Routine&& routine) {
  model::WorkArray site_weights;
  if (!site_weights.TryObtain(tables.site_count)) {
    model::RaiseMemoryFailure(model::kSiteArrayFailure);
  }
  routine(site_weights.data());
  for (std::int32_t site = 1; site <= tables.site_count; ++site) {
    tables.weights[static_cast<std::size_t>(site - 1)] = site_weights[site - 1];
  }
  model::WeightedMean mean(tables.taxon_count);
  for (std::int32_t site = 1; site <= tables.site_count; ++site) {
    mean.AddRow(site_weights[site - 1], &tables.reference[tables.At(site, 1)]);
  }
  mean.Finish(tables.site_count, site_weights.data(), tables.expected.data());
}

// The failure that `action` raises, or nothing when it returns.
template <typename Action>
std::optional<model::RunFailure> FailureOf(Action&& action) {
  try {
    action();
  } catch (const model::RunFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

inline std::string Hex(float value) {
  char text[48];
  std::snprintf(text, sizeof text, "%08x (%.9g)", static_cast<unsigned>(Bits(value)),
                static_cast<double>(value));
  return text;
}

}  // namespace model_test

// Compares two 32-bit reals by their bit patterns, printing both in hex.
#define EXPECT_SAME_REAL(actual, expected)                            \
  EXPECT_EQ(::model_test::Bits(actual), ::model_test::Bits(expected)) \
      << "actual " << ::model_test::Hex(actual) << ", expected " << ::model_test::Hex(expected)

#endif  // TESTS_WEIGHTING_FIXTURE_H_
