#include "run/input_files.h"

#include "text/free_form_reader.h"
#include "text/text_file.h"

namespace model {
namespace {

constexpr const char* kTestSiteFile = "testsitepre.txt";

// The 23 predictor values of one site, in file order: integers at
// positions 6 and 7, reals everywhere else.
void ReadPredictorItems(FreeFormReader& reader, SiteTable& sites, int site) {
  for (int position = 1; position <= kPredictorCount; ++position) {
    if (IsIntegerPredictor(position)) {
      reader.ReadInteger(sites.integer_predictor[position][site]);
    } else {
      reader.ReadReal(sites.real_predictor[position][site]);
    }
  }
}

}  // namespace

void ReadTestSite(OpenFiles& files, RunTables& tables) {
  TextFile& file = OpenInputFile(files, kTestSiteFile, OpenStatus::kMustExist);
  FreeFormReader reader;
  reader.BeginRead(file);
  ReadPredictorItems(reader, tables.sites, 0);
  reader.EndRead();
  CloseTextFile(files, file);
}

void ReadReferencePredictors(OpenFiles& files, RunTables& tables, const char* file_name) {
  TextFile& file = OpenInputFile(files, file_name, OpenStatus::kMustExist);
  FreeFormReader reader;
  // The header line is skipped whatever it holds.
  reader.BeginRead(file);
  reader.EndRead();
  for (int site = 1; site <= kReferenceSiteCount; ++site) {
    reader.BeginRead(file);
    reader.ReadText(tables.sites.station_id[site], kStationIdWidth);
    reader.ReadText(&tables.spare_char, 1);
    ReadPredictorItems(reader, tables.sites, site);
    reader.EndRead();
  }
  CloseTextFile(files, file);
}

void ReadTaxaFile(OpenFiles& files, RunTables& tables, TaxonLevel level) {
  const bool family = level == TaxonLevel::kFamily;
  const char* file_name = family ? "referencefamily.txt" : "referencegenus.txt";
  const int taxon_count = family ? kFamilyCount : kGenusCount;
  const int name_width = family ? kFamilyNameWidth : kGenusNameWidth;
  char* names = family ? &tables.family_names[0][0] : &tables.genus_names[0][0];
  float* reference = family ? &tables.family_reference[0][0] : &tables.genus_reference[0][0];

  TextFile& file = OpenInputFile(files, file_name, OpenStatus::kCreateIfMissing);
  FreeFormReader reader;
  reader.BeginRead(file);
  reader.ReadText(tables.sites.station_id[0], kStationIdWidth);
  reader.ReadText(&tables.spare_char, 1);
  for (int taxon = 0; taxon < taxon_count; ++taxon) {
    reader.ReadText(names + taxon * name_width, name_width);
  }
  reader.EndRead();

  // Record i describes site i, whatever its identifier says; the identifier
  // replaces the one read for that site before.
  for (int site = 1; site <= kReferenceSiteCount; ++site) {
    reader.BeginRead(file);
    reader.ReadText(tables.sites.station_id[site], kStationIdWidth);
    reader.ReadText(&tables.spare_char, 1);
    for (int taxon = 0; taxon < taxon_count; ++taxon) {
      reader.ReadReal(reference[taxon * kSiteCount + site]);
    }
    reader.EndRead();
  }
}

}  // namespace model
