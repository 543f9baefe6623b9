#include "app/main/headless_outputs.h"

const std::vector<THeadlessOutput>& HeadlessOutputs() {
  // One row per output; a writer of nullptr means the output is not built yet, and
  // asking for it fails the run.
  static const std::vector<THeadlessOutput> outputs = {
      {"export", "the CSV export", &TStartupSettings::Export, nullptr},
      {"exportfiletypes", "the file-types export", &TStartupSettings::ExportFileTypes, nullptr},
      {"treemapimagefile", "the treemap image", &TStartupSettings::TreemapImageFile, nullptr},
  };
  return outputs;
}
