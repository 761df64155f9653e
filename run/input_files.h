// The reads of the four input files into the run's tables.
#ifndef RUN_INPUT_FILES_H_
#define RUN_INPUT_FILES_H_

#include "numerics/weighted_mean.h"
#include "run/run_tables.h"
#include "text/text_file.h"
#include "core/taxon_level.h"

namespace model {

// "testsitepre.txt": one read of the 23 predictor values into site 0; the
// file is closed after it.
void ReadTestSite(OpenFiles& files, RunTables& tables);

// The reference predictor file: the header line skipped, then for sites 1
// to 129 the identifier, the spare value and 23 predictor values; closed
// after the 129th record.
void ReadReferencePredictors(OpenFiles& files, RunTables& tables, const char* file_name);

// "referencefamily.txt" or "referencegenus.txt" (created empty when
// missing): the header into site 0's identifier, the spare value and the
// taxon names, then 129 records of identifier, spare value and the level's
// reference values, each site's row added to `mean` with its weight from
// site_weights (sites 1 to 129) as it is read; with no mean (the level's
// weighing has failed) the rows are read and dropped. The file stays open
// to the end of the run.
void ReadTaxaFile(OpenFiles& files, RunTables& tables, TaxonLevel level, WeightedMean* mean,
                  const float* site_weights);

}  // namespace model

#endif  // RUN_INPUT_FILES_H_
