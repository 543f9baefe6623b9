// The update check against a server of the test's own on 127.0.0.1: the bar for a newer
// version, nothing (or the "no update" box on request) for the same one, one automatic
// check a day, and answers that are garbage, too large or never come harming nothing.
#include <QDate>
#include <QFrame>
#include <QTcpServer>
#include <QTcpSocket>

#include "app/update_check.h"
#include "private_desktop.h"
#include "ui/update_checker.h"
#include "window_fixture.h"

namespace {

// Answers every GET with `Body`, or, when `Silent`, never answers; `Huge` sends an
// endless answer. Keeps the request lines it got.
class TLocalUpdateServer : public QObject {
 public:
  TLocalUpdateServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = FServer.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(FServer.serverPort()) + "/check?p=quorvel"; }

  std::string Body;
  bool Silent = false;
  bool Huge = false;
  std::vector<std::string> Requests;

 private:
  void Serve(QTcpSocket* s) {
    const QByteArray request = s->readAll();
    if (!request.startsWith("GET ")) return;
    Requests.push_back(request.left(request.indexOf('\r')).toStdString());
    if (Silent) return;
    if (Huge) {
      s->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n");
      const QByteArray chunk(256 * 1024, 'x');
      for (int i = 0; i < 8; ++i) s->write(chunk);
      return;
    }
    s->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(qsizetype(Body.size())) +
             "\r\n\r\n" + QByteArray::fromStdString(Body));
    s->disconnectFromHost();
  }
  QTcpServer FServer;
};

void UseAddress(const std::string& folder, const std::string& address, const std::string& lastCheck = {}) {
  TIniFile ini(folder + "/Quorvel3.ini");
  ini.WriteString(kMainSection, "UpdateCheckAddress", address);
  if (!lastCheck.empty()) ini.WriteString(kMainSection, "LastUpdateCheck", lastCheck);
  ini.UpdateFile();
}

QString MessageText(TWindowFixture& w) {
  const auto boxes = w.Messages();
  return boxes.empty() ? QString() : boxes.front()->text() + QLatin1Char('\n') + boxes.front()->informativeText();
}

}  // namespace

TEST(UpdateCheckJourney, NewerVersionShowsTheBarOnceADayAndOnRequest) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureGuiApplication();
  TLocalUpdateServer server;
  server.Body = "INFO=ignored\r\nVERSION=99.5\r\nINFOURL=https://example.org/quorvel-99.5\r\n";
  TTempFolder config;
  UseAddress(config.Path(), server.Address());
  {
    TWindowFixture w({}, config.Path());
    auto* bar = w.Find<QFrame>("panUpdateAvailable");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 30000));
    ASSERT_EQ(server.Requests.size(), 1u);
    EXPECT_NE(server.Requests[0].find("/check?p=quorvel&newinstall=1 "), std::string::npos) << server.Requests[0];
    EXPECT_TRUE(w.Find<QLabel>("lblUpdateAvailable")->text().contains(QStringLiteral("(v99.5). ")));
    EXPECT_EQ(w.Find<QPushButton>("btnViewUpdate")->toolTip(), QStringLiteral("https://example.org/quorvel-99.5"));
    // View Update hands the page to the desktop's browser; nothing is fetched here.
    private_desktop::ClearLaunches();
    QTest::mouseClick(w.Find<QPushButton>("btnViewUpdate"), Qt::LeftButton);
    ASSERT_TRUE(private_desktop::WaitForLaunches(1));
    EXPECT_NE(private_desktop::Launches()[0].find("xdg-open|"), std::string::npos);
    EXPECT_NE(private_desktop::Launches()[0].find("|https://example.org/quorvel-99.5"), std::string::npos);
    QTest::mouseClick(w.Find<QPushButton>("btnDismiss"), Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
  }
  // Started again the same day: no automatic request, but the user may ask.
  server.Body = "VERSION=" + OwnVersion() + "\nINFOURL=https://example.org/\n";
  {
    TWindowFixture w({}, config.Path());
    QTest::qWait(300);
    EXPECT_EQ(server.Requests.size(), 1u);
    w.Act("actCheckForUpdatesNow")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Messages().empty(); }, 30000));
    EXPECT_EQ(server.Requests.size(), 2u);
    EXPECT_EQ(server.Requests[1].find("newinstall"), std::string::npos);
    EXPECT_TRUE(MessageText(w).contains(Tr(u"未找到更新."))) << MessageText(w).toStdString();
    EXPECT_FALSE(w.Find<QFrame>("panUpdateAvailable")->isVisible());
  }
  // The next day (the last check stored as yesterday) it asks again; with the option
  // off it does not.
  UseAddress(config.Path(), server.Address(), std::to_string(QDate(1899, 12, 30).daysTo(QDate::currentDate()) - 1));
  {
    TWindowFixture w({}, config.Path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests.size() == 3; }, 30000));
    w.Act("actCheckForUpdates")->trigger();  // off, and kept
  }
  UseAddress(config.Path(), server.Address(), "1");
  {
    TWindowFixture w({}, config.Path());
    EXPECT_FALSE(w.Act("actCheckForUpdates")->isChecked());
    QTest::qWait(300);
    EXPECT_EQ(server.Requests.size(), 3u);
  }
}

TEST(UpdateCheckJourney, FailuresAreSilentUnlessAskedAndNeverBlock) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureGuiApplication();
  // Nothing listens on the window fixture's address: the automatic check fails quietly,
  // the check on request says why.
  TWindowFixture w({});
  QTest::qWait(300);
  EXPECT_TRUE(w.Messages().empty());
  w.Act("actCheckForUpdatesNow")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Messages().empty(); }, 30000));
  EXPECT_TRUE(MessageText(w).contains(Tr(u"检查更新时出错:"))) << MessageText(w).toStdString();
  EXPECT_FALSE(w.Find<QFrame>("panUpdateAvailable")->isVisible());
}

TEST(UpdateCheckJourney, SlowHugeAndGarbageAnswersEndWithoutAnUpdate) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureGuiApplication();
  TLocalUpdateServer server;
  TUpdateChecker checker;
  checker.SetTimeout(1500);
  int answers = 0, failures = 0;
  QByteArray body;
  QObject::connect(&checker, &TUpdateChecker::Answered, [&](const QByteArray& b, bool) {
    ++answers;
    body = b;
  });
  QObject::connect(&checker, &TUpdateChecker::Failed, [&](const QString&, bool) { ++failures; });
  const QString url = QString::fromStdString(server.Address());

  server.Silent = true;
  checker.Start(url, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return failures == 1; }, 30000));
  EXPECT_FALSE(checker.Busy());

  server.Silent = false;
  server.Huge = true;
  checker.Start(url, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return failures == 2; }, 30000));

  server.Huge = false;
  server.Body = std::string("\x89PNG\r\n\x1a\n\0\0VERSION", 17);
  checker.Start(url, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 30000));
  EXPECT_FALSE(AnswerOffersUpdate(ParseUpdateAnswer(body.toStdString()), "0.1"));

  // Only web addresses are asked at all.
  checker.Start(QStringLiteral("file:///etc/passwd"), true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return failures == 3; }, 30000));
  EXPECT_EQ(answers, 1);
}
