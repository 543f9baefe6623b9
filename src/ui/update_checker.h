// The update check's HTTP client: one GET of the update notice at a time, on Qt's
// network worker, reporting on the window's thread. A slow, failing, oversized or
// malformed answer ends as an error or as "no update", never as a wait: the request
// gives up after a time-out, stops reading past kMaxUpdateAnswerBytes, and follows no
// redirect to a less safe address. Only http and https addresses are asked.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class TUpdateChecker : public QObject {
  Q_OBJECT

 public:
  explicit TUpdateChecker(QObject* parent = nullptr);
  ~TUpdateChecker() override;

  // Starts a GET of `url`; a request still in flight is abandoned. `interactive` comes
  // back with the answer (the user asked, so a failure is shown).
  void Start(const QString& url, bool interactive);
  bool Busy() const { return !FReply.isNull(); }
  void SetTimeout(int ms) { FTimeoutMs = ms; }

 signals:
  void Answered(const QByteArray& body, bool interactive);
  void Failed(const QString& error, bool interactive);

 private:
  void Finished(QNetworkReply* reply);

  QNetworkAccessManager* FNetwork = nullptr;
  QPointer<QNetworkReply> FReply;
  bool FInteractive = false;
  bool FTooLarge = false;
  int FTimeoutMs = 15000;
};
