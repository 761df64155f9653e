// The two taxon levels of a run and the sizes each fixes.
#ifndef CORE_TAXON_LEVEL_H_
#define CORE_TAXON_LEVEL_H_

#include "core/site_table.h"

namespace model {

// A run handles the family level first, then the genus level.
enum class TaxonLevel { kFamily, kGenus };

constexpr int TaxonCount(TaxonLevel level) {
  return level == TaxonLevel::kFamily ? kFamilyCount : kGenusCount;
}

constexpr int NameWidth(TaxonLevel level) {
  return level == TaxonLevel::kFamily ? kFamilyNameWidth : kGenusNameWidth;
}

}  // namespace model

#endif  // CORE_TAXON_LEVEL_H_
