// The tables that a run owns, zero when the run begins.
#ifndef RUN_RUN_TABLES_H_
#define RUN_RUN_TABLES_H_

#include <cstdint>

#include "core/site_table.h"
#include "variants/program_definitions.h"

namespace model {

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
