// The `quorvel` program as a person runs it: in a folder of the test's own, with its
// configuration there too, its exit status, standard output and standard error.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ntfs_images.h"
#include "support/temp_folder.h"

struct TProgramRun {
  int Status = -1;
  std::string Stdout, Stderr;
  std::string FirstErrorLine() const { return Stderr.substr(0, Stderr.find('\n')); }
};

// Runs quorvel with `args` in `tmp` (relative names land there) and with `tmp`/config
// as its configuration folder, without a display. `environment` goes before the
// program on the shell's line: "HOME=/x", "env -u XDG_RUNTIME_DIR".
inline TProgramRun RunQuorvel(const TTempFolder& tmp, const std::vector<std::string>& args,
                              const std::string& environment = {}) {
  using ntfs_images::ShellQuote;
  // The configuration goes last: -uninstall and -setlanguage count only as the first
  // argument.
  // Never on a display: a run that would open the window says so instead.
  std::string cmd = "cd " + ShellQuote(tmp.Path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                    environment + " " + ShellQuote(QV_QUORVEL);
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  cmd += " " + ShellQuote("--configfolder=" + tmp / "config");
  const std::string err = tmp / "stderr.txt";
  TProgramRun r;
  r.Stdout = ntfs_images::RunCapture(cmd + " 2>" + ShellQuote(err), &r.Status);
  std::ifstream in(err);
  r.Stderr.assign(std::istreambuf_iterator<char>(in), {});
  return r;
}
