// Select Multiple as a user drives it, for the window's journeys: opened by its action
// or key, entries clicked and added, OK and Cancel.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QListWidget>

#include "window_fixture.h"

struct TSelectMultiple {
  TWindowFixture& w;
  QDialog* Dialog() { return w.Find<QDialog>("frmSelectMultiple"); }
  QListWidget* List() { return w.Find<QListWidget>("clbDrives"); }
  QListWidgetItem* Entry(const QString& text) {
    const auto found = List()->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  bool IsChecked(const QString& text) {
    QListWidgetItem* e = Entry(text);
    return e && e->data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  // A click on the entry's box, as a user checks it.
  void Click(const QString& text) {
    QListWidgetItem* e = Entry(text);
    ASSERT_NE(e, nullptr) << text.toStdString();
    List()->scrollToItem(e);
    const QRect r = List()->visualItemRect(e);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 8, r.center().y()));
  }
  // The offscreen platform has no window manager to move activation between the
  // window and its dialog; the test does it, as a manager would.
  void Activate(QWidget* widget) {
    widget->activateWindow();
    QApplication::setActiveWindow(widget);
  }
  void Open(bool byKey = false) {
    Activate(&w.Window());
    if (byKey) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&w.Window()));
      w.Key(Qt::Key_F3, Qt::AltModifier);
    }
    else w.Act("actSelectMultiple")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog()->isVisible(); }, 5000));
    Activate(Dialog());
  }
  void AddFolder(const QString& folder) {
    QTest::mouseClick(w.Find<QPushButton>("btnAddFolder"), Qt::LeftButton);
    QFileDialog* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = Dialog()->findChild<QFileDialog*>("dlgSelectFolder")) != nullptr; }, 5000));
    picker->setDirectory(folder);
    picker->selectFile(folder);
    QMetaObject::invokeMethod(picker, "accept");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Entry(folder) != nullptr; }, 5000)) << folder.toStdString();
  }
  void Ok() {
    QTest::mouseClick(Dialog()->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    if (!Dialog()->isVisible()) Activate(&w.Window());
  }
  void Cancel() {
    QTest::keyClick(List(), Qt::Key_Escape);
    Activate(&w.Window());
  }
};
