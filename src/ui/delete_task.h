// Deleting for good in the background: the entries are removed on a thread of their
// own while the window stays usable and shows how many entries are gone, with a Cancel
// button that stops between two entries. The thread shares only atomics with the window
// until it has ended; its messages are read after it was joined.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QProgressDialog;

class TDeleteTask : public QObject {
  Q_OBJECT

 public:
  // (scanned folder, entry) pairs, as RemoveForGood takes them.
  TDeleteTask(std::vector<std::pair<std::string, std::string>> items, QWidget* window);
  ~TDeleteTask() override;
  void Start();

 signals:
  // Once, on the window's thread, when the work has ended: what failed, one line each
  // (empty when everything was removed or the user cancelled).
  void Finished(const QString& errors);

 private:
  void Poll();

  std::vector<std::pair<std::string, std::string>> FItems;
  std::thread FThread;
  std::atomic<bool> FCancel{false};
  std::atomic<bool> FDone{false};
  std::atomic<uint64_t> FRemoved{0};
  std::vector<std::string> FErrors;  // written by the thread, read after join
  QTimer FTimer;
  QProgressDialog* FProgress = nullptr;
};
