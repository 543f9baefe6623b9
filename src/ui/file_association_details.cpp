/*
 * Caches a description and an icon for each file extension, using a MIME type matched by extension
 * only. Extensions are appended upper-cased to FExtensions. A fetch fills FDescriptions, FImages
 * and FImagesLarge for the entries past those already fetched, so the three lists grow together
 * and may lag behind FExtensions. Request restarts a single-shot 25 ms timer whose timeout fetches
 * and then emits Fetched.
 */
#include "ui/file_association_details.h"

#include <QApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QStyle>

#include "query/file_type_stats.h"
#include "ui/ui_text.h"

namespace {

constexpr int kMaxDescription = 80;

// Prefixes a dummy base name so that the extension alone decides: ".MP4" becomes "x.mp4".
QMimeType TypeOf(const QString& extension) {
  static const QMimeDatabase db;
  // A name that need not exist: only its extension decides.
  return db.mimeTypeForFile(QStringLiteral("x") + extension.toLower(), QMimeDatabase::MatchExtension);
}

QString DescriptionOf(const QMimeType& type) {
  // An invalid type or the database's default type gives an empty description; any other type's
  // description is cut to kMaxDescription characters.
  if (!type.isValid() || type.isDefault()) return {};
  return type.comment().left(kMaxDescription);
}

// Without a desktop session (the offscreen platform, a plain X server) Qt knows no icon
// theme, and on some platforms not even where themes are kept: the freedesktop places
// are added to the search path, and the default theme is used when it is installed.
void EnsureIconTheme() {
  // Runs only on the first call, even when it finds no theme.
  static bool done = false;
  if (done) return;
  done = true;
  QStringList paths = QIcon::themeSearchPaths();
  QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
  QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
  if (dataDirs.isEmpty()) dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
  for (const QString& dir : QStringList{dataHome} + dataDirs) {
    const QString icons = dir + QStringLiteral("/icons");
    if (!paths.contains(icons) && QDir(icons).exists()) paths << icons;
  }
  QIcon::setThemeSearchPaths(paths);
  // A theme that is already chosen is kept, unless it is only hicolor.
  if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QStringLiteral("hicolor")) return;
  for (const char* theme : {"Adwaita", "hicolor"})
    if (QDir(QStringLiteral("/usr/share/icons/") + QLatin1String(theme)).exists()) {
      QIcon::setThemeName(QLatin1String(theme));
      return;
    }
}

QIcon IconOf(const QMimeType& type) {
  EnsureIconTheme();
  QIcon icon;
  if (type.isValid()) {
    icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  }
  // Without a QApplication there is no style to ask, and the icon stays null.
  if (icon.isNull() && qApp) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  return icon;
}

}  // namespace

TFileAssociationDetails::TFileAssociationDetails(QObject* parent) : QObject(parent) {
  timFass.setSingleShot(true);
  // Each Request restarts the timer, so a burst of requests made while painting is fetched in one
  // go.
  timFass.setInterval(25);
  connect(&timFass, &QTimer::timeout, this, [this] {
    GetFileIconsAndDescriptions();
    emit Fetched();
  });
}

int TFileAssociationDetails::IndexOf(const QString& extension) const {
  return static_cast<int>(FExtensions.indexOf(extension.toUpper()));
}

bool TFileAssociationDetails::AddExtension(const QString& extension) {
  if (extension.trimmed().isEmpty() || IndexOf(extension) >= 0) return false;
  FExtensions << extension.toUpper();
  return true;
}

void TFileAssociationDetails::Request(const QString& extension) {
  if (AddExtension(extension)) timFass.start();
}

void TFileAssociationDetails::GetFileIconsAndDescriptions() {
  // Starts past the extensions already fetched, so a second call with no new requests does
  // nothing.
  for (auto i = static_cast<qsizetype>(FImages.size()); i < FExtensions.size(); ++i) {
    const QMimeType type = TypeOf(FExtensions[i]);
    FDescriptions << DescriptionOf(type);
    const QIcon icon = IconOf(type);
    FImages.push_back(icon);
    // The same icon serves both sizes.
    FImagesLarge.push_back(icon);
  }
}

QString TFileAssociationDetails::Description(const QString& extension) const {
  const int i = IndexOf(extension);
  // The bound check covers an extension that is appended but not yet fetched.
  return i >= 0 && i < FDescriptions.size() ? FDescriptions[i] : QString();
}

QIcon TFileAssociationDetails::Icon(const QString& extension, bool large) const {
  const int i = IndexOf(extension);
  if (i < 0 || static_cast<size_t>(i) >= FImages.size()) return {};
  return large ? FImagesLarge[static_cast<size_t>(i)] : FImages[static_cast<size_t>(i)];
}

QIcon TFileAssociationDetails::FileIcon(std::u16string_view name) {
  const QString ext = QStr(ExtensionKey(name));
  if (ext.isEmpty()) return {};
  // Only an unknown extension is requested; a known one that is not yet fetched returns null until
  // the timer fires.
  if (!Known(ext)) Request(ext);
  return Icon(ext);
}

std::u16string DescribeExtension(std::u16string_view extension) {
  if (extension.empty()) return {};
  // Asks the database directly on each call, bypassing the cache and the timer.
  return U16(DescriptionOf(TypeOf(QStr(extension))));
}
