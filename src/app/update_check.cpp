/*
 * Holds the update check's rules without any network use. DueUpdateCheck decides whether to ask
 * and which address to use. ParseUpdateAnswer takes VERSION and INFOURL out of the reply.
 * AnswerOffersUpdate compares the reply's version with OwnVersion and accepts only a web page.
 */
#include "app/update_check.h"

#include "base/ascii_case.h"

#ifndef QV_VERSION
// Without a build-time version the own version is "0", so any answer with a version above 0 counts
// as newer.
#define QV_VERSION "0"
#endif

std::string OwnVersion() { return QV_VERSION; }

TUpdateAnswer ParseUpdateAnswer(std::string_view body) {
  TUpdateAnswer a;
  size_t pos = 0;
  while (pos < body.size()) {
    size_t nl = body.find('\n', pos);
    if (nl == std::string_view::npos) nl = body.size();
    std::string_view line = body.substr(pos, nl - pos);
    // After the last line pos passes the end and the loop stops, so a trailing newline adds no
    // empty line.
    pos = nl + 1;
    // Strips the CR of CRLF line endings, so values do not end in '\r'.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t eq = line.find('=');
    // The split is at the first "=", so "INFOURL=a=b" keeps "a=b" as its value.
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "VERSION") a.Version = value;
    else if (key == "INFOURL") a.InfoUrl = value;
  }
  return a;
}

double VersionNumber(std::string_view v) {
  // Digits, at most one ".", digits: anything else (a sign, blanks, "1.2.3") is no number.
  double whole = 0, fraction = 0, scale = 1;
  bool dot = false, digits = false;
  for (char c : v) {
    if (c == '.' && !dot) {
      dot = true;
      continue;
    }
    if (c < '0' || c > '9') return 0;
    digits = true;
    if (dot) {
      // For example, "4.28" gives 4 + 0.2 + 0.08 = 4.28, and "4.3" gives 4.3, the larger. In
      // "1.2.3" the second dot is not a digit, so the result is 0.
      scale /= 10;
      fraction += (c - '0') * scale;
    } else {
      whole = whole * 10 + (c - '0');
    }
  }
  // An empty text or a lone "." has no digits and gives 0.
  return digits ? whole + fraction : 0;
}

bool IsWebAddress(std::string_view url) {
  // Only the first eight characters are lowered, enough to match the scheme; the rest of the
  // address is checked unchanged.
  const std::string lower = AsciiLowered(url.substr(0, 8));
  const size_t hostStart = lower.starts_with("https://") ? 8 : lower.starts_with("http://") ? 7 : 0;
  if (hostStart == 0 || url.size() <= hostStart) return false;
  // A space or control character anywhere in the address refuses it.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool AnswerOffersUpdate(const TUpdateAnswer& answer, std::string_view ownVersion) {
  return VersionNumber(answer.Version) > VersionNumber(ownVersion) && IsWebAddress(answer.InfoUrl);
}

std::optional<TUpdateRequest> DueUpdateCheck(bool optionChecked, bool force, int64_t lastDay, int64_t today,
                                             std::string_view address) {
  if (!optionChecked && !force) return std::nullopt;
  // force skips both the option and the once-a-day rule.
  if (today == lastDay && !force) return std::nullopt;
  TUpdateRequest r;
  r.Day = today;
  r.Url = address;
  // An address with a query already gets "&newinstall=1"; one without gets "?newinstall=1".
  if (lastDay == 0) r.Url += std::string(r.Url.find('?') == std::string::npos ? "?" : "&") + "newinstall=1";
  return r;
}
