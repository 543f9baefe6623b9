#include "app/command_line_check.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "app/command_options.h"
#include "app/int_text.h"
#include "base/ascii_case.h"
#include "base/name_codec.h"
#include "query/filter_parse.h"

namespace {

// Insertions, deletions, substitutions and swaps of neighbours, one each.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The fewest edits that make `a` appear somewhere inside `b`.
size_t SubstringDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> previous(b.size() + 1, 0), current(b.size() + 1);
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j)
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
    std::swap(previous, current);
  }
  return *std::min_element(previous.begin(), previous.end());
}

bool IsSubsequence(std::string_view a, std::string_view b) {
  size_t j = 0;
  for (char c : a) {
    j = b.find(c, j);
    if (j == std::string_view::npos) return false;
    ++j;
  }
  return true;
}

// The option as written, up to its "=".
std::string Written(const std::string& arg) { return arg.substr(0, arg.find('=')); }

// A filter text the filter language would read as something else than written: the
// reason and the character (counted from 1 in the text as typed) where it starts.
std::string FilterProblem(const std::string& value) {
  const std::u16string given = NameFromBytes(value);
  std::vector<size_t> origin;
  const std::u16string text = FilterOptionText(given, &origin);
  TFilters_AND filters;
  bool wholePath = false;
  std::optional<TFilterProblem> problem;
  ParseFilter(text, filters, wholePath, &problem);
  FreeFilters(filters);
  if (!problem) return {};
  const size_t at = problem->Offset < origin.size() ? origin[problem->Offset] : given.size();
  size_t character = 1;
  for (size_t i = 0; i < at; ++i) {
    // The second half of a surrogate pair is no character of its own.
    const bool secondHalf = i > 0 && given[i] >= 0xDC00 && given[i] <= 0xDFFF && given[i - 1] >= 0xD800 &&
                            given[i - 1] <= 0xDBFF;
    if (!secondHalf) ++character;
  }
  return problem->Reason + " at character " + std::to_string(character);
}

std::string ValueProblem(const TOptionSpec& spec, const TCommandLine::TOption& o, const std::string& written) {
  const std::string name = "--" + std::string(spec.Name);
  int64_t number = 0;
  switch (spec.Kind) {
    case TOptionKind::FlagOnlyOne:
    case TOptionKind::FlagUnlessZero:
    case TOptionKind::FlagNonZero:
      if (!TryParseInteger(o.Value, number))
        return written + "=" + o.Value + ": give 1 or 0 (" + name + " alone means 1)";
      return {};
    case TOptionKind::Number:
      if (!TryParseInteger(o.Value, number)) return written + "=" + o.Value + ": not a whole number";
      if (number < spec.Min || number > spec.Max)
        return written + "=" + o.Value + ": must be from " + std::to_string(spec.Min) + " to " +
               std::to_string(spec.Max);
      return {};
    case TOptionKind::Filter:
      if (std::string why = FilterProblem(o.Value); !why.empty()) return written + ": " + why;
      return {};
    default:
      return {};
  }
}

}  // namespace

std::string ClosestOptionName(std::string_view unknown) {
  const std::string given = AsciiLowered(unknown);
  if (given.empty()) return {};
  const size_t limit = given.size() <= 4 ? 1 : given.size() <= 8 ? 2 : 3;
  // Lower is better: first by how the name was found (a few edits, then the start of a
  // name, then a part of one with at most one edit, then its letters in order), then by
  // how far it is, then the shorter name.
  std::optional<std::tuple<int, size_t, size_t>> best;
  std::string_view bestName;
  for (const TOptionSpec& o : CommandOptions()) {
    const std::string name = AsciiLowered(o.Name);
    std::optional<std::tuple<int, size_t, size_t>> score;
    if (const size_t d = EditDistance(given, name); d <= limit)
      score.emplace(0, d, name.size());
    else if (name.starts_with(given))
      score.emplace(1, name.size() - given.size(), name.size());
    else if (given.size() >= 4 && SubstringDistance(given, name) <= 1)
      score.emplace(2, SubstringDistance(given, name), name.size());
    else if (given.size() >= 4 && IsSubsequence(given, name))
      score.emplace(3, name.size() - given.size(), name.size());
    if (score && (!best || *score < *best)) {
      best = score;
      bestName = o.Name;
    }
  }
  return std::string(bestName);
}

std::string CommandLineProblem(const TCommandLine& cl) {
  const std::vector<std::string>& args = cl.Args();
  for (const TCommandLine::TOption& o : cl.Options()) {
    const std::string written = Written(args[o.Arg]);
    if (o.Name == "uninstall" || o.Name == "setlanguage") {
      if (o.Arg == 0 && o.Lone) continue;
      return written + " is a command of its own and comes first: quorvel -" + o.Name +
             (o.Name == "setlanguage" ? " CODE" : "");
    }
    const TOptionSpec* spec = FindCommandOption(o.Name);
    if (!spec) {
      const std::string closest = ClosestOptionName(o.Name);
      return "unknown option " + written + (closest.empty() ? "" : "; did you mean --" + closest + "?") +
             " (quorvel --help lists them all)";
    }
    if (o.Lone && !TakesLoneForm(spec->Kind)) {
      // `--export out.csv`: the value went into the next argument, which would otherwise
      // be scanned as a target. Show the line as it was meant, when it can have been.
      const std::string form = "--" + std::string(spec->Name) + "=" + std::string(ValuePlaceholder(*spec));
      const std::string next = o.Arg + 1 < args.size() ? args[o.Arg + 1] : std::string();
      int64_t number = 0;
      const bool meant = !next.empty() && next[0] != '-' &&
                         (spec->Kind != TOptionKind::Number || TryParseInteger(next, number));
      return written + " needs a value: write " + form + (meant ? " (" + written + "=" + next + ")" : "");
    }
    if (o.Value.empty()) continue;  // the default applies
    if (std::string why = ValueProblem(*spec, o, written); !why.empty()) return why;
  }
  return {};
}
