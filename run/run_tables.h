// The fixed sizes of a run and the tables that the run owns.
#ifndef RUN_RUN_TABLES_H_
#define RUN_RUN_TABLES_H_

#include <cstdint>

#include "variants/program_definitions.h"

namespace model {

constexpr int kSiteCount = 130;           // site 0, the test site, and 129 reference sites
constexpr int kReferenceSiteCount = 129;
constexpr int kPredictorCount = 23;
constexpr int kAxisCount = 3;
constexpr int kFamilyCount = 124;
constexpr int kGenusCount = 231;
constexpr int kStationIdWidth = 15;
constexpr int kFamilyNameWidth = 17;
constexpr int kGenusNameWidth = 23;

// Predictor positions 6 and 7 are 32-bit integers, the others 32-bit reals.
constexpr bool IsIntegerPredictor(int position) { return position == 6 || position == 7; }

// Each predictor position is one column of 130 sites; a position uses only
// the column of its own kind.
struct SiteTable {
  char station_id[kSiteCount][kStationIdWidth];
  float real_predictor[kPredictorCount + 1][kSiteCount];       // [position][site]
  std::int32_t integer_predictor[kPredictorCount + 1][kSiteCount];
};

// Predictor `position` (1 to 23) of `site`, widened exactly to double.
inline double PredictorValue(const SiteTable& sites, int site, int position) {
  return IsIntegerPredictor(position)
             ? static_cast<double>(sites.integer_predictor[position][site])
             : static_cast<double>(sites.real_predictor[position][site]);
}

// Every table of a run, zero at the start (text fields hold zero bytes).
// Tables of sites by taxa hold each taxon's 130 site values together, site 0
// first: [taxon - 1][site].
struct RunTables {
  char tab_char;
  SiteTable sites;
  char spare_char;
  char family_names[kFamilyCount][kFamilyNameWidth];
  char genus_names[kGenusCount][kGenusNameWidth];
  float family_reference[kFamilyCount][kSiteCount];
  float genus_reference[kGenusCount][kSiteCount];
  MethodParameters parameters;
  float axis_scores[kSiteCount][kAxisCount];
  float distances[kReferenceSiteCount];          // sites 1 to 129
  float family_weighted[kFamilyCount][kSiteCount];
  float genus_weighted[kGenusCount][kSiteCount];
  std::int32_t reference_flags[kReferenceSiteCount];  // sites 1 to 129
};

}  // namespace model

#endif  // RUN_RUN_TABLES_H_
