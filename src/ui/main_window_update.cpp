// The update check in the window: once a day when the option is on, and on request;
// a newer version shows the yellow bar at the top with View Update and Dismiss.
// Nothing is downloaded: View Update opens the page the answer names in the browser.
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/config_keys.h"
#include "app/debugutils.h"
#include "app/update_check.h"
#include "base/name_codec.h"
#include "shell/desktop_launch.h"
#include "ui/main_window.h"
#include "ui/ui_text.h"
#include "ui/update_checker.h"

namespace {

// The local date as a day number counted from 1899-12-30, as LastUpdateCheck keeps it.
int64_t TodayNumber() { return QDate(1899, 12, 30).daysTo(QDate::currentDate()); }

}  // namespace

QWidget* TfrmQuorvelMain::BuildUpdateBar() {
  panUpdateAvailable = new QFrame(this);
  panUpdateAvailable->setObjectName(QStringLiteral("panUpdateAvailable"));
  // The same yellow in light and dark themes, with dark text on it.
  panUpdateAvailable->setStyleSheet(QStringLiteral(
      "#panUpdateAvailable { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff7c2, stop:1 #ffe55c); }"
      "#panUpdateAvailable QLabel { color: #202020; }"));
  auto* row = new QHBoxLayout(panUpdateAvailable);
  row->setContentsMargins(8, 4, 8, 4);
  lblUpdateAvailable = new QLabel(panUpdateAvailable);
  lblUpdateAvailable->setObjectName(QStringLiteral("lblUpdateAvailable"));
  lblUpdateAvailable->setWordWrap(true);
  btnViewUpdate = new QPushButton(panUpdateAvailable);
  btnViewUpdate->setObjectName(QStringLiteral("btnViewUpdate"));
  btnDismiss = new QPushButton(panUpdateAvailable);
  btnDismiss->setObjectName(QStringLiteral("btnDismiss"));
  row->addWidget(lblUpdateAvailable, 1);
  row->addWidget(btnViewUpdate);
  row->addWidget(btnDismiss);
  panUpdateAvailable->hide();
  connect(btnViewUpdate, &QPushButton::clicked, this, [this] {
    // Only the web page the answer named, checked again where it is used.
    const std::string url = btnViewUpdate->toolTip().toStdString();
    if (IsWebAddress(url)) OpenWithDesktop(url);
  });
  connect(btnDismiss, &QPushButton::clicked, panUpdateAvailable, &QWidget::hide);

  FUpdateChecker = new TUpdateChecker(this);
  connect(FUpdateChecker, &TUpdateChecker::Answered, this,
          [this](const QByteArray& body, bool interactive) { UpdateAnswered(body.toStdString(), interactive); });
  connect(FUpdateChecker, &TUpdateChecker::Failed, this, [this](const QString& error, bool interactive) {
    LogLine("Update check: " + error.toStdString());
    if (interactive) ShowMessage(Tr(u"检查更新时出错:") + QLatin1Char(' ') + error, QMessageBox::Critical);
  });
  return panUpdateAvailable;
}

void TfrmQuorvelMain::TranslateUpdateBar() {
  btnViewUpdate->setText(Tr(u"查看更新"));
  btnDismiss->setText(Tr(u"驳回"));
  if (!FUpdateVersion.empty())
    lblUpdateAvailable->setText(Tr(u"有可用的更新") + QStringLiteral(" (v") + QString::fromStdString(FUpdateVersion) +
                                QStringLiteral("). ") + Tr(u"点击 \"查看更新\" 按钮了解更多信息."));
}

void TfrmQuorvelMain::CheckForUpdates(bool force, bool interactive) {
  if (FStartup.Headless) return;
  TIniFile& ini = *FConfig;
  const int64_t last = ConfigInteger(ini, FConfigContext, kMainSection, "LastUpdateCheck");
  const std::string address = NameToBytes(ConfigText(ini, FConfigContext, kMainSection, "UpdateCheckAddress"));
  const auto request =
      DueUpdateCheck(Action("actCheckForUpdates")->isChecked(), force, last, TodayNumber(), address);
  if (!request) return;
  // Stored before asking: a failed automatic check is not repeated the same day.
  ini.WriteInteger(kMainSection, "LastUpdateCheck", request->Day);
  try {
    ini.UpdateFile();
  } catch (const std::exception& e) {
    LogLine(std::string("CheckForUpdates: ") + e.what());
  }
  LogLine("Update check: " + request->Url);
  FUpdateChecker->Start(QString::fromStdString(request->Url), interactive);
}

void TfrmQuorvelMain::UpdateAnswered(const std::string& body, bool interactive) {
  const TUpdateAnswer answer = ParseUpdateAnswer(body);
  if (AnswerOffersUpdate(answer, OwnVersion())) {
    FUpdateVersion = answer.Version;
    btnViewUpdate->setToolTip(QString::fromStdString(answer.InfoUrl));
    TranslateUpdateBar();
    panUpdateAvailable->show();
  } else if (interactive) {
    ShowMessage(Tr(u"未找到更新."), QMessageBox::Information);
  }
}
