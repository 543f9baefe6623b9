#include "app/headless_outputs.h"

#include <memory>

#include "app/config_keys.h"
#include "app/config_text.h"
#include "app/ini_file.h"
#include "app/headless_exports.h"
#include "query/file_type_stats.h"
#include "treemap/treemap_image.h"

namespace {

std::vector<std::string> CsvExport(THeadlessContext& ctx, const std::string&) {
  const TIniFile config(ctx.ConfigFilePath);
  TScanResults& r = ctx.Results;
  return ExportCsvHeadless(ctx.Settings, r.m, r.ds, r.Tree, ctx.StartTime, DecimalPlacesSetting(config));
}

std::vector<std::string> FileTypesExport(THeadlessContext& ctx, const std::string&) {
  return {ExportFileTypesHeadless(ctx.Settings, ctx.Results.FileTypes, ctx.StartTime, ctx.Describe)};
}

std::vector<std::string> TreemapImage(THeadlessContext& ctx, const std::string& given) {
  const TStartupSettings& s = ctx.Settings;
  const TTreemapImageOptions options{given, s.TreemapImageWidth, s.TreemapImageHeight, s.TreemapImageGray,
                                     s.TreemapImageFreeSpace, s.TreemapImageShowAllocated};
  // Colours and decimals come from the user's configuration, read once and never written.
  auto config = std::make_shared<const TIniFile>(ctx.ConfigFilePath);
  const TConfigValueReader read = [config](std::string_view key) -> std::optional<std::u16string> {
    if (auto value = config->Find(kMainSection, key)) return DecodeConfigText(*value);
    return std::nullopt;
  };
  const THeadlessFileTypeFilter filter{s.Filter, s.FilterExclude, s.FilterFullPath};
  TScanResults& r = ctx.Results;
  TTreemapImageSources sources{r.Tree, r.m, r.ds, read, &filter};
  sources.Text = ctx.TreemapText;
  return {WriteTreemapImage(options, ctx.StartTime, sources)};
}

}  // namespace

const std::vector<THeadlessOutput>& HeadlessOutputs() {
  // One row per output, in the order they are written; a writer of nullptr means the
  // output is not built yet, and asking for it fails the run.
  static const std::vector<THeadlessOutput> outputs = {
      {"export", "the CSV export", &TStartupSettings::Export, CsvExport},
      {"exportfiletypes", "the file-types export", &TStartupSettings::ExportFileTypes, FileTypesExport},
      {"treemapimagefile", "the treemap image", &TStartupSettings::TreemapImageFile, TreemapImage},
  };
  return outputs;
}
