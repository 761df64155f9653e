// The console echo of the test site and the two output files of a level.
#ifndef RUN_OUTPUT_FILES_H_
#define RUN_OUTPUT_FILES_H_

#include <cstdint>

#include "run/run_tables.h"
#include "text/output_channel.h"
#include "core/taxon_level.h"

namespace model {

// The first echo_count predictor values of site 0 as one free-form write on
// standard output (integers at positions 6 and 7).
void EchoTestSite(Console& console, const SiteTable& sites, int echo_count);

// Opens the level's expected-value file and then its flag file (created
// when missing) and writes them whole: one record per taxon with its name
// and its expected value (from expected), then the flag header and one
// record per reference site. Both files stay open to the end of the run.
void WriteLevelFiles(OpenFiles& files, TaxonLevel level, const char* names, const float* expected,
                     const SiteTable& sites, const char& tab_char,
                     const std::int32_t* reference_flags);

}  // namespace model

#endif  // RUN_OUTPUT_FILES_H_
