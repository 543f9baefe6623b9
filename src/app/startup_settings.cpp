#include "app/startup_settings.h"

#include "app/int_text.h"
#include "base/name_codec.h"
#include "query/filter_parse.h"

namespace {

// The readings of the option table.
struct TOptionReader {
  const TCommandLine& cl;

  std::string Text(const char* name) const { return cl.GetParamValue(name); }
  bool OnlyOne(const char* name) const { return cl.GetParamValue(name) == "1"; }
  bool UnlessZero(const char* name) const { return cl.GetParamValue(name) != "0"; }
  int Integer(const char* name, int fallback) const {
    return static_cast<int>(IntegerOr(cl.GetParamValue(name), fallback));
  }
  // On when the value is a number other than 0; a value that is no number is off.
  bool NonZero(const char* name, const char* absent = "0") const {
    return IntegerOr(cl.GetParamValue(name, absent), 0) != 0;
  }
  std::u16string Filter(const char* name) const {
    return CompactOrBars(ApostrophesToQuotes(NameFromBytes(cl.GetParamValue(name))));
  }
};

TStartupSettings& Store() {
  static TStartupSettings settings;
  return settings;
}

}  // namespace

TStartupSettings ReadStartupSettings(const TCommandLine& cl) {
  const TOptionReader r{cl};
  TStartupSettings s;
  s.Debug = r.OnlyOne("debug");
  s.Export = r.Text("export");
  s.ExportFileTypes = r.Text("exportfiletypes");
  s.Filter = r.Filter("filter");
  s.FilterExclude = r.Filter("filterexclude");
  s.FilterFullPath = r.UnlessZero("filterfullpath");
  s.FilterFullPathGiven = cl.HasParam("filterfullpath");
  s.ExportFolders = r.UnlessZero("exportfolders");
  s.ExportFiles = r.UnlessZero("exportfiles");
  s.SortBy = r.Integer("sortby", 0);
  s.SortByGiven = cl.HasParam("sortby");
  s.SortByFileTypes = r.Integer("sortbyfiletypes", 1);
  s.SortByFileTypesGiven = cl.HasParam("sortbyfiletypes");
  s.ExportMftRecNo = r.NonZero("exportmftrecno");
  s.ExportAllDates = r.NonZero("exportalldates");
  s.ExportAllSizes = r.NonZero("exportallsizes");
  s.ExportSplitFileName = r.NonZero("exportsplitfilename");
  s.ExportDriveCapacity = r.NonZero("exportdrivecapacity", "1");
  // Off when absent, but on for any given value other than "0".
  s.ExportPercentOfParent = cl.HasParam("exportpercentofparent") && r.UnlessZero("exportpercentofparent");
  s.ExportMaxDepth = r.Integer("exportmaxdepth", 0);
  s.ExportLimit = r.Integer("exportlimit", 0);
  s.ExportUTCTime = r.NonZero("exportUTCTime");
  s.DumpMFTFile = r.Text("dumpmftfile");
  s.TreemapImageFile = r.Text("treemapimagefile");
  s.TreemapImageWidth = r.Integer("treemapimagewidth", 1920);
  s.TreemapImageHeight = r.Integer("treemapimageheight", 1080);
  s.TreemapImageGray = r.OnlyOne("treemapimagegray");
  s.TreemapImageFreeSpace = r.OnlyOne("treemapimagefreespace");
  s.TreemapImageShowAllocated = r.OnlyOne("treemapimageshowallocated");
  s.Admin = r.OnlyOne("admin");
  s.ConfigFolder = r.Text("configfolder");
  s.RunningAs = r.OnlyOne("runningas");
  return s;
}

void SetStartupSettings(const TStartupSettings& settings) { Store() = settings; }
const TStartupSettings& StartupSettings() { return Store(); }

TTreeSortOrder TreeSortOrder(int sortBy) {
  switch (sortBy) {
    case 1: return TTreeSortOrder::SizeDescending;
    case 2: return TTreeSortOrder::AllocatedDescending;
    case 3: return TTreeSortOrder::ModifiedDescending;
    default: return TTreeSortOrder::NameAscending;
  }
}
