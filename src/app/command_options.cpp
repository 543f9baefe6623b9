/*
 * Holds the option table and the small lookups built on it: finding an option by name regardless
 * of case, deciding whether a kind may stand alone, and turning an option into the placeholder and
 * default that --help shows. Each row binds a name to a value kind, help group, absent value,
 * meaning and a pointer to the start-up setting it fills. A row may also carry a pointer to a
 * marker set when the option was given, and a numeric range. Path values go through home-folder
 * expansion, and filter text through apostrophe and bar normalisation that can record, for each
 * resulting unit, where it came from in the typed text.
 */
#include "app/command_options.h"

#include <array>

#include "app/startup_settings.h"
#include "base/ascii_case.h"
#include "platform/user_folders.h"
#include "query/filter_parse.h"
#include "treemap/treemap_bitmap.h"

namespace {

using S = TStartupSettings;
using K = TOptionKind;
using G = TOptionGroup;

// Bounds both picture sides by the treemap bitmap's own limit, used as the Max of the width and
// height rows below.
constexpr int kMaxSide = TTreemapBitmap::kMaxSide;

// Row order is the order --help lists them. Rows of one group must stay together, because
// CommandLineHelp prints a heading whenever the group changes, so splitting a group would print
// its heading twice. Numbers without Min and Max accept any 32-bit int. Absent is read per kind by
// DefaultText: exportpercentofparent, a FlagUnlessZero flag with "0", shows off, while
// exportfolders, of the same kind with "", shows on.
const std::array kOptions = {
    TOptionSpec{"export", K::Path, G::Output, "",
                "the folders and files as CSV (TSV for a .tsv FILE), a file per source", &S::Export},
    TOptionSpec{"exportfiletypes", K::Path, G::Output, "", "the file-types table as CSV", &S::ExportFileTypes},
    TOptionSpec{"treemapimagefile", K::Path, G::Output, "", "the treemap as a PNG picture", &S::TreemapImageFile},
    TOptionSpec{"dumpmftfile", K::Path, G::Output, "",
                "the NTFS target's Master File Table, instead of scanning", &S::DumpMFTFile},

    TOptionSpec{"filter", K::Filter, G::Filter, "", "keep only the entries that match", &S::Filter},
    TOptionSpec{"filterexclude", K::Filter, G::Filter, "", "leave out the entries that match", &S::FilterExclude},
    TOptionSpec{"filterfullpath", K::FlagUnlessZero, G::Filter, "",
                "filters look at whole paths; =0: at names only", &S::FilterFullPath, &S::FilterFullPathGiven},

    TOptionSpec{"sortby", K::Number, G::Csv, "0",
                "row order: 0 name, 1 size, 2 allocated, 3 modified (1-3 largest first)", &S::SortBy,
                &S::SortByGiven},
    TOptionSpec{"exportfolders", K::FlagUnlessZero, G::Csv, "", "write folder rows", &S::ExportFolders},
    TOptionSpec{"exportfiles", K::FlagUnlessZero, G::Csv, "", "write file rows", &S::ExportFiles},
    TOptionSpec{"exportmaxdepth", K::Number, G::Csv, "0", "deepest folder level written (0: all)",
                &S::ExportMaxDepth},
    TOptionSpec{"exportlimit", K::Number, G::Csv, "0", "at most N rows (0: no limit)", &S::ExportLimit},
    TOptionSpec{"exportdrivecapacity", K::FlagNonZero, G::Csv, "1", "add the drive's capacity and free space",
                &S::ExportDriveCapacity},
    TOptionSpec{"exportalldates", K::FlagNonZero, G::Csv, "", "add the last-access and created dates",
                &S::ExportAllDates},
    TOptionSpec{"exportallsizes", K::FlagNonZero, G::Csv, "",
                "add each folder's own totals, without its sub-folders", &S::ExportAllSizes},
    TOptionSpec{"exportsplitfilename", K::FlagNonZero, G::Csv, "",
                "add root, folder, name and extension columns", &S::ExportSplitFileName},
    TOptionSpec{"exportpercentofparent", K::FlagUnlessZero, G::Csv, "0", "add a percent-of-parent column",
                &S::ExportPercentOfParent},
    TOptionSpec{"exportmftrecno", K::FlagNonZero, G::Csv, "", "add the record-number columns",
                &S::ExportMftRecNo},
    TOptionSpec{"exportUTCTime", K::FlagNonZero, G::Csv, "", "write times in UTC instead of local time",
                &S::ExportUTCTime},

    TOptionSpec{"sortbyfiletypes", K::Number, G::FileTypes, "1",
                "row order: 0 extension, 1 size, 2 allocated (1-2 largest first)", &S::SortByFileTypes,
                &S::SortByFileTypesGiven},

    TOptionSpec{"treemapimagewidth", K::Number, G::Picture, "1920", "width in pixels", &S::TreemapImageWidth,
                nullptr, 1, kMaxSide},
    TOptionSpec{"treemapimageheight", K::Number, G::Picture, "1080", "height in pixels", &S::TreemapImageHeight,
                nullptr, 1, kMaxSide},
    TOptionSpec{"treemapimagegray", K::FlagOnlyOne, G::Picture, "", "in shades of grey", &S::TreemapImageGray},
    TOptionSpec{"treemapimagefreespace", K::FlagOnlyOne, G::Picture, "", "show the drive's free space",
                &S::TreemapImageFreeSpace},
    TOptionSpec{"treemapimageshowallocated", K::FlagOnlyOne, G::Picture, "",
                "size the rectangles by allocated size", &S::TreemapImageShowAllocated},

    TOptionSpec{"admin", K::FlagOnlyOne, G::Program, "",
                "read NTFS drives' Master File Table, asking for the rights", &S::Admin},
    TOptionSpec{"configfolder", K::Path, G::Program, "", "the folder of Quorvel3.ini, instead of ~/.config/Quorvel",
                &S::ConfigFolder},
    TOptionSpec{"debug", K::FlagOnlyOne, G::Program, "", "write a debug log into ~/.local/state/Quorvel3/DebugLogs",
                &S::Debug},
    TOptionSpec{"runningas", K::FlagOnlyOne, G::Program, "",
                "set by the program itself when it restarts with raised rights", &S::RunningAs},
    TOptionSpec{"help", K::Command, G::Program, "", "show this help and end", {}, nullptr},
    TOptionSpec{"version", K::Command, G::Program, "", "show the version and end", {}, nullptr},
};

}  // namespace

// Exposes the table as a span over the static array; its rows live for the whole program, so
// returned pointers stay valid.
std::span<const TOptionSpec> CommandOptions() { return kOptions; }

// A linear scan in table order where the first match wins, so names must differ in more than
// letter case; for example "--exportutctime" finds exportUTCTime.
const TOptionSpec* FindCommandOption(std::string_view name) {
  for (const TOptionSpec& o : kOptions)
    if (AsciiEqualNoCase(o.Name, name)) return &o;
  return nullptr;
}

// Number, Path and Filter are the kinds left out: each needs its value after "=".
bool TakesLoneForm(TOptionKind kind) {
  return kind == K::FlagOnlyOne || kind == K::FlagUnlessZero || kind == K::FlagNonZero || kind == K::Command;
}

// The only Program-group Path option, configfolder, names a folder; every other Path option names
// a file.
std::string_view ValuePlaceholder(const TOptionSpec& option) {
  switch (option.Kind) {
    case K::Number: return "N";
    case K::Filter: return "TEXT";
    case K::Path: return option.Group == G::Program ? "FOLDER" : "FILE";
    default: return {};
  }
}

// Each flag kind reads Absent by its own rule. Example: exportdrivecapacity is FlagNonZero with
// "1", so it shows on; treemapimagegray is FlagOnlyOne with "", so it shows off. Path, Filter and
// Command options show none.
std::string DefaultText(const TOptionSpec& option) {
  const std::string absent(option.Absent);
  switch (option.Kind) {
    case K::FlagOnlyOne: return absent == "1" ? "on" : "off";
    case K::FlagUnlessZero: return absent == "0" ? "off" : "on";
    case K::FlagNonZero: return absent.empty() || absent == "0" ? "off" : "on";
    case K::Number: return absent;
    default: return "none";
  }
}

// Only a lone "~" or a leading "~/" is expanded; "~name/..." and a tilde elsewhere are kept. When
// no home folder is known, the path comes back unchanged. Example: "~/a.csv" with home /home/u
// becomes /home/u/a.csv, since substr(1) keeps the slash.
std::string ExpandHomeFolder(const std::string& path) {
  if (path != "~" && !path.starts_with("~/")) return path;
  const std::string home = HomeFolder();
  return home.empty() ? path : home + path.substr(1);
}

// An absent option gives an empty value, which ExpandHomeFolder returns unchanged.
std::string PathOption(const TCommandLine& cl, std::string_view name) {
  return ExpandHomeFolder(cl.GetParamValue(name));
}

// Each step keeps its own map: ApostrophesToQuotes maps its output back to `given`, and
// CompactOrBars maps the compacted text back to that output. The first map is filled only when the
// caller asked for `origin`.
std::u16string FilterOptionText(std::u16string_view given, std::vector<size_t>* origin) {
  std::vector<size_t> quoted;
  const std::u16string text = ApostrophesToQuotes(given, origin ? &quoted : nullptr);
  std::u16string compact = CompactOrBars(text, origin);
  // Composes the two maps: each entry, an index into the quoted text, is replaced by the index in
  // `given` that quoted unit came from.
  if (origin)
    for (size_t& at : *origin) at = quoted[at];
  return compact;
}
