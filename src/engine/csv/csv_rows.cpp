/*
 * Turns a text, pulled in chunks through a read function or held whole in memory, into rows of
 * fields. Peek and Advance walk FData between FPos and FEnd. Refill replaces the buffer when it is
 * used up and adds the old bytes to FConsumed, so BytesRead stays a position in the whole text.
 * Next unquotes each field into FText and records where each one ends in FFieldEnds. Only for a
 * row without a fault does it turn those ends into views into FText, and the views hold until the
 * next call clears it.
 */
#include "engine/csv/csv_rows.h"

#include <cstring>

TCsvRowReader::TCsvRowReader(TReadFn read, char separator)
    : FRead(std::move(read)), FBuffer(kBufferSize), FSeparator(separator) {
  FData = FBuffer.data();
}

// FRead stays empty and FBuffer unused: FData points into the caller's text, which must outlive
// the reader.
TCsvRowReader::TCsvRowReader(std::string_view text, char separator) : FSeparator(separator) {
  FData = text.data();
  FEnd = text.size();
  FAtEnd = true;  // nothing more to read beyond the text
}

bool TCsvRowReader::Refill() {
  if (FAtEnd || !FRead) return false;
  // Refill runs only once FPos has reached FEnd, so the whole buffer has been consumed.
  FConsumed += FEnd;
  FPos = FEnd = 0;
  FEnd = FRead(FBuffer.data(), FBuffer.size());
  if (FEnd == 0) FAtEnd = true;
  return FEnd > 0;
}

int TCsvRowReader::Peek() {
  if (FPos == FEnd && !Refill()) return -1;
  // The cast keeps bytes 0x80 to 0xFF positive, so they never look like the -1 end mark.
  return static_cast<unsigned char>(FData[FPos]);
}

bool TCsvRowReader::Append(char c) {
  // Checked before the push, so FText never grows past kMaxRowBytes.
  if (FText.size() >= kMaxRowBytes) return false;
  FText.push_back(c);
  return true;
}

size_t TCsvRowReader::MemoryBytes() const {
  return FBuffer.capacity() + FText.capacity() + FFieldEnds.capacity() * sizeof(size_t);
}

void TCsvRowReader::SkipLine() {
  for (int c; (c = Peek()) >= 0;) {
    Advance();
    if (c == '\n') {
      ++FLine;
      return;
    }
  }
}

bool TCsvRowReader::Next(TCsvRow& row) {
  if (!FStarted) {
    FStarted = true;
    // Make sure the first three bytes are at hand, however the text is read.
    while (FRead && !FAtEnd && FEnd < 3) {
      const size_t got = FRead(FBuffer.data() + FEnd, FBuffer.size() - FEnd);
      if (got == 0) FAtEnd = true;
      FEnd += got;
    }
    if (FEnd - FPos >= 3 && std::memcmp(FData + FPos, "\xEF\xBB\xBF", 3) == 0) FPos += 3;
  }
  if (Peek() < 0) return false;

  row.Fields.clear();
  row.Quoted.clear();
  row.Fault = TCsvRowFault::None;
  row.Line = FLine;
  FText.clear();
  FFieldEnds.clear();

  for (bool rowDone = false; !rowDone;) {
    // Checked before each new field: a row may end with exactly 64 fields, but starting a 65th
    // gives TooManyFields.
    if (FFieldEnds.size() == kMaxFields) {
      row.Fault = TCsvRowFault::TooManyFields;
      SkipLine();
      break;
    }
    if (Peek() == '"') {
      Advance();
      bool closed = false, tooLong = false;
      for (int c; !closed && !tooLong && (c = Peek()) >= 0;) {
        Advance();
        if (c == '"') {
          // Any byte after a quote other than a second quote closes the field, and so does the end
          // of the text (-1).
          if (Peek() != '"') {
            closed = true;
            break;
          }
          Advance();  // a doubled quote stands for one
        }
        // Line breaks inside quotes still count, so Line stays true for later rows.
        if (c == '\n') ++FLine;
        tooLong = !Append(static_cast<char>(c));
      }
      if (!closed) {
        // An unclosed quote: the rest of the text, or a runaway row.
        row.Fault = tooLong ? TCsvRowFault::TooLong : TCsvRowFault::UnclosedQuote;
        // An unclosed quote has already read to the end of the text, so only a too-long field has
        // a line left to skip.
        if (tooLong) SkipLine();
        break;
      }
      FFieldEnds.push_back(FText.size());
      row.Quoted.push_back(1);
      const int c = Peek();
      if (c == FSeparator) {
        Advance();
        continue;
      }
      // A CR is dropped only before LF or the end: "x"\rY is still TextAfterQuote.
      if (c == '\r') Advance();
      const int after = Peek();
      if (after < 0 || after == '\n') {
        if (after == '\n') {
          Advance();
          ++FLine;
        }
        rowDone = true;
      } else {
        row.Fault = TCsvRowFault::TextAfterQuote;
        SkipLine();
        break;
      }
    } else {
      const size_t fieldStart = FText.size();
      int c;
      while ((c = Peek()) >= 0 && c != FSeparator && c != '\n') {
        // Plain bytes are copied a run at a time.
        const char* start = FData + FPos;
        const char* stop = start;
        const char* end = FData + FEnd;
        while (stop < end && *stop != FSeparator && *stop != '\n') ++stop;
        const size_t n = static_cast<size_t>(stop - start);
        // A run that would pass the limit is not appended; c is then still a plain byte, which the
        // check below turns into TooLong.
        if (FText.size() + n > kMaxRowBytes) break;
        FText.append(start, n);
        FPos += n;
      }
      if (c >= 0 && c != FSeparator && c != '\n') {
        row.Fault = TCsvRowFault::TooLong;
        SkipLine();
        break;
      }
      // Only a CR at the end of the line or the text is removed; one before a separator stays in
      // the field.
      if (c != FSeparator && FText.size() > fieldStart && FText.back() == '\r')
        FText.pop_back();  // the CR of a CR LF line end
      FFieldEnds.push_back(FText.size());
      row.Quoted.push_back(0);
      if (c >= 0) Advance();  // the separator or the LF
      if (c == '\n') ++FLine;
      // A separator at the very end gives one more, empty field on the next pass: "a," reads as
      // two fields.
      rowDone = c != FSeparator;
    }
  }

  // A faulted row is still returned, so the caller can report its line.
  if (row.Fault != TCsvRowFault::None) {
    row.Quoted.clear();
    return true;
  }
  size_t begin = 0;
  for (size_t end : FFieldEnds) {
    row.Fields.emplace_back(FText.data() + begin, end - begin);
    begin = end;
  }
  return true;
}
