// Splits the text of an exported CSV/TSV file into rows of fields.
//
// Fields are separated by the separator; a field that starts with a double quote runs to
// the next quote that is not doubled, so it may hold the separator, line breaks and
// (doubled) quotes, which is how names that Linux allows are written. Rows end with
// CR LF or LF outside quotes; a byte-order mark at the very start is skipped.
//
// The text is untrusted: a quote closed in the middle of a field, a quote never closed,
// a row longer than kMaxRowBytes or with more than kMaxFields fields gives the row a
// Fault, and reading goes on after the end of its physical line. Nothing about the input
// can make the reader fail, and its memory stays within the two limits: a line of
// nothing but separators costs no more than one of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class TCsvRowFault : uint8_t {
  None,
  TextAfterQuote,  // a quoted field closed before its end
  UnclosedQuote,   // a quoted field still open at the end of the text
  TooLong,         // more than kMaxRowBytes of field text
  TooManyFields,   // more than kMaxFields fields
};

struct TCsvRow {
  std::vector<std::string_view> Fields;  // into the reader; valid until the next row
  std::vector<uint8_t> Quoted;           // per field: it was written in quotes
  int64_t Line = 0;                      // physical line the row starts on, from 1
  TCsvRowFault Fault = TCsvRowFault::None;  // with a fault, Fields is empty
};

class TCsvRowReader {
 public:
  // Fills up to `size` bytes of `buffer`; 0 at the end of the text.
  using TReadFn = std::function<size_t(char* buffer, size_t size)>;
  static constexpr size_t kBufferSize = 1 << 20;
  static constexpr size_t kMaxRowBytes = 4 << 20;
  // An export writes at most 22 fields; the rest is room for columns yet to come.
  static constexpr size_t kMaxFields = 64;

  TCsvRowReader(TReadFn read, char separator);
  // Reads a text held in memory.
  TCsvRowReader(std::string_view text, char separator);

  // The next row; false at the end of the text.
  bool Next(TCsvRow& row);
  // Bytes of the text consumed so far.
  uint64_t BytesRead() const { return FConsumed + FPos; }
  // Bytes the reader holds for its buffer and the current row.
  size_t MemoryBytes() const;

 private:
  int Peek();
  void Advance() { ++FPos; }
  bool Refill();
  void SkipLine();
  // Appends one byte to the row's text; false when the row has grown too long.
  bool Append(char c);

  TReadFn FRead;
  std::vector<char> FBuffer;
  const char* FData = nullptr;
  size_t FPos = 0, FEnd = 0;
  uint64_t FConsumed = 0;  // bytes before FData
  bool FAtEnd = false;
  bool FStarted = false;
  char FSeparator;
  int64_t FLine = 1;
  std::string FText;               // the current row's field contents, unquoted
  std::vector<size_t> FFieldEnds;  // end of each field in FText
};
