/*
 * Reads every row of the option table into a fresh TStartupSettings, each by the rule of its kind.
 * One process-wide copy is kept: SetStartupSettings replaces it and StartupSettings returns it.
 * TreeSortOrder maps the sortby number to an order.
 */
#include "app/startup_settings.h"

#include "app/command_options.h"
#include "app/int_text.h"
#include "base/name_codec.h"

namespace {

TStartupSettings& Store() {
  // A function-local static, created on its first use, so no call order among static objects
  // matters.
  static TStartupSettings settings;
  return settings;
}

}  // namespace

TStartupSettings ReadStartupSettings(const TCommandLine& cl) {
  TStartupSettings s;
  for (const TOptionSpec& o : CommandOptions()) {
    // An option that is not given yields the row's Absent text, so defaults pass through the same
    // rule.
    const std::string value = cl.GetParamValue(o.Name, o.Absent);
    switch (o.Kind) {
      case TOptionKind::FlagOnlyOne: s.*std::get<bool TStartupSettings::*>(o.Field) = value == "1"; break;
      case TOptionKind::FlagUnlessZero: s.*std::get<bool TStartupSettings::*>(o.Field) = value != "0"; break;
      case TOptionKind::FlagNonZero:
        // A value that is no number is off (the command-line check refuses it first).
        s.*std::get<bool TStartupSettings::*>(o.Field) = IntegerOr(value, 0) != 0;
        break;
      case TOptionKind::Number:
        // For example, "abc" with Absent "1080" gives 1080. A non-numeric Absent gives 0.
        s.*std::get<int TStartupSettings::*>(o.Field) = static_cast<int>(IntegerOr(value, IntegerOr(o.Absent, 0)));
        break;
      case TOptionKind::Path: s.*std::get<std::string TStartupSettings::*>(o.Field) = ExpandHomeFolder(value); break;
      case TOptionKind::Filter:
        s.*std::get<std::u16string TStartupSettings::*>(o.Field) = FilterOptionText(NameFromBytes(value));
        break;
      // Command rows set no field, but they still record Given below.
      case TOptionKind::Command: break;
    }
    if (o.Given) s.*o.Given = cl.HasParam(o.Name);
  }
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
