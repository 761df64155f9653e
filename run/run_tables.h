// The tables that a run owns, zero when the run begins.
#ifndef RUN_RUN_TABLES_H_
#define RUN_RUN_TABLES_H_

#include <cstdint>

#include "core/site_table.h"
#include "variants/program_definitions.h"

namespace model {

// Every table of a run, zero at the start (text fields hold zero bytes).
// Tables of sites by taxa hold each site's values together, one row per
// site, site 0 first, as the taxa files give them: [site][taxon - 1].
struct RunTables {
  char tab_char;
  SiteTable sites;
  char spare_char;
  char family_names[kFamilyCount][kFamilyNameWidth];
  char genus_names[kGenusCount][kGenusNameWidth];
  // Each level's reference values, and after its weighting routine its
  // weighted values: the routine stores each weighted value over the one
  // reference value it is made of, after reading it, and nothing reads the
  // reference values again. Row 0 (site 0) is never read into, so it is
  // still zero when the weighted mean begins, and then receives the
  // expected values. One table in place of two spares the run the first
  // touches of a second one.
  float family_reference[kSiteCount][kFamilyCount];
  float genus_reference[kSiteCount][kGenusCount];
  MethodParameters parameters;
  float axis_scores[kSiteCount][kAxisCount];
  float distances[kReferenceSiteCount];          // sites 1 to 129
  std::int32_t reference_flags[kReferenceSiteCount];  // sites 1 to 129
};

}  // namespace model

#endif  // RUN_RUN_TABLES_H_
