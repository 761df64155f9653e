#include "run/input_files.h"

#include "core/run_failure.h"
#include "text/free_form_reader.h"
#include "text/text_file.h"

namespace model {
namespace {

constexpr const char* kTestSiteFile = "testsitepre.txt";

// Where one read of a file stands, for the report of a read that fails.
struct ReadPlace {
  const char* record;  // "test site", "header line", "header" or "reference site"
  int site;            // the reference site, or 0 for a record without a number
  int leading_values;  // the identifier and the further value before the columns, or none
  const char* column;  // what the values after them are: "predictor", "family", ...
  int value_count;     // how many values the read takes
};

// Adds to a read failure's condition which record it stands in and which
// of its values, or for the end of the file how many were still wanted:
// "(reference site 57, value 12: predictor 10)".
void AddPlace(RunFailure& failure, const ReadPlace& place, int item) {
  AppendCondition(failure, " (");
  AppendCondition(failure, place.record);
  if (place.site > 0) {
    AppendCondition(failure, " ");
    AppendConditionNumber(failure, place.site);
  }
  if (place.value_count == 0 || item == 0) {
    AppendCondition(failure, ")");
    return;
  }
  if (failure.number == 6501) {
    AppendCondition(failure, ": ");
    AppendConditionNumber(failure, place.value_count - item + 1);
    AppendCondition(failure, " of its ");
    AppendConditionNumber(failure, place.value_count);
    AppendCondition(failure, " values still wanted)");
    return;
  }
  if (place.leading_values == 0) {
    AppendCondition(failure, ", ");
  } else {
    AppendCondition(failure, ", value ");
    AppendConditionNumber(failure, item);
    if (item == 2) {
      AppendCondition(failure, ")");
      return;
    }
    AppendCondition(failure, ": ");
  }
  if (item == 1 && place.leading_values > 0) {
    AppendCondition(failure, "identifier)");
    return;
  }
  AppendCondition(failure, place.column);
  AppendCondition(failure, " ");
  AppendConditionNumber(failure, item - place.leading_values);
  AppendCondition(failure, ")");
}

// One read statement of `read`'s items; a read failure leaves with its
// place added.
template <typename ReadItems>
void ReadRecord(FreeFormReader& reader, TextFile& file, const ReadPlace& place,
                ReadItems&& read_items) {
  try {
    reader.BeginRead(file);
    read_items();
    reader.EndRead();
  } catch (RunFailure& failure) {
    if (failure.statement == Statement::kRead) AddPlace(failure, place, reader.ItemNumber());
    throw;
  }
}

// The 23 predictor values of one site, in file order: integers at
// positions 6 and 7, reals everywhere else (one column of the table for
// each position).
void ReadPredictorItems(FreeFormReader& reader, SiteTable& sites, int site) {
  static_assert(!IsIntegerPredictor(5) && IsIntegerPredictor(6) && IsIntegerPredictor(7) &&
                !IsIntegerPredictor(8));
  reader.ReadReals(&sites.real_predictor[1][site], kSiteCount, 5);
  reader.ReadInteger(sites.Integer(6, site));
  reader.ReadInteger(sites.Integer(7, site));
  reader.ReadReals(&sites.real_predictor[8][site], kSiteCount, kPredictorCount - 7);
}

}  // namespace

void ReadTestSite(OpenFiles& files, RunTables& tables) {
  TextFile& file = OpenInputFile(files, kTestSiteFile, OpenStatus::kMustExist);
  FreeFormReader reader;
  ReadRecord(reader, file, ReadPlace{"test site", 0, 0, "predictor", kPredictorCount},
             [&] { ReadPredictorItems(reader, tables.sites, 0); });
  CloseTextFile(files, file);
}

void ReadReferencePredictors(OpenFiles& files, RunTables& tables, const char* file_name) {
  TextFile& file = OpenInputFile(files, file_name, OpenStatus::kMustExist);
  FreeFormReader reader;
  // The header line is skipped whatever it holds.
  ReadRecord(reader, file, ReadPlace{"header line", 0, 0, "", 0}, [] {});
  for (int site = 1; site <= kReferenceSiteCount; ++site) {
    ReadRecord(reader, file, ReadPlace{"reference site", site, 2, "predictor", kPredictorCount + 2},
               [&] {
                 reader.ReadText(tables.sites.station_id[site], kStationIdWidth);
                 reader.ReadText(&tables.spare_char, 1);
                 ReadPredictorItems(reader, tables.sites, site);
               });
  }
  CloseTextFile(files, file);
}

void ReadTaxaFile(OpenFiles& files, RunTables& tables, TaxonLevel level, WeightedMean* mean,
                  const float* site_weights) {
  const bool family = level == TaxonLevel::kFamily;
  const char* file_name = family ? "referencefamily.txt" : "referencegenus.txt";
  const int taxon_count = TaxonCount(level);
  const int name_width = NameWidth(level);
  char* names = family ? &tables.family_names[0][0] : &tables.genus_names[0][0];
  float* const row = tables.taxa_row;

  TextFile& file = OpenInputFile(files, file_name, OpenStatus::kCreateIfMissing);
  FreeFormReader reader;
  ReadRecord(reader, file,
             ReadPlace{"header", 0, 2, family ? "family name" : "genus name", taxon_count + 2},
             [&] {
               reader.ReadText(tables.sites.station_id[0], kStationIdWidth);
               reader.ReadText(&tables.spare_char, 1);
               for (int taxon = 0; taxon < taxon_count; ++taxon) {
                 reader.ReadText(names + taxon * name_width, name_width);
               }
             });

  // Record i describes site i, whatever its identifier says; the identifier
  // replaces the one read for that site before.
  for (int site = 1; site <= kReferenceSiteCount; ++site) {
    ReadRecord(reader, file,
               ReadPlace{"reference site", site, 2, family ? "family" : "genus", taxon_count + 2},
               [&] {
                 reader.ReadText(tables.sites.station_id[site], kStationIdWidth);
                 reader.ReadText(&tables.spare_char, 1);
                 // One row serves every record: an item that receives no
                 // value is +0, as in a table that starts out zero.
                 reader.ReadRealsOrZero(row, taxon_count);
               });
    if (mean != nullptr) mean->AddRow(site_weights[site - 1], row);
  }
}

}  // namespace model
