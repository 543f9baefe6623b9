/*
 * Splits the arguments once, in the constructor, into option records and plain arguments, and
 * keeps every raw argument so that options can be shown as written. The getters search the option
 * records in order, so the first occurrence of a name wins. A process-wide copy lives in a
 * function-local static that SetAppCommandLine replaces and the free getters read.
 */
#include "app/clparameters.h"

#include "base/ascii_case.h"

#include <algorithm>
#include <utility>

namespace {

// The text after the dashes of an option argument; nothing for a plain argument.
std::optional<std::string_view> OptionBody(std::string_view arg) {
  // Two dashes are tested first, so "--x" yields "x" and "---x" yields "-x"; a lone "-" or an
  // empty argument is plain.
  if (arg.size() >= 2 && arg[0] == '-' && arg[1] == '-') return arg.substr(2);
  if (arg.size() >= 2 && arg[0] == '-') return arg.substr(1);
  return std::nullopt;
}

bool IsCommand(std::string_view arg, std::string_view name) {
  const auto body = OptionBody(arg);
  return body && AsciiEqualNoCase(*body, name);
}

TCommandLine& ProcessCommandLineStore() {
  static TCommandLine line;
  return line;
}

}  // namespace

TCommandLine::TCommandLine(std::vector<std::string> args) : FArgs(std::move(args)) {
  bool optionsEnded = false;
  for (size_t i = 0; i < FArgs.size(); ++i) {
    const std::string& arg = FArgs[i];
    // Only the first "--" ends the options; any later one is kept as a plain argument.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    const auto body = optionsEnded ? std::nullopt : OptionBody(arg);
    if (!body) {
      FPlain.push_back(arg);
      continue;
    }
    const size_t eq = body->find('=');
    const bool lone = eq == std::string_view::npos;
    // The name before the first "=" is lowered and the rest is kept as written: "--Size=10" gives
    // size and "10", "--Debug" gives debug and "1" marked lone, and "--a=b=c" gives a and "b=c".
    FOptions.push_back({AsciiLowered(body->substr(0, eq)), lone ? std::string("1") : std::string(body->substr(eq + 1)),
                        i, lone});
  }
}

TCommandLine TCommandLine::FromArgv(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // argv[0], the program name, is skipped, and a null entry becomes an empty string.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return TCommandLine(std::move(args));
}

std::optional<std::string> TCommandLine::Option(std::string_view name) const {
  const std::string key = AsciiLowered(name);
  for (const TOption& o : FOptions)
    if (o.Name == key) return o.Value;
  return std::nullopt;
}

std::string TCommandLine::GetParamValue(std::string_view name, std::string_view fallback) const {
  // Only the first occurrence counts, also when its value is empty.
  const auto value = Option(name);
  return value && !value->empty() ? *value : std::string(fallback);
}

std::string TCommandLine::GetPlainParam(int n) const {
  // An n out of range, including 0 and negatives, gives an empty string.
  return n >= 1 && static_cast<size_t>(n) <= FPlain.size() ? FPlain[static_cast<size_t>(n) - 1]
                                                            : std::string();
}

std::string TCommandLine::GetOptionParams() const {
  std::string out;
  // FArgs is indexed by o.Arg, so the argument appears as typed rather than with the lowered name.
  for (const TOption& o : FOptions) out += " \"" + FArgs[o.Arg] + "\"";
  return out;
}

std::vector<std::string> TCommandLine::OptionArgs() const {
  std::vector<std::string> out;
  for (const TOption& o : FOptions) out.push_back(FArgs[o.Arg]);
  return out;
}

bool TCommandLine::IsUninstall() const { return !FArgs.empty() && IsCommand(FArgs[0], "uninstall"); }

std::optional<std::string> TCommandLine::SetLanguageCode() const {
  if (FArgs.size() < 2 || !IsCommand(FArgs[0], "setlanguage")) return std::nullopt;
  // An option in second place is not a language code: `-setlanguage --debug` starts
  // normally rather than storing "--debug" as the language.
  const std::string& code = FArgs[1];
  if (code.empty() || code[0] == '-') return std::nullopt;
  return code;
}

std::u16string ApostrophesToQuotes(std::u16string_view text, std::vector<size_t>* origin) {
  std::u16string out;
  out.reserve(text.size());
  if (origin) origin->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (origin) origin->push_back(i);
    if (text[i] != u'\'') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == u'\'') {
      out += u'\'';
      ++i;
    } else {
      out += u'"';
    }
  }
  return out;
}

void SetAppCommandLine(TCommandLine commandLine) { ProcessCommandLineStore() = std::move(commandLine); }
const TCommandLine& AppCommandLine() { return ProcessCommandLineStore(); }
std::string GetParamValue(std::string_view name, std::string_view fallback) {
  return AppCommandLine().GetParamValue(name, fallback);
}
std::string GetPlainParam(int n) { return AppCommandLine().GetPlainParam(n); }
std::string GetOptionParams() { return AppCommandLine().GetOptionParams(); }
