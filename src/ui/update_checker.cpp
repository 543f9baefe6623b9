/*
 * Runs one GET at a time through a network manager the checker owns. Start abandons any reply
 * still pending, sets the request's limits and connects the reply's progress and finished signals.
 * Finished turns the reply into Answered or Failed, passing on the interactive flag from Start.
 * FReply marks the current request, so a late finish from an abandoned reply is dropped.
 * FTooLarge, set by the progress handler, makes an aborted oversized answer report as too large
 * rather than as a network error.
 */
#include "ui/update_checker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "app/update_check.h"

TUpdateChecker::TUpdateChecker(QObject* parent) : QObject(parent), FNetwork(new QNetworkAccessManager(this)) {
  FNetwork->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

TUpdateChecker::~TUpdateChecker() {
  if (FReply) {
    FReply->disconnect(this);
    FReply->abort();
  }
}

void TUpdateChecker::Start(const QString& url, bool interactive) {
  // Disconnected before the abort so the abandoned reply's finished signal cannot reach Finished
  // and report in place of the new request.
  if (FReply) {
    FReply->disconnect(this);
    FReply->abort();
    FReply->deleteLater();
  }
  FInteractive = interactive;
  FTooLarge = false;
  if (!IsWebAddress(url.toStdString())) {
    // Reported a moment later, as a network failure would be.
    QTimer::singleShot(0, this, [this, url, interactive] {
      emit Failed(QStringLiteral("Not a web address: ") + url, interactive);
    });
    return;
  }
  QNetworkRequest request{QUrl(url)};
  request.setTransferTimeout(FTimeoutMs);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QNetworkReply* reply = FNetwork->get(request);
  FReply = reply;
  // A notice is a few lines: a longer answer is not one, and is not read to its end.
  auto checkSize = [this, reply](qint64 received, qint64 total) {
    if (received > kMaxUpdateAnswerBytes || total > kMaxUpdateAnswerBytes) {
      FTooLarge = true;
      reply->abort();
    }
  };
  connect(reply, &QNetworkReply::downloadProgress, this, checkSize);
  connect(reply, &QNetworkReply::finished, this, [this, reply] { Finished(reply); });
}

void TUpdateChecker::Finished(QNetworkReply* reply) {
  reply->deleteLater();
  // Any reply other than FReply was abandoned by a later Start; it is only deleted.
  if (reply != FReply) return;
  FReply = nullptr;
  if (FTooLarge) {
    emit Failed(QStringLiteral("The answer is too large"), FInteractive);
    return;
  }
  if (reply->error() != QNetworkReply::NoError) {
    emit Failed(reply->errorString(), FInteractive);
    return;
  }
  emit Answered(reply->read(kMaxUpdateAnswerBytes), FInteractive);
}
