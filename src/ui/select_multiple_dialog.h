// Select Multiple: which drives, custom folders and devices one scan covers, and the
// list of custom folders. The dialog lives as long as the main window, so its check
// marks are kept between showings (by entry text, as the entries are made anew from
// the source list each time); custom folders reach the configuration only on OK. A
// custom folder is a folder of this machine or one on a portable device, told apart by
// its name (app/device_sources.h), so the configuration keeps both alike.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "app/scan_orchestration.h"
#include "app/source_list.h"

class QAction;
class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TIniFile;

class TfrmSelectMultiple : public QDialog {
 public:
  TfrmSelectMultiple(QWidget* owner, TIniFile& config);

  // Fills the list from `sources` and the configuration's custom folders and opens the
  // dialog; the owner hears the answer through accepted() and rejected(). `devices`
  // (nil where there are none) are browsed for a device folder to add.
  void ShowFor(const TSourceList& sources, std::shared_ptr<TPortableDeviceBackend> devices = nullptr);
  // The checked entries, in list order.
  std::vector<TScanSource> CheckedSources() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyCaptions();
  void LoadList(const TSourceList& sources);
  void AddEntry(const std::u16string& text, TSourceKind kind, const std::u16string& path, bool checked);
  void SetAllChecked(bool checked);
  void Toggle(QListWidgetItem* item);
  void AddFolder();
  void AddDeviceFolder();
  // A custom folder, a folder of this machine or of a device: unchecked, at the end.
  void AddCustomFolder(const QString& folder);
  void RemoveFolder();
  void OkClicked();

  TIniFile& FConfig;
  std::shared_ptr<TPortableDeviceBackend> FDevices;
  QListWidget* clbDrives = nullptr;
  QPushButton* btnAddFolder = nullptr;
  QPushButton* btnAddDeviceFolder = nullptr;
  QPushButton* btnRemoveFolder = nullptr;
  QDialogButtonBox* FButtons = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* SelectNone1 = nullptr;
};
