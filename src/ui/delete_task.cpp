/*
 * Runs RemoveForGood over each item on a worker thread, while a 50 ms timer on the window's thread
 * polls atomics to update the progress dialog. Start is meant to be called once. After Finished is
 * emitted the task deletes itself, so it must not be touched afterwards.
 */
#include "ui/delete_task.h"

#include <QFile>
#include <QProgressDialog>

#include "platform/file_removal.h"
#include "ui/ui_text.h"

TDeleteTask::TDeleteTask(std::vector<std::pair<std::string, std::string>> items, QWidget* window)
    : QObject(window), FItems(std::move(items)) {
  FProgress = new QProgressDialog(window);
  FProgress->setObjectName(QStringLiteral("dlgDeleteProgress"));
  FProgress->setWindowTitle(QStringLiteral("Quorvel"));
  FProgress->setLabelText(Tr(u"正在删除..."));
  FProgress->setCancelButtonText(Tr(u"取消"));
  // A 0..0 range shows a busy bar, since the total number of entries is not known in advance.
  FProgress->setRange(0, 0);
  FProgress->setMinimumDuration(300);
  FProgress->setAutoClose(false);
  FProgress->setAutoReset(false);
  connect(FProgress, &QProgressDialog::canceled, this, [this] { FCancel = true; });
  FTimer.setInterval(50);
  connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
}

TDeleteTask::~TDeleteTask() {
  // Raising the flag stops the loop between entries, and the flag is also handed to RemoveForGood,
  // so destruction with the window does not wait for the whole list.
  FCancel = true;
  if (FThread.joinable()) FThread.join();
  delete FProgress;
}

void TDeleteTask::Start() {
  FThread = std::thread([this] {
    for (const auto& [root, path] : FItems) {
      if (FCancel) break;
      const TRemovalResult r = RemoveForGood(root, path, &FCancel, &FRemoved);
      if (!r.Ok && !r.Cancelled) FErrors.push_back(r.Error);
    }
    FDone = true;
  });
  FTimer.start();
}

void TDeleteTask::Poll() {
  if (!FDone) {
    FProgress->setLabelText(Tr(u"正在删除...") + QStringLiteral(" ") + QString::number(FRemoved.load()));
    // Keeps the dialog's own timing: it shows itself only when the work takes a while.
    FProgress->setValue(0);
    return;
  }
  FTimer.stop();
  // FDone is set after the thread's last write to FErrors, and join makes those writes visible
  // before they are read below.
  FThread.join();
  FProgress->hide();
  QString errors;
  for (const std::string& e : FErrors) errors += QFile::decodeName(QByteArray::fromStdString(e)) + u'\n';
  emit Finished(errors.trimmed());
  deleteLater();
}
