/*
 * Collects stream output in a buffer of its own and passes it to write() on the descriptor when
 * the buffer fills, on sync and on destruction, each time through Flush.
 */
#include "platform/fd_output.h"

#include <unistd.h>

#include <cerrno>

// A zero size becomes one, so overflow always has a slot for its character after a flush.
TFdOutputBuffer::TFdOutputBuffer(int fd, size_t bufferSize) : FFd(fd), FBuffer(bufferSize ? bufferSize : 1) {
  setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
}

TFdOutputBuffer::~TFdOutputBuffer() { Flush(); }

bool TFdOutputBuffer::Flush() {
  const char* p = pbase();
  size_t n = static_cast<size_t>(pptr() - pbase());
  while (n > 0) {
    const ssize_t w = ::write(FFd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
  return true;
}

TFdOutputBuffer::int_type TFdOutputBuffer::overflow(int_type ch) {
  if (!Flush()) return traits_type::eof();
  if (!traits_type::eq_int_type(ch, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
  }
  return traits_type::not_eof(ch);
}

int TFdOutputBuffer::sync() { return Flush() ? 0 : -1; }
