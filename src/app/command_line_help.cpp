/*
 * Builds the --help text by walking the option table in order. A heading goes out whenever the
 * option group changes, and each option becomes a row whose form column is as wide as the widest
 * form in the table, with its meaning and default wrapped beside it. The fixed introduction, the
 * two start-up commands and the closing text with exit statuses and examples surround those rows.
 * VersionText joins the program name with the build's version string.
 */
#include "app/command_line_help.h"

#include <algorithm>
#include <utility>

#include "app/command_options.h"

#ifndef QV_VERSION
// A build that does not define the version still compiles and reports this word.
#define QV_VERSION "unknown"
#endif

namespace {

// Printed first, before any group heading; Row never touches it, so its line breaks stay exactly
// as laid out here.
constexpr std::string_view kIntroduction = R"(Usage: quorvel [OPTION...] [TARGET...]
       quorvel -setlanguage CODE
       quorvel -uninstall

Scans each TARGET and writes what the options ask for. A TARGET is a folder or
a drive's mount point, an NTFS image or block device, a .mft dump or a CSV/TSV
file the program exported; several TARGETs are scanned together, each as a
source of its own. Without an output option the program opens its window and
scans the TARGETs there; without a display to show it on, it says so and ends
with status 2.

An option is --name=value or -name=value. A flag, shown as --name, is on with
--name or --name=1 and off with --name=0. Names ignore case, the first of a
repeated option counts and an empty value means the default. An argument that
begins with / is always a TARGET, and so is every argument after --. In a FILE,
%d stands for the run's date (yyyymmdd) and %t for its time (hhnnss); a FILE or
FOLDER that begins with ~/ is in the home folder.
)";

// The two commands that stand in first place instead of a run.
constexpr std::pair<std::string_view, std::string_view> kCommands[] = {
    {"-setlanguage CODE", "keep CODE (en, zh_CN, ...) as the language and end"},
    {"-uninstall", "remove the file-manager integration and end"},
};

// The leading line break leaves a blank line after the last command row, since Row already ends
// each row with its own newline.
constexpr std::string_view kClosing = R"(
Exit status: 0 when everything asked for was written, 1 when a scan or a write
failed, 2 when the command line is wrong.

Examples:
  quorvel --export=~/usage-%d.csv /home
  quorvel --exportfiletypes=types.csv --filter='*.mp4 | *.mkv >1G' /srv/media
  quorvel --treemapimagefile=disk.png --treemapimagewidth=3840 / /home
  quorvel --export=users.csv --exportmaxdepth=2 --sortby=1 /mnt/windows/Users
  quorvel --dumpmftfile=windows-%d.mft /dev/sdb2
)";

// The heading for the first option of each group; the Filter heading spans two lines through its
// embedded line break. A value outside the enum reaches the final return and gets an empty
// heading.
std::string_view GroupTitle(TOptionGroup group) {
  switch (group) {
    case TOptionGroup::Output: return "What to write (any of these runs without the window):";
    case TOptionGroup::Filter:
      return "Which entries count (every word must match, | separates alternatives, '...'\n"
             "quotes; for example *.txt, >1G, A>=4K, <2020-01-01, >=TODAY-7, =folders):";
    case TOptionGroup::Csv: return "The CSV export (--export):";
    case TOptionGroup::FileTypes: return "The file-types table (--exportfiletypes):";
    case TOptionGroup::Picture: return "The treemap picture (--treemapimagefile):";
    case TOptionGroup::Program: return "The program:";
  }
  return {};
}

// Row measures each line's used length, indentation and form included, against this value.
constexpr size_t kLineWidth = 79;

// Holds two words together when a row is wrapped.
constexpr char kNoBreak = '\x1f';

// The form in a column of `width`, the meaning beside it, wrapped at blanks to fit a
// terminal of 80 columns.
std::string Row(std::string_view form, std::string_view meaning, size_t width) {
  // Meanings start four characters after the widest form: two of indentation before the form and
  // at least two blanks after it. Example: with width 30, every meaning starts at column 34.
  const size_t column = width + 4;
  std::string out = "  " + std::string(form);
  // A form that reaches or passes the column still gets two blanks before its meaning, which moves
  // that first line's meaning to the right.
  out.resize(std::max(out.size() + 2, column), ' ');
  size_t lineStart = 0;
  while (!meaning.empty()) {
    // On the first line lineStart is 0, so the indentation and form count against the room left.
    const size_t room = kLineWidth - (out.size() - lineStart);
    size_t cut = meaning.size();
    if (cut > room) {
      // Breaks at the last blank within room; when there is none, or only one at position 0, it
      // cuts hard at room. Example: room 10 and "keep only the entries" give cut 9, so "keep only"
      // goes on this line.
      cut = meaning.rfind(' ', room);
      if (cut == std::string_view::npos || cut == 0) cut = std::min(room, meaning.size());
    }
    out += meaning.substr(0, cut);
    meaning.remove_prefix(cut);
    while (!meaning.empty() && meaning.front() == ' ') meaning.remove_prefix(1);
    // Continuation lines are indented to the meaning column, and lineStart marks where the new
    // line begins so the next room is measured from there.
    if (!meaning.empty()) {
      out += "\n";
      lineStart = out.size();
      out.append(column, ' ');
    }
  }
  // The no-break character counts as a letter while wrapping, so "(default:" and its value never
  // split across lines; only now does it become a blank.
  std::replace(out.begin(), out.end(), kNoBreak, ' ');
  return out + "\n";
}

// The form column: --name, followed by =PLACEHOLDER for options that take a value.
std::string OptionForm(const TOptionSpec& o) {
  const std::string name = "--" + std::string(o.Name);
  const std::string_view placeholder = ValuePlaceholder(o);
  return placeholder.empty() ? name : name + "=" + std::string(placeholder);
}

}  // namespace

// Two passes over the table: the first finds the widest form so that every meaning lines up in one
// column, and the second writes the rows.
std::string CommandLineHelp() {
  size_t width = 0;
  for (const TOptionSpec& o : CommandOptions()) width = std::max(width, OptionForm(o).size());
  std::string out(kIntroduction);
  bool first = true;
  // The group starts as the enum's first value, so `first` is what forces a heading for the first
  // option even when it belongs to that group.
  TOptionGroup group{};
  for (const TOptionSpec& o : CommandOptions()) {
    if (first || o.Group != group) {
      out += "\n" + std::string(GroupTitle(o.Group)) + "\n";
      group = o.Group;
      first = false;
    }
    std::string meaning(o.Meaning);
    // Commands have no default to show; every other option gets one appended, joined to
    // "(default:" by the no-break character.
    if (o.Kind != TOptionKind::Command) meaning += std::string(" (default:") + kNoBreak + DefaultText(o) + ")";
    out += Row(OptionForm(o), meaning, width);
  }
  out += "\nCommands (each alone, in first place):\n";
  // The start-up commands are not in the option table, yet they use its column width so they line
  // up with the options above.
  for (const auto& [form, meaning] : kCommands) out += Row(form, meaning, width);
  out += kClosing;
  return out;
}

// Joined by literal concatenation, so QV_VERSION must expand to a string literal.
std::string VersionText() { return "quorvel " QV_VERSION "\n"; }
