// The device folder browser: the attached portable devices as a tree whose nodes list
// their folders only when opened (app/device_folders.h), answering with the source name
// of the device or folder chosen ("Phone/Internal storage/DCIM").
//
// Asking a device takes a while, so every listing runs on a thread of its own, one at a
// time, while the dialog stays responsive and says that it is reading; listings asked
// for meanwhile wait their turn. A device that stops answering is named in the dialog,
// and nothing on it can be chosen any more. Closing the dialog waits for the listing
// under way, which owns nothing of the dialog's.
#pragma once

#include <QDialog>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/background_task.h"
#include "app/device_folders.h"

class QDialogButtonBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmDeviceFolder : public QDialog {
 public:
  TfrmDeviceFolder(QWidget* owner, std::shared_ptr<TPortableDeviceBackend> devices);
  ~TfrmDeviceFolder() override;

  // The source name of the entry chosen with OK; empty before.
  const std::u16string& ChosenSource() const { return FChosen; }

 private:
  // What one listing found, written by its thread and read once it has ended.
  struct TListing {
    int Node = -1;  // the node listed; -1 for the devices
    std::vector<TDeviceFolder> Folders;
    bool Gone = false;
    std::string Error;
  };

  void Request(int node);
  void StartNext();
  void Poll();
  void Show(const TListing& listing);
  void AddNode(QTreeWidgetItem* parent, const TDeviceFolder& folder);
  int NodeOf(const QTreeWidgetItem* item) const;
  // "The device is no longer connected", naming it.
  QString GoneText(int device) const;
  // OK and the note below the tree, for the current entry.
  void UpdateChoice();
  void SetNote(const QString& text);

  std::shared_ptr<TDeviceFolderBrowser> FBrowser;
  std::vector<TDeviceFolder> FNodes;        // every node shown, by number
  std::vector<QTreeWidgetItem*> FItems;     // parallel to FNodes
  std::vector<bool> FListed;                // parallel: asked for (or listed) already
  std::vector<QString> FErrors;             // parallel: why a listing failed
  std::set<int> FGone;                      // devices that stopped answering
  std::deque<int> FQueue;                   // listings waiting for their turn
  std::shared_ptr<TListing> FListing;       // the one under way
  // The listing in progress; a dialog closed meanwhile leaves it to finish on its own.
  std::unique_ptr<TBackgroundTask> FTask = std::make_unique<TBackgroundTask>();
  QTimer FPoll;
  std::u16string FChosen;

  QLabel* lblDeviceFolder = nullptr;
  QTreeWidget* tvDeviceFolders = nullptr;
  QLabel* lblDeviceNote = nullptr;
  QDialogButtonBox* FButtons = nullptr;
};

// Opens the browser over `devices` beside `owner`; `chosen` hears the source name picked.
// Cancel calls nothing.
TfrmDeviceFolder* PickDeviceFolder(QWidget* owner, std::shared_ptr<TPortableDeviceBackend> devices,
                                   std::function<void(const QString&)> chosen);
