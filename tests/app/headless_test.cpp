// Runs without the window: the order and outcome of the outputs (in process, with
// outputs of the test's own), and the `quorvel` program end to end with its exit status
// and its one-line reasons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/headless_run.h"
#include "app/startup.h"
#include "base/name_codec.h"
#include "support/ntfs_images.h"
#include "support/quorvel_program.h"
#include "support/temp_folder.h"

namespace {

using ntfs_images::Fixture;
using ntfs_images::RunCapture;
using ntfs_images::ShellQuote;

// One headless run inside a fresh temporary folder. PrepareStartup reads the command line with the
// configuration folder set inside that folder, a system folder that is never created, and the
// en_US locale.
struct THeadlessCase {
  TTempFolder Tmp;
  // Tests may replace CommandLine and Startup.Settings after construction; Run uses whatever they
  // hold at that point.
  TCommandLine CommandLine;
  TStartup Startup;

  explicit THeadlessCase(std::vector<std::string> args) {
    // Appended last, so every case keeps its configuration inside Tmp, even one with no arguments.
    args.push_back("--configfolder=" + Tmp / "config");
    CommandLine = TCommandLine(std::move(args));
    TStartupEnvironment env;
    env.ConfigRules.CommandLineFolder = Tmp / "config";
    env.ConfigRules.SystemFolder = Tmp / "no-system-folder";
    env.LocaleName = "en_US";
    Startup = PrepareStartup(CommandLine, env);
  }
  // keepResults, when given, receives ownership of the scan results from RunHeadless.
  THeadlessOutcome Run(const std::vector<THeadlessOutput>& outputs,
                       std::function<void(std::unique_ptr<TScanResults>)> keepResults = nullptr) {
    THeadlessEnvironment env;
    // Reports every volume as readable, so no scan is refused on that ground.
    env.Scan.CanReadVolume = [](const std::string&) { return true; };
    env.KeepResults = std::move(keepResults);
    return RunHeadless(Startup, CommandLine, outputs, env);
  }
};

// An output of the test's own: writes the scanned totals to the file it is given.
THeadlessWriter TotalsWriter(std::vector<std::string>* calls = nullptr) {
  // Captures calls by value. A file that cannot be opened becomes a thrown error, which is how a
  // failed output reaches the run's message; on success the writer returns the one path it wrote.
  return [calls](THeadlessContext& ctx, const std::string& given) {
    if (calls) calls->push_back(given);
    std::ofstream out(given);
    if (!out) throw std::runtime_error("Could not create " + given);
    // Writes one line per non-null store: the root's total size.
    for (const auto& s : ctx.Results.m)
      if (s) out << s->MFTRoot->SubFoldersTotSize() << "\n";
    return std::vector<std::string>{given};
  };
}

}  // namespace

TEST(Headless, ScansAndWritesTheOutputsInTheirOrder) {
  // These arguments only shape the initial startup, since the command line is replaced below.
  THeadlessCase run({"", "--exportfiletypes=", "--sortby=2"});
  run.Tmp.Dir("data");
  run.Tmp.File("data/a", 300);
  run.Tmp.File("data/b", 700);
  run.CommandLine = TCommandLine({run.Tmp / "data", "--export=" + run.Tmp / "first.txt",
                                  "--treemapimagefile=" + run.Tmp / "second.txt", "--sortby=2"});
  // Settings are read again from the new command line, so Export and TreemapImageFile hold the two
  // file names.
  run.Startup.Settings = ReadStartupSettings(run.CommandLine);

  std::vector<std::string> calls;
  TTreeSort sort;
  size_t diskFigures = 0;
  // The middle output has no writer and its option is unset; it is passed over without error, and
  // the other two run in list order.
  const std::vector<THeadlessOutput> outputs = {
      {"export", "the first", &TStartupSettings::Export, TotalsWriter(&calls)},
      {"exportfiletypes", "not asked", &TStartupSettings::ExportFileTypes, nullptr},
      {"treemapimagefile", "the second",
       &TStartupSettings::TreemapImageFile,
       [&](THeadlessContext& ctx, const std::string& given) {
         // Captured inside the writer, while ctx.Results is still alive.
         sort = ctx.Results.Tree.Sort();
         diskFigures = ctx.Results.ds.size();
         return TotalsWriter(&calls)(ctx, given);
       }},
  };
  const THeadlessOutcome outcome = run.Run(outputs);
  EXPECT_EQ(outcome.ExitStatus, 0) << outcome.Message;
  EXPECT_EQ(calls, (std::vector<std::string>{run.Tmp / "first.txt", run.Tmp / "second.txt"}));
  EXPECT_EQ(outcome.Written, calls);
  EXPECT_EQ(sort, TreeSortForSortBy(2));  // the tree is in the command line's order
  // One disk-figure entry for the single scanned folder.
  EXPECT_EQ(diskFigures, 1u);
  std::ifstream in(run.Tmp / "first.txt");
  uint64_t total = 0;
  in >> total;
  // 300 + 700 bytes from the two files.
  EXPECT_EQ(total, 1000u);
  // Nothing is written to the configuration by a headless run.
  EXPECT_FALSE(std::filesystem::exists(run.Tmp / "config/Quorvel3.ini"));
}

// The program leaves the scan's memory to the system at its end: the results must reach
// it only once every output is finished, whether the outputs succeeded or failed, and
// still whole.
TEST(Headless, TheResultsOutliveTheRunWhenSomebodyKeepsThem) {
  const THeadlessWriter failing = [](THeadlessContext&, const std::string&) -> std::vector<std::string> {
    throw std::runtime_error("Could not write x: No space left on device");
  };
  // Both passes must hand over the results exactly once, after the writer has run, and the exit
  // status must follow the writer.
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing output" : "output written");
    THeadlessCase run({});
    run.Tmp.Dir("data");
    run.Tmp.File("data/a", 300);
    run.CommandLine = TCommandLine({run.Tmp / "data", "--export=" + run.Tmp / "out.txt"});
    run.Startup.Settings = ReadStartupSettings(run.CommandLine);
    bool written = false;
    const THeadlessWriter writer = [&](THeadlessContext& ctx, const std::string& given) {
      written = true;
      return fails ? failing(ctx, given) : TotalsWriter()(ctx, given);
    };
    std::unique_ptr<TScanResults> kept;
    int handedOver = 0;
    const THeadlessOutcome outcome =
        run.Run({{"export", "the CSV export", &TStartupSettings::Export, writer}},
                [&](std::unique_ptr<TScanResults> r) {
                  // Checks the order: the hand-over must come after the writer was called.
                  EXPECT_TRUE(written) << "handed over before the output was made";
                  ++handedOver;
                  kept = std::move(r);
                });
    EXPECT_EQ(outcome.ExitStatus, fails ? 1 : 0) << outcome.Message;
    EXPECT_EQ(handedOver, 1);
    // The kept results still hold the store and a loaded tree after RunHeadless has returned.
    ASSERT_TRUE(kept && kept->HasStores());
    EXPECT_EQ(kept->m[0]->MFTRoot->SubFoldersTotSize(), 300u);
    EXPECT_GT(kept->Tree.NodeCount(), 0u);
  }
}

TEST(Headless, EveryFailureEndsTheRunWithOneLine) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  struct Case {
    std::vector<std::string> args;  // "@" stands for the test's folder
    std::vector<THeadlessOutput> outputs;
    std::string reason;
  };
  const THeadlessWriter failing = [](THeadlessContext&, const std::string&) -> std::vector<std::string> {
    throw std::runtime_error("Could not write x: No space left on device");
  };
  // Each case is a set of arguments, its outputs, and the text the single-line message must
  // contain: no target, a missing path, a plain file, an unscannable dump, an output with no
  // writer, a throwing writer, an output folder that cannot be made, and two misuses of
  // --dumpmftfile.
  const std::vector<Case> cases = {
      {{"--export=@/x"}, {{"export", "the CSV export", &TStartupSettings::Export, nullptr}}, "no target given"},
      {{"@/missing", "--export=@/x"},
       {{"export", "the CSV export", &TStartupSettings::Export, TotalsWriter()}},
       "no such file or folder"},
      {{"@/plain.txt", "--export=@/x"},
       {{"export", "the CSV export", &TStartupSettings::Export, TotalsWriter()}},
       "not a folder, an NTFS image"},
      {{"@/garbage.mft", "--export=@/x"},
       {{"export", "the CSV export", &TStartupSettings::Export, TotalsWriter()}},
       "cannot scan"},
      {{"@", "--export=@/x"},
       {{"export", "the CSV export", &TStartupSettings::Export, nullptr}},
       "--export: the CSV export is not available in this build"},
      {{"@", "--export=@/x"},
       {{"export", "the CSV export", &TStartupSettings::Export, failing}},
       "--export: Could not write x: No space left on device"},
      {{"@", "--export=@/no-such-folder/deeper/x"},
       {{"export", "the CSV export", &TStartupSettings::Export, TotalsWriter()}},
       "--export: Could not create"},
      {{image, "--dumpmftfile=@/d.mft", "--export=@/x"},
       {{"export", "the CSV export", &TStartupSettings::Export, TotalsWriter()}},
       "--export cannot be combined with --dumpmftfile"},
      {{"@", "--dumpmftfile=@/d.mft"}, {}, "is not an NTFS drive, image or device"},
  };
  for (const Case& c : cases) {
    TTempFolder tmp;
    tmp.File("plain.txt", 10);
    // 4096 bytes of 'x' under a .mft name; the expected reason for this case is that it cannot be
    // scanned.
    std::ofstream(tmp / "garbage.mft") << std::string(4096, 'x');
    std::vector<std::string> args;
    for (std::string a : c.args) {
      // Replaces each '@' in turn with the fresh folder's path until none is left.
      for (size_t at; (at = a.find('@')) != std::string::npos;) a.replace(at, 1, tmp.Path());
      args.push_back(a);
    }
    // Every case has at least one argument, so args[0] exists.
    SCOPED_TRACE(args[0]);
    THeadlessCase run(args);
    const THeadlessOutcome outcome = run.Run(c.outputs);
    EXPECT_NE(outcome.ExitStatus, 0);
    EXPECT_NE(outcome.Message.find(c.reason), std::string::npos) << outcome.Message;
    EXPECT_EQ(outcome.Message.find('\n'), std::string::npos);
    // No case may leave a dump behind, not even the ones that ask for one.
    EXPECT_FALSE(std::filesystem::exists(tmp / "d.mft"));
  }
}

TEST(Headless, DumpOfAnImageEndToEndScansBackToTheSameTotals) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TTempFolder tmp;
  // The %d and %t in the name produce one file named by eight and six digits, as the regex below
  // requires.
  const TProgramRun r = RunQuorvel(tmp, {"--dumpmftfile=" + tmp / "out/%d-%t.mft", image});
  ASSERT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(tmp / "out")) files.push_back(e.path().filename());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(\d{8}-\d{6}\.mft)"))) << files[0];

  // The dump and the image are each scanned with the same CalculateDirSizes flags, so their
  // totals, allocated sizes, file counts and full listings must agree.
  TNTFS_FILES fromDump(DumpSource, NameFromBytes(tmp / ("out/" + files[0])));
  fromDump.ProcessMFTRecords();
  fromDump.CalculateDirSizes(true, false, true, false, false);
  TNTFS_FILES direct(VolumeSource, NameFromBytes(image));
  direct.ProcessMFTRecords();
  direct.CalculateDirSizes(true, false, true, false, false);
  EXPECT_EQ(fromDump.MFTRoot->SubFoldersTotSize(), direct.MFTRoot->SubFoldersTotSize());
  EXPECT_EQ(fromDump.MFTRoot->SubFoldersTotSizeAlloc(), direct.MFTRoot->SubFoldersTotSizeAlloc());
  EXPECT_EQ(fromDump.MFTRoot->SubFoldersNumFiles(), direct.MFTRoot->SubFoldersNumFiles());
  EXPECT_EQ(ntfs_images::StoreListing(fromDump), ntfs_images::StoreListing(direct));
}

TEST(Headless, ExportsOfAScannedImageEndToEnd) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TTempFolder tmp;
  tmp.File("file.txt", 10);
  // The %d in the export name leaves exactly one CSV in out, found by listing the folder.
  const TProgramRun r = RunQuorvel(tmp, {"--export=" + tmp / "out/%d.csv", "--exportfiletypes=" + tmp / "types.csv",
                                         "--sortby=1", image});
  ASSERT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  std::vector<std::string> csv;
  for (const auto& e : std::filesystem::directory_iterator(tmp / "out")) csv.push_back(e.path());
  ASSERT_EQ(csv.size(), 1u);
  std::ifstream in(csv[0]);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  // The image's own path is the root of its rows; a file deep inside is listed too.
  EXPECT_NE(text.find(image), std::string::npos);
  EXPECT_NE(text.find("level015"), std::string::npos);
  EXPECT_TRUE(std::filesystem::file_size(tmp / "types.csv") > 0);

  // An export that cannot be written fails the run with its reason.
  const TProgramRun bad = RunQuorvel(tmp, {"--export=" + tmp / "file.txt/x.csv", image});
  EXPECT_EQ(bad.Status, 1);
  // The message starts with the program name and the option that failed, on a single line.
  EXPECT_TRUE(bad.Stderr.starts_with("quorvel: --export: ")) << bad.Stderr;
  EXPECT_EQ(std::count(bad.Stderr.begin(), bad.Stderr.end(), '\n'), 1) << bad.Stderr;
}

TEST(Headless, ProgramExitStatusAndOneLineReasons) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TTempFolder tmp;
  tmp.File("file.txt", 10);
  std::ofstream(tmp / "damaged.csv") << "name,size,alloc,modified,attributes,files,folders\n"
                                        "\"/r/\",0,0,2024/01/01 00:00:00,16,1,0\n"
                                        "\"/r/a\",-1,0,2024/01/01 00:00:00,32,0,0\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string reason;
  };
  // The last case has no output option, so the program would open its window; with no display it
  // exits with status 2 rather than 1.
  const Case cases[] = {
      {{"--dumpmftfile=" + tmp / "d.mft", tmp / "missing"}, 1, "no such file or folder"},
      // A damaged CSV file fails the scan with the line and what is wrong on it.
      {{"--export=" + tmp / "out.csv", tmp / "damaged.csv"}, 1,
       "Failed to import CSV file (line 3: size is not a number)"},
      // The output cannot be written: its folder would have to be below a file.
      {{"--dumpmftfile=" + tmp / "file.txt/d.mft", image}, 1, "--dumpmftfile: "},
      {{"--dumpmftfile=" + tmp / "d.mft", tmp.Path()}, 1, "is not an NTFS drive, image or device"},
      {{image}, 2, "no display to open the window on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const TProgramRun r = RunQuorvel(tmp, c.args);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_TRUE(r.Stderr.starts_with("quorvel: ")) << r.Stderr;
    EXPECT_NE(r.Stderr.find(c.reason), std::string::npos) << r.Stderr;
    EXPECT_EQ(std::count(r.Stderr.begin(), r.Stderr.end(), '\n'), 1) << r.Stderr;
  }
  // None of the failing runs may leave its output behind.
  EXPECT_FALSE(std::filesystem::exists(tmp / "d.mft"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "out.csv"));
  // -setlanguage stores the language and ends without scanning anything.
  const TProgramRun lang = RunQuorvel(tmp, {"-setlanguage", "zh_CN"});
  EXPECT_EQ(lang.Status, 0) << lang.Stderr;
}

TEST(Headless, TheFileTypesExportNamesTheTypesTheSystemKnows) {
  TTempFolder tmp;
  tmp.Dir("tree");
  tmp.File("tree/clip.mp4", 5000);
  tmp.File("tree/odd.qzx9", 3000);
  const TProgramRun r = RunQuorvel(tmp, {"--exportfiletypes=" + tmp / "types.csv", "--sortby=1", tmp / "tree"});
  ASSERT_EQ(r.Status, 0) << r.Stderr;
  std::ifstream in(tmp / "types.csv", std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  // shared-mime-info describes a video; an extension nobody registered stays empty.
  const size_t mp4 = text.find("\".mp4\",\"");
  ASSERT_NE(mp4, std::string::npos) << text;
  // The 8 characters of the searched text end at the description's opening quote; if the next
  // character is not a closing quote, the description is not empty.
  EXPECT_NE(text.compare(mp4 + 8, 1, "\""), 0) << text;
  // The unregistered extension must be followed by an empty description field.
  EXPECT_NE(text.find("\".qzx9\",\"\","), std::string::npos) << text;
}
