// The tables that a run owns, zero when the run begins.
#ifndef RUN_RUN_TABLES_H_
#define RUN_RUN_TABLES_H_

#include <cstdint>

#include "core/site_table.h"
#include "variants/program_definitions.h"

namespace model {

// Every table of a run, zero at the start (text fields hold zero bytes).
// The reference values of the taxa are not kept: each site's row goes into
// its level's weighted mean as it is read.
struct RunTables {
  char tab_char;
  SiteTable sites;
  char spare_char;
  char family_names[kFamilyCount][kFamilyNameWidth];
  char genus_names[kGenusCount][kGenusNameWidth];
  // The reference values of the site whose record is being read, zero
  // before each record, so that an item that receives no value is 0.
  float taxa_row[kGenusCount];
  // Each level's expected values and the flags of sites 1 to 129.
  float family_expected[kFamilyCount];
  float genus_expected[kGenusCount];
  std::int32_t family_flags[kReferenceSiteCount];
  std::int32_t genus_flags[kReferenceSiteCount];
  // A level's weighing, one level after the other.
  MethodParameters parameters;
  float axis_scores[kSiteCount][kAxisCount];
  float distances[kReferenceSiteCount];  // sites 1 to 129
};

}  // namespace model

#endif  // RUN_RUN_TABLES_H_
