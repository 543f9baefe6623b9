// A regular expression of the filter language: PCRE2 on UTF-16 text, case-insensitive,
// compiled and JIT-compiled once when the filter is parsed.
//
// One compiled expression is searched from several threads at once (the directory walk
// matches one exclude filter from all its workers), so everything a search writes (match
// data, JIT stack) belongs to the calling thread; the compiled code is only read.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_16;

class TRegExpr {
 public:
  // Nil when the pattern does not compile (the filter then treats it as text); `error`,
  // when given, then receives the reason.
  static std::unique_ptr<TRegExpr> Compile(std::u16string_view pattern, std::string* error = nullptr);
  ~TRegExpr();
  TRegExpr(const TRegExpr&) = delete;
  TRegExpr& operator=(const TRegExpr&) = delete;

  // Unanchored search. Names that are not valid UTF-16 (escaped raw bytes) are searched
  // too; the invalid units simply match nothing. A search that exceeds the match limit
  // (catastrophic backtracking) counts as no match.
  bool Search(std::u16string_view subject) const;
  // The first match's place in `subject` (for highlighting it); false without a match.
  bool Find(std::u16string_view subject, size_t& start, size_t& length) const;

 private:
  explicit TRegExpr(pcre2_real_code_16* code, bool jit) : FCode(code), FJit(jit) {}
  pcre2_real_code_16* FCode;
  bool FJit;
};
