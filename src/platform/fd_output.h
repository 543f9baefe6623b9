// An output stream onto an open file descriptor (a pipe), with a buffer of its own, for
// writers that take a std::ostream.
#pragma once

#include <ostream>
#include <streambuf>
#include <vector>

class TFdOutputBuffer : public std::streambuf {
 public:
  TFdOutputBuffer(int fd, size_t bufferSize);
  ~TFdOutputBuffer() override;

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  bool Flush();
  int FFd;
  std::vector<char> FBuffer;
};

// The stream; a failed write (a closed pipe, a full disk) sets badbit.
class TFdOutputStream : public std::ostream {
 public:
  TFdOutputStream(int fd, size_t bufferSize = 1 << 20) : std::ostream(nullptr), FBuf(fd, bufferSize) {
    rdbuf(&FBuf);
  }

 private:
  TFdOutputBuffer FBuf;
};
