/*
 * Finds the applications that can open a file and turns their Exec lines into argument vectors.
 * ApplicationFolders gives the folders in priority order, AllEntries walks them recursively
 * keeping the first entry per id, and ReadEntry parses each file's main group. ApplicationsFor
 * matches the type, its aliases and its ancestors against the entries' MimeType lists.
 * ExecCommandLines splits the Exec line with SplitExec and expands field codes, and
 * LaunchApplication starts each resulting line detached.
 */
#include "shell/open_with.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QTextStream>
#include <cstdlib>
#include <set>

#include "platform/process_start.h"
#include "platform/user_folders.h"
#include "shell/desktop_launch.h"

namespace {

std::vector<QString> ApplicationFolders() {
  std::vector<QString> folders;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only when absolute; with no known home folder no user folder is searched.
  // The list order is the priority AllEntries gives to duplicate ids.
  if (dataHome && *dataHome == '/')
    folders.push_back(QFile::decodeName(dataHome) + QStringLiteral("/applications"));
  else if (const std::string home = HomeFolder(); !home.empty())
    folders.push_back(QFile::decodeName(QByteArray::fromStdString(home)) + QStringLiteral("/.local/share/applications"));
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  const QString dirs = dataDirs && *dataDirs ? QFile::decodeName(dataDirs) : QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& d : dirs.split(u':', Qt::SkipEmptyParts)) folders.push_back(d + QStringLiteral("/applications"));
  return folders;
}

struct TEntry {
  TDesktopApp App;
  QStringList MimeTypes;
  bool Usable = false;
};

TEntry ReadEntry(const QString& path) {
  TEntry e;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return e;
  QTextStream in(&file);
  bool inMain = false, application = false, hidden = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    // Any group header ends the main group, so keys of later groups such as desktop actions never
    // overwrite Name or Exec; localised keys like "Name[fr]" never equal "Name". A repeated key
    // keeps its last value.
    if (line.startsWith(u'[')) {
      inMain = line == QStringLiteral("[Desktop Entry]");
      continue;
    }
    if (!inMain || line.startsWith(u'#')) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (key == QStringLiteral("Type")) application = value == QStringLiteral("Application");
    else if (key == QStringLiteral("Name")) e.App.Name = value;
    else if (key == QStringLiteral("Exec")) e.App.Exec = value;
    else if (key == QStringLiteral("Icon")) e.App.Icon = value;
    else if (key == QStringLiteral("MimeType")) e.MimeTypes = value.split(u';', Qt::SkipEmptyParts);
    else if ((key == QStringLiteral("NoDisplay") || key == QStringLiteral("Hidden")) && value == QStringLiteral("true"))
      hidden = true;
  }
  e.Usable = application && !hidden && !e.App.Exec.isEmpty() && !e.App.Name.isEmpty();
  return e;
}

// Every entry once by its id, the first folder's entry winning.
std::vector<TEntry> AllEntries() {
  std::vector<TEntry> entries;
  std::set<std::string> ids;
  for (const QString& folder : ApplicationFolders()) {
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // The id: the path below the folder with '/' as '-'.
      const std::string id = path.mid(folder.size() + 1).replace(u'/', u'-').toStdString();
      // The id is claimed before the entry is read, so a hidden or broken entry in an earlier
      // folder still masks a later entry with the same id; "kde4/foo.desktop" below a folder has
      // the id "kde4-foo.desktop".
      if (!ids.insert(id).second) continue;
      TEntry e = ReadEntry(path);
      if (!e.Usable) continue;
      e.App.Id = id;
      e.App.File = QFile::encodeName(path).toStdString();
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

// Splits an Exec line into arguments by the desktop-entry quoting rules.
QStringList SplitExec(const QString& exec) {
  QStringList args;
  QString current;
  // `any` marks a word that opened quotes, so `""` still yields an empty argument. Backslashes
  // escape only inside quotes; example: `app "a b" "" x\y` gives app, a b, an empty argument, x\y.
  bool inQuotes = false, any = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (inQuotes) {
      if (c == u'\\' && i + 1 < exec.size()) current += exec[++i];
      else if (c == u'"') inQuotes = false;
      else current += c;
    } else if (c == u'"') {
      inQuotes = any = true;
    } else if (c == u' ' || c == u'\t') {
      if (any || !current.isEmpty()) args << current;
      current.clear();
      any = false;
    } else {
      current += c;
    }
  }
  if (any || !current.isEmpty()) args << current;
  return args;
}

std::string Bytes(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

std::vector<TDesktopApp> ApplicationsFor(const QString& mimeType) {
  QMimeDatabase db;
  QStringList types{mimeType};
  const QMimeType type = db.mimeTypeForName(mimeType);
  // A known type expands to its canonical name, aliases and ancestors, with the given name put
  // first if it is none of them; an unknown name is matched alone.
  if (type.isValid()) {
    types = QStringList{type.name()} + type.aliases();
    types += type.allAncestors();
    if (!types.contains(mimeType)) types.prepend(mimeType);
  }
  const std::vector<TEntry> entries = AllEntries();
  std::vector<TDesktopApp> apps;
  std::set<std::string> taken;
  // Types are the outer loop, so apps for the exact type come before those for ancestors; `taken`
  // keeps each app at its first place.
  for (const QString& t : types)
    for (const TEntry& e : entries)
      if (e.MimeTypes.contains(t) && taken.insert(e.App.Id).second) apps.push_back(e.App);
  return apps;
}

std::vector<TDesktopApp> ApplicationsForFiles(const std::vector<std::string>& files) {
  if (files.empty()) return {};
  QMimeDatabase db;
  // Only the first file decides the type.
  const QString path = QFile::decodeName(QByteArray::fromStdString(files.front()));
  return ApplicationsFor(db.mimeTypeForFile(path).name());
}

std::vector<std::vector<std::string>> ExecCommandLines(const TDesktopApp& app, const std::vector<std::string>& files) {
  const QStringList parts = SplitExec(app.Exec);
  // `single` is set by %f or %u anywhere in a word, `list` only by a standalone %F or %U; with
  // both, one line for all files is built.
  bool single = false, list = false;
  for (const QString& p : parts) {
    if (p.contains(QStringLiteral("%f")) || p.contains(QStringLiteral("%u"))) single = true;
    if (p == QStringLiteral("%F") || p == QStringLiteral("%U")) list = true;
  }
  auto build = [&](const std::vector<std::string>& these) {
    std::vector<std::string> argv;
    for (const QString& p : parts) {
      if (p == QStringLiteral("%F") || p == QStringLiteral("%U")) {
        for (const std::string& f : these) argv.push_back(p == QStringLiteral("%F") ? f : Bytes(FileUri(f)));
        continue;
      }
      if (p == QStringLiteral("%i")) {
        if (!app.Icon.isEmpty()) {
          argv.push_back("--icon");
          argv.push_back(Bytes(app.Icon));
        }
        continue;
      }
      // Codes inside an argument; the file's bytes go in as they are.
      std::string arg;
      bool dropped = false;
      for (qsizetype i = 0; i < p.size(); ++i) {
        // A '%' ending a word has no code after it and is kept.
        if (p[i] != u'%' || i + 1 >= p.size()) {
          arg += Bytes(QString(p[i]));
          continue;
        }
        const QChar code = p[++i];
        if (code == u'%') arg += '%';
        else if (code == u'f') arg += these.empty() ? std::string() : these.front();
        else if (code == u'u') arg += these.empty() ? std::string() : Bytes(FileUri(these.front()));
        else if (code == u'c') arg += Bytes(app.Name);
        else if (code == u'k') arg += app.File;
        else dropped = true;  // deprecated codes and list codes inside a word mean nothing
      }
      // A word left empty only because its codes were dropped disappears, while a quoted empty
      // argument stays.
      if (!arg.empty() || !dropped) argv.push_back(arg);
    }
    if (!single && !list)
      for (const std::string& f : these) argv.push_back(f);
    return argv;
  };
  std::vector<std::vector<std::string>> lines;
  // Example: "vlc %f" with files a and b gives two lines, vlc a and vlc b; "gedit %U" gives one
  // line with both URIs.
  if (single && !list) {
    for (const std::string& f : files) lines.push_back(build({f}));
  } else {
    lines.push_back(build(files));
  }
  return lines;
}

bool LaunchApplication(const TDesktopApp& app, const std::vector<std::string>& files) {
  bool ok = true;
  // Every line is tried even after one fails; an empty argument vector counts as a failure.
  for (const std::vector<std::string>& argv : ExecCommandLines(app, files))
    if (argv.empty() || !StartDetachedProcess(argv)) ok = false;
  return ok;
}
