#include "shell/desktop_launch.h"

#include <gtest/gtest.h>

#include <QUrl>

TEST(FileUri, KeepsEveryByteOfTheName) {
  // Not UTF-8, a line break, a '%' and a '#': each survives the way back.
  const std::string path = std::string("/tmp/a b/\xff\n%#") + "\xc3\xbc";
  const QString uri = FileUri(path);
  EXPECT_EQ(uri, QStringLiteral("file:///tmp/a%20b/%FF%0A%25%23%C3%BC"));
  const QByteArray back = QByteArray::fromPercentEncoding(uri.mid(7).toLatin1());
  EXPECT_EQ(back.toStdString(), path);
  EXPECT_EQ(QUrl(uri).toLocalFile().left(9), QStringLiteral("/tmp/a b/"));
}
