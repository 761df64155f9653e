/*
 * Puts a run's results into words on the console and on disk. The free-form writer makes the echo
 * and the flag header, the formatted writer the records with fixed fields. WriteLevelFiles derives
 * counts, widths, formats and file names from the level alone, so both levels share one path.
 * Items added between BeginWrite and EndWrite belong to that one write.
 */
#include "run/output_files.h"

#include "text/formatted_writer.h"
#include "text/free_form_writer.h"
#include "text/output_channel.h"
#include "text/text_file.h"

namespace model {
namespace {

// Read once, at compile time, rather than once per record.
constexpr RecordFormat kFamilyValueFormat("(A17,F5.2)");
constexpr RecordFormat kGenusValueFormat("(A23,F5.2)");
constexpr RecordFormat kFlagFormat("(A15,A1,I5)");

}  // namespace

void EchoTestSite(Console& console_state, const SiteTable& sites, int echo_count) {
  OutputChannel console = ConsoleChannel(console_state);
  FreeFormWriter writer;
  writer.BeginWrite(console);
  // Positions count from 1; the second index 0 is the test site.
  for (int position = 1; position <= echo_count; ++position) {
    if (IsIntegerPredictor(position)) {
      writer.AddInteger(sites.Integer(position, 0));
    } else {
      writer.AddReal(sites.real_predictor[position][0]);
    }
  }
  writer.EndWrite();
}

void WriteLevelFiles(OpenFiles& files, TaxonLevel level, const char* names, const float* expected,
                     const SiteTable& sites, const char& tab_char,
                     const std::int32_t* reference_flags) {
  const bool family = level == TaxonLevel::kFamily;
  const int taxon_count = family ? kFamilyCount : kGenusCount;
  const int name_width = family ? kFamilyNameWidth : kGenusNameWidth;
  const RecordFormat& value_format = family ? kFamilyValueFormat : kGenusValueFormat;

  TextFile& value_file = OpenTextFile(files, family ? "fbio.txt" : "gbio.txt", OpenStatus::kCreateIfMissing);
  TextFile& flag_file = OpenTextFile(files, family ? "fref.txt" : "gref.txt", OpenStatus::kCreateIfMissing);
  OutputChannel values = FileChannel(value_file);
  OutputChannel flags = FileChannel(flag_file);

  FormattedWriter record;
  for (int taxon = 0; taxon < taxon_count; ++taxon) {
    record.BeginWrite(values, value_format);
    // The names lie end to end in one flat block, so the third name (taxon 2) starts at 2 *
    // name_width, and the width is passed because no terminator separates them.
    record.AddText(names + taxon * name_width, static_cast<std::size_t>(name_width));
    record.AddReal(expected[taxon]);
    record.EndWrite();
  }

  FreeFormWriter header;
  header.BeginWrite(flags);
  header.AddText("StationID", 9);
  header.AddText(&tab_char, 1);
  // Both titles have 7 characters, so one length serves either level.
  header.AddText(family ? "F_RefID" : "G_RefID", 7);
  header.EndWrite();

  for (int site = 1; site <= kReferenceSiteCount; ++site) {
    record.BeginWrite(flags, kFlagFormat);
    record.AddText(sites.station_id[site], kStationIdWidth);
    record.AddText(&tab_char, 1);
    // Sites count from 1 but flags from 0: site 1 takes reference_flags[0]. Site 0, the test site,
    // gets no record.
    record.AddInteger(reference_flags[site - 1]);
    record.EndWrite();
  }
}

}  // namespace model
