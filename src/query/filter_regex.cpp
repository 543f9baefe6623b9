/*
 * Compiles filter expressions with PCRE2 in 16-bit mode and searches UTF-16 names with them.
 * Compile builds the code once and tries JIT; Search and Find share one match path through the
 * calling thread's match data, context and JIT stack. Each thread's state is created on its first
 * search and freed when the thread ends, so concurrent searches write only their own state.
 */
#include "query/filter_regex.h"

// Must be defined before pcre2.h is included so that the plain pcre2 names resolve to the 16-bit
// functions, matching char16_t text.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {

// Bounds on one search, so that a pathological expression costs a bounded time per entry.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;

// Everything a search writes, one per thread.
struct TThreadMatchState {
  pcre2_match_data* Data = nullptr;
  pcre2_match_context* Context = nullptr;
  pcre2_jit_stack* Stack = nullptr;

  TThreadMatchState() {
    // One pair of offsets is enough: the filter only asks whether there is a match.
    Data = pcre2_match_data_create(1, nullptr);
    Context = pcre2_match_context_create(nullptr);
    Stack = pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr);
    if (Context) {
      pcre2_set_match_limit(Context, kMatchLimit);
      pcre2_set_depth_limit(Context, kDepthLimit);
      // When the stack could not be made, JIT matching runs on PCRE2's default stack instead.
      if (Stack) pcre2_jit_stack_assign(Context, nullptr, Stack);
    }
  }
  ~TThreadMatchState() {
    pcre2_match_data_free(Data);
    pcre2_match_context_free(Context);
    pcre2_jit_stack_free(Stack);
  }
};

TThreadMatchState& ThreadState() {
  thread_local TThreadMatchState state;
  return state;
}

}  // namespace

std::unique_ptr<TRegExpr> TRegExpr::Compile(std::u16string_view pattern, std::string* error) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  const uint32_t options = PCRE2_CASELESS | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, &errorCode, &errorOffset, nullptr);
  if (!code) {
    if (error) {
      PCRE2_UCHAR message[256];
      const int n = pcre2_get_error_message(errorCode, message, 256);
      error->clear();
      // The message is copied unit by unit into a narrow string, so any non-ASCII unit becomes
      // '?'. A negative n (message error) copies nothing.
      for (int i = 0; i < n; ++i) *error += message[i] < 0x80 ? static_cast<char>(message[i]) : '?';
    }
    return nullptr;
  }
  // A failed JIT compile is not an error: FJit stays false and searches use the interpreter.
  const bool jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
  return std::unique_ptr<TRegExpr>(new TRegExpr(code, jit));
}

TRegExpr::~TRegExpr() { pcre2_code_free(FCode); }

bool TRegExpr::Search(std::u16string_view subject) const {
  TThreadMatchState& st = ThreadState();
  // Without match data, every search reports no match.
  if (!st.Data) return false;
  const auto* s = reinterpret_cast<PCRE2_SPTR>(subject.data());
  const int rc = FJit ? pcre2_jit_match(FCode, s, subject.size(), 0, 0, st.Data, st.Context)
                      : pcre2_match(FCode, s, subject.size(), 0, 0, st.Data, st.Context);
  return rc >= 0;  // 0: matched, with more groups than the one pair of offsets holds
}

bool TRegExpr::Find(std::u16string_view subject, size_t& start, size_t& length) const {
  TThreadMatchState& st = ThreadState();
  if (!st.Data) return false;
  const auto* s = reinterpret_cast<PCRE2_SPTR>(subject.data());
  const int rc = FJit ? pcre2_jit_match(FCode, s, subject.size(), 0, 0, st.Data, st.Context)
                      : pcre2_match(FCode, s, subject.size(), 0, 0, st.Data, st.Context);
  if (rc < 0) return false;
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(st.Data);
  if (offsets[1] < offsets[0] || offsets[1] > subject.size()) return false;  // \K tricks
  start = offsets[0];
  length = offsets[1] - offsets[0];
  return true;
}
