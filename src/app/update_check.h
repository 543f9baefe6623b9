// The update check's rules, without the network: whether a check is due, the address
// asked, reading the answer and comparing versions. The window's HTTP client
// (ui/update_checker.h) fetches the answer and shows the update bar.
//
// The answer is plain text, one "KEY=value" per line (split at the first "="), of which
// VERSION (the newest version, a decimal number) and INFOURL (the page describing it)
// count, upper case exactly, the last of each winning. Nothing is downloaded but that
// short text, and only an http(s) page is ever opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The maker's service; the configuration key UpdateCheckAddress replaces it (tests point
// it at a server of their own).
inline constexpr std::string_view kDefaultUpdateCheckAddress = "https://updates.quorvel.org/check?product=quorvel";
// The program's own version, the one an answer is compared with.
std::string OwnVersion();

// An answer longer than this is not an update notice; the client stops reading it.
inline constexpr int64_t kMaxUpdateAnswerBytes = 64 * 1024;

struct TUpdateAnswer {
  std::string Version;
  std::string InfoUrl;
};
TUpdateAnswer ParseUpdateAnswer(std::string_view body);

// A version as a decimal number with "." as the separator ("4.3" is more than "4.28");
// text that is not such a number counts as 0.
double VersionNumber(std::string_view version);

// Whether an answer names a newer version than `ownVersion`, with a page to show: the
// page must be an http or https address.
bool AnswerOffersUpdate(const TUpdateAnswer& answer, std::string_view ownVersion);
bool IsWebAddress(std::string_view url);

// The check to make now: nothing when the option is off and the user did not ask, or
// when the automatic check already ran today. `lastDay` is LastUpdateCheck (0: never),
// `today` the local date's day number.
struct TUpdateRequest {
  std::string Url;  // the address, with "newinstall=1" added on the very first check
  int64_t Day = 0;  // to store as LastUpdateCheck before asking
};
std::optional<TUpdateRequest> DueUpdateCheck(bool optionChecked, bool force, int64_t lastDay, int64_t today,
                                             std::string_view address);
