#include "app/main/headless_outputs.h"

#include "app/config_keys.h"
#include "app/ini_file.h"
#include "export/headless_exports.h"

namespace {

std::vector<std::string> CsvExport(THeadlessContext& ctx, const std::string&) {
  const TIniFile config(ctx.ConfigFilePath);
  return ExportCsvHeadless(ctx.Settings, ctx.Scan.m, ctx.ds, ctx.Tree, ctx.StartTime, DecimalPlacesSetting(config));
}

std::vector<std::string> FileTypesExport(THeadlessContext& ctx, const std::string&) {
  return {ExportFileTypesHeadless(ctx.Settings, ctx.Scan.m, ctx.StartTime)};
}

}  // namespace

const std::vector<THeadlessOutput>& HeadlessOutputs() {
  // One row per output, in the order they are written; a writer of nullptr means the
  // output is not built yet, and asking for it fails the run.
  static const std::vector<THeadlessOutput> outputs = {
      {"export", "the CSV export", &TStartupSettings::Export, CsvExport},
      {"exportfiletypes", "the file-types export", &TStartupSettings::ExportFileTypes, FileTypesExport},
      {"treemapimagefile", "the treemap image", &TStartupSettings::TreemapImageFile, nullptr},
  };
  return outputs;
}
