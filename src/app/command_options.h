// Every option the command line knows, in one table: its name, the kind of value it
// takes and how that value is read, its default, a one-line meaning and the start-up
// setting it fills. The start-up settings, the check of a command line and --help all
// read this table, so an option exists in all three or in none.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/clparameters.h"

struct TStartupSettings;

// How an option's value is read. The three flag rules differ on purpose: each follows
// what the option has always meant, and all of them take a lone `--name` as "1".
enum class TOptionKind {
  FlagOnlyOne,     // on only for the value 1
  FlagUnlessZero,  // on for any value but 0
  FlagNonZero,     // on for a number other than 0
  Number,          // an integer
  Path,            // a file or folder; a leading ~/ is the home folder
  Filter,          // a filter expression; '…' stands for "…"
  Command,         // --help, --version: does something instead of running
};

// Where the option's help line goes.
enum class TOptionGroup { Output, Filter, Csv, FileTypes, Picture, Program };

using TSettingField = std::variant<std::monostate, bool TStartupSettings::*, int TStartupSettings::*,
                                   std::string TStartupSettings::*, std::u16string TStartupSettings::*>;

struct TOptionSpec {
  std::string_view Name;     // as --help writes it; matched without regard to case
  TOptionKind Kind;
  TOptionGroup Group;
  std::string_view Absent;   // the value that applies when the option is absent or empty
  std::string_view Meaning;  // one line for --help
  TSettingField Field;       // the start-up setting it fills (none for commands)
  bool TStartupSettings::*Given = nullptr;  // set when the option was given a value
  int64_t Min = INT32_MIN, Max = INT32_MAX;   // the numbers a Number option accepts
};

// The table, in the order --help lists it.
std::span<const TOptionSpec> CommandOptions();
// The option called `name` (any letter case), or nullptr.
const TOptionSpec* FindCommandOption(std::string_view name);

// Flags and commands stand alone (a lone `--name` means "1"); every other kind needs
// its value after "=".
bool TakesLoneForm(TOptionKind kind);
// FILE, N, TEXT or FOLDER: the placeholder --help shows after `=`; empty for flags and
// commands.
std::string_view ValuePlaceholder(const TOptionSpec& option);
// The default as --help shows it: "on", "off", "1920", or "none".
std::string DefaultText(const TOptionSpec& option);

// A path value with a leading "~/" (or a lone "~") made the home folder; anything else
// as given. Used for every path option, since the shell leaves ~ after "=" alone.
std::string ExpandHomeFolder(const std::string& path);
// The value of path option `name`, home folder expanded; empty when absent.
std::string PathOption(const TCommandLine& commandLine, std::string_view name);

// The text a filter option gives the filter language: apostrophes become quotes, blanks
// around OR bars go. `origin`, when given, receives for every unit of the result the
// index of the unit of `given` it came from, so that a problem can be shown where the
// user typed it.
std::u16string FilterOptionText(std::u16string_view given, std::vector<size_t>* origin = nullptr);
