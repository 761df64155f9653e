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
constexpr int kFirstIntegerPosition = 6;
constexpr int kIntegerPositionCount = 2;
constexpr bool IsIntegerPredictor(int position) {
  return position >= kFirstIntegerPosition &&
         position < kFirstIntegerPosition + kIntegerPositionCount;
}

// Each predictor position is one column of 130 sites, of its own kind.
struct SiteTable {
  char station_id[kSiteCount][kStationIdWidth];
  // [position][site]; the columns of the integer positions are unused.
  float real_predictor[kPredictorCount + 1][kSiteCount];
  std::int32_t integer_predictor[kIntegerPositionCount][kSiteCount];

  // Integer predictor `position` (6 or 7) of `site`.
  std::int32_t& Integer(int position, int site) {
    return integer_predictor[position - kFirstIntegerPosition][site];
  }
  const std::int32_t& Integer(int position, int site) const {
    return integer_predictor[position - kFirstIntegerPosition][site];
  }
};

// Predictor `position` (1 to 23) of `site`, widened exactly to double.
inline double PredictorValue(const SiteTable& sites, int site, int position) {
  return IsIntegerPredictor(position) ? static_cast<double>(sites.Integer(position, site))
                                      : static_cast<double>(sites.real_predictor[position][site]);
}

}  // namespace model

#endif  // CORE_SITE_TABLE_H_
