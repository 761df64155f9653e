// The fixed sizes of the system and the site table that the readers fill
// and the score functions read.
#ifndef CORE_SITE_TABLE_H_
#define CORE_SITE_TABLE_H_

#include <cstdint>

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

}  // namespace model

#endif  // CORE_SITE_TABLE_H_
