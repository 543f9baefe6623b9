// The command line: options, plain arguments and the two start-up commands.
//
// An option is `--name=value` or `-name=value`; `--name` alone has the value "1". Names
// are compared without regard to case, values are kept as written, the first occurrence
// of a name wins, and an empty value counts as absent. An argument beginning with `/` is
// a path and never an option (`/export` is a common folder name); after a lone `--`
// every argument is plain. Arguments come from argv as given: nothing is split or
// unquoted here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCommandLine {
 public:
  struct TOption {
    std::string Name;  // lower case
    std::string Value;
    size_t Arg;        // index into Args()
    bool Lone;         // written without "=", so the value "1" is implied
  };

  TCommandLine() = default;
  // The arguments without the program name.
  explicit TCommandLine(std::vector<std::string> args);
  static TCommandLine FromArgv(int argc, const char* const* argv);

  const std::vector<std::string>& Args() const { return FArgs; }
  // Every option argument in the order given, repeated names included.
  const std::vector<TOption>& Options() const { return FOptions; }
  // The plain arguments (the targets) in the order given.
  const std::vector<std::string>& PlainArgs() const { return FPlain; }

  // The value of the first occurrence of option `name` (possibly empty), or nothing.
  std::optional<std::string> Option(std::string_view name) const;
  // The value of option `name`, or `fallback` when it is absent or empty.
  std::string GetParamValue(std::string_view name, std::string_view fallback = {}) const;
  // The option was given with a non-empty value.
  bool HasParam(std::string_view name) const { return !GetParamValue(name).empty(); }
  // The n-th plain argument (1-based), or empty.
  std::string GetPlainParam(int n) const;
  // Every option argument in the order given, each as a blank and the argument in
  // double quotes (` "--export=x y.csv"`), for the log.
  std::string GetOptionParams() const;
  // The option arguments exactly as given, for handing them to another process.
  std::vector<std::string> OptionArgs() const;

  // `-uninstall` as the very first argument (any letter case, one or two dashes).
  bool IsUninstall() const;
  // The language code of `-setlanguage CODE` as the first two arguments; nothing when
  // the command is not there or has no code (the program then starts normally).
  std::optional<std::string> SetLanguageCode() const;

 private:
  std::vector<std::string> FArgs;
  std::vector<TOption> FOptions;
  std::vector<std::string> FPlain;
};

// Every single ' becomes ", and a doubled '' becomes one ', so that a filter with quoted
// phrases fits into one shell argument: --filter='My Documents'. `origin`, when given,
// receives for every unit of the result the index of the unit of `text` it came from.
std::u16string ApostrophesToQuotes(std::u16string_view text, std::vector<size_t>* origin = nullptr);

// The process's command line, set once at start-up before anything reads it.
void SetAppCommandLine(TCommandLine commandLine);
const TCommandLine& AppCommandLine();
std::string GetParamValue(std::string_view name, std::string_view fallback = {});
std::string GetPlainParam(int n);
std::string GetOptionParams();
