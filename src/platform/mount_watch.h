// Notice of file systems being mounted and unmounted (a USB stick plugged in, a share
// connected): the kernel marks /proc/self/mountinfo "exceptional" for poll() once after
// each change of the process's mount table. An event loop watches Fd() for that
// condition; nothing polls on a timer of its own.
#pragma once

class TMountTableWatch {
 public:
  // Opens the mount table; Fd() is -1 when it cannot be opened (nothing is then seen).
  TMountTableWatch();
  ~TMountTableWatch();
  TMountTableWatch(const TMountTableWatch&) = delete;
  TMountTableWatch& operator=(const TMountTableWatch&) = delete;

  int Fd() const { return FFd; }
  // Whether the table changed since the last look (the event loop's or this one's),
  // without waiting.
  bool Changed() const;

 private:
  int FFd = -1;
};
