// The system's names and icons of file types, by extension: the cache the tree view,
// the file view, the file-types view and the file-types export share (`fass`).
//
// Names and icons come from shared-mime-info (QMimeDatabase) and the desktop's icon
// theme. Views ask for an extension while they paint (Request); the names and icons of
// every extension asked for are fetched together 25 ms after the last request, and
// Fetched() then tells the views to repaint. The export fetches at once.
//
// Main thread only.
#pragma once

#include <QIcon>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <string>
#include <string_view>
#include <vector>

class TFileAssociationDetails : public QObject {
  Q_OBJECT

 public:
  explicit TFileAssociationDetails(QObject* parent = nullptr);

  // Appends the upper-cased extension (".MP4") unless it is blank or known; true when
  // it was appended.
  bool AddExtension(const QString& extension);
  // Fetches the name and icons of every extension appended since the last fetch.
  void GetFileIconsAndDescriptions();
  // AddExtension, and a fetch 25 ms after the last such request (timFass).
  void Request(const QString& extension);

  // Empty while not fetched or unknown to the system.
  QString Description(const QString& extension) const;
  QIcon Icon(const QString& extension, bool large = false) const;
  bool Known(const QString& extension) const { return IndexOf(extension) >= 0; }
  // The icon of a file by its name, for a view that paints it: its type's icon once
  // fetched, else null (the view draws a plain file); an extension not asked for yet is
  // requested, so the icon follows with the next repaint.
  QIcon FileIcon(std::u16string_view name);

  QStringList FExtensions;   // upper case, with the dot
  QStringList FDescriptions;  // one per fetched extension
  std::vector<QIcon> FImages;
  std::vector<QIcon> FImagesLarge;

 signals:
  void Fetched();

 private:
  int IndexOf(const QString& extension) const;
  QTimer timFass;
};

// The system's name of a file type by its extension (".mp4" in any case), without a
// window: what shared-mime-info says, empty for a type it does not know. The headless
// file-types export describes its rows with this.
std::u16string DescribeExtension(std::u16string_view extension);
