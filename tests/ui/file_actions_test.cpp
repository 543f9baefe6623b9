// Journeys that act on files from the tree view: open, show in the file manager, a
// terminal, Copy Path, Copy and Cut, delete to the trash and for good, and the text
// boxes that keep their keys. They run in the private desktop of private_desktop.h: the
// launches are fake scripts that write down how they were started, the file manager is
// an object this test puts on the private session bus.
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMutex>
#include <QUrl>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "private_desktop.h"
#include "window_fixture.h"

namespace {

namespace pd = private_desktop;

// docs/{a.txt, b.txt, sub/{c.txt}}, pics/{p1..p6.jpg}, and a name that is not UTF-8.
struct TActionTree {
  // The tree's files live under this temporary folder; it is declared before root so it is built
  // first, which lets root be derived from it.
  TTempFolder tmp;
  std::string root = tmp / "tree";
  // Parents are made before their children, and every file gets its own size (100, 200, 300, then
  // 1000 to 6000 bytes), so sizes in the results tell the entries apart.
  TActionTree() {
    tmp.Dir("tree");
    tmp.Dir("tree/docs");
    tmp.Dir("tree/docs/sub");
    tmp.File("tree/docs/a.txt", 100);
    tmp.File("tree/docs/b.txt", 200);
    tmp.File("tree/docs/sub/c.txt", 300);
    tmp.Dir("tree/pics");
    // Six pictures, one more than the five items Open takes without asking; p3.jpg, for example,
    // is 3000 bytes.
    for (int i = 1; i <= 6; ++i) tmp.File("tree/pics/p" + std::to_string(i) + ".jpg", 1000u * static_cast<unsigned>(i));
  }
};

// lstat looks at the entry itself: a symbolic link counts as existing even if it points nowhere.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Selects rows (paths of names below the root) in the tree, as Ctrl+clicks would.
void SelectRows(TWindowFixture& w, const std::vector<std::vector<QString>>& rows) {
  // Focus first, so that the keys a test sends next reach the tree and act on this selection.
  w.Tree()->setFocus();
  w.Tree()->selectionModel()->clearSelection();
  for (const auto& names : rows) {
    // Every ancestor is expanded before the row is looked up: for {"docs", "sub", "c.txt"} that is
    // {"docs"} and then {"docs", "sub"}.
    for (size_t n = 1; n < names.size(); ++n) {
      std::vector<QString> parent(names.begin(), names.begin() + static_cast<long>(n));
      w.Tree()->expand(w.Row(parent));
    }
    const QModelIndex row = w.Row(names);
    EXPECT_TRUE(row.isValid()) << names.back().toStdString();
    // Select adds to what is already selected rather than replacing it, and the last row given
    // becomes the current one.
    w.Tree()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

// Polls the window's message boxes for up to ms milliseconds and takes only a box with a Yes
// button, so plain notices are not mistaken for a question; nullptr means none appeared in time.
QMessageBox* Question(TWindowFixture& w, int ms = 5000) {
  QMessageBox* found = nullptr;
  (void)QTest::qWaitFor([&] {
    for (QMessageBox* box : w.Messages())
      if (box->button(QMessageBox::Yes)) found = box;
    return found != nullptr;
  }, ms);
  return found;
}

void Answer(TWindowFixture& w, QMessageBox::StandardButton button) {
  QMessageBox* box = Question(w);
  ASSERT_NE(box, nullptr);
  // processEvents lets the window act on the answer before focus is moved back.
  box->button(button)->click();
  QApplication::processEvents();
  // Back to the window and its tree, as after answering by hand.
  w.Window().activateWindow();
  QApplication::setActiveWindow(&w.Window());
  w.Tree()->setFocus();
}

// A launch without its working folder: "<program>|<args>".
std::string WithoutFolder(const std::string& launch) {
  const size_t first = launch.find('|');
  const size_t second = launch.find('|', first + 1);
  return launch.substr(0, first) + launch.substr(second);
}

// A desktop service on the private bus (a file manager, a previewer) that answers one
// method and writes down the first argument of every call. Qt D-Bus may call it on its
// own thread, so what it writes down is behind a lock.
class TFakeService : public QDBusVirtualObject {
 public:
  // Each fake has its own connection to the private bus, named after the service; the object path
  // comes from the name, so "org.freedesktop.FileManager1" is served at
  // "/org/freedesktop/FileManager1". The object is registered before the name is claimed, so a
  // call that arrives once the name is owned already finds it.
  TFakeService(const QString& service, const QString& method)
      : FService(service),
        FPath(u'/' + QString(service).replace(u'.', u'/')),
        FMethod(method),
        FBus(QDBusConnection::connectToBus(QString::fromStdString(pd::BusAddress()), service)) {
    FBus.registerVirtualObject(FPath, this);
    // Tests check this, since a call to a name the fake does not own would never reach it.
    Registered = FBus.registerService(FService);
  }
  // The name is given up before the object and the connection, so no new call is routed here while
  // the object is being torn down.
  ~TFakeService() override {
    FBus.unregisterService(FService);
    FBus.unregisterObject(FPath);
    QDBusConnection::disconnectFromBus(FBus.name());
  }
  // Callers get no interface description; the calls made here do not ask for one.
  QString introspect(const QString&) const override { return {}; }
  // Messages for any other method are left unhandled (false). A string list argument, as ShowItems
  // takes, is appended item by item, so one call with two URLs counts as two entries in Calls; a
  // single string, as ShowFile takes, adds one. A call with no arguments records an empty string.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != FMethod) return false;
    const QVariant first = message.arguments().value(0);
    {
      QMutexLocker lock(&FLock);
      if (first.typeId() == QMetaType::QStringList)
        FCalls << first.toStringList();
      else
        FCalls << first.toString();
    }
    // An empty reply completes the caller's call.
    connection.send(message.createReply());
    return true;
  }
  bool Registered = false;
  // Returns a copy taken under the lock, so the test can read it while the bus thread keeps
  // appending.
  QStringList Calls() const {
    QMutexLocker lock(&FLock);
    return FCalls;
  }

 private:
  // Mutable so that the const Calls can still lock it.
  mutable QMutex FLock;
  QStringList FCalls;
  QString FService, FPath, FMethod;
  QDBusConnection FBus;
};

}  // namespace

// One file opens straight away through xdg-open with its exact path.
TEST(FileActions, OpenAsksAboveFiveItemsAndHandsExactPathsToTheDesktop) {
  TActionTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  pd::ClearLaunches();
  SelectRows(w, {{"docs", "a.txt"}});
  w.Key(Qt::Key_Return);
  ASSERT_TRUE(pd::WaitForLaunches(1));
  EXPECT_EQ(WithoutFolder(pd::Launches()[0]), "xdg-open|" + t.root + "/docs/a.txt");

  // Six files: a question first; No opens nothing, Yes opens all six.
  pd::ClearLaunches();
  SelectRows(w, {{"pics"}});
  w.Tree()->expand(w.Row({"pics"}));
  // ClearAndSelect drops the "pics" row selected above, leaving only the first row shown under it;
  // the question below still counts six items.
  const QModelIndex group = w.Row({"pics", w.ChildNames(w.Row({"pics"})).front()});
  w.Tree()->selectionModel()->setCurrentIndex(group, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  w.Act("actOpen")->trigger();
  QMessageBox* box = Question(w);
  ASSERT_NE(box, nullptr);
  // The count is padded with blanks so that a 6 inside another number does not match.
  EXPECT_TRUE(box->text().contains(QStringLiteral(" 6 "))) << box->text().toStdString();
  Answer(w, QMessageBox::No);
  w.Act("actOpen")->trigger();
  Answer(w, QMessageBox::Yes);
  ASSERT_TRUE(pd::WaitForLaunches(6));
  // Launches may come in any order, so both sides are sorted before they are compared.
  std::vector<std::string> opened;
  for (const std::string& l : pd::Launches()) opened.push_back(WithoutFolder(l));
  std::sort(opened.begin(), opened.end());
  std::vector<std::string> pictures;
  for (int i = 1; i <= 6; ++i) pictures.push_back("xdg-open|" + t.root + "/pics/p" + std::to_string(i) + ".jpg");
  EXPECT_EQ(opened, pictures);
}

TEST(FileActions, ExploreFolderShowsEachFolderOnceAndFallsBackToOpeningIt) {
  // The private session bus needs dbus-daemon; without it no fake service can be put on the bus.
  if (pd::BusAddress().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
  TActionTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  {
    TFakeService fm(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    ASSERT_TRUE(fm.Registered);
    // A folder and a file inside it: one window, the file selected.
    pd::ClearLaunches();
    SelectRows(w, {{"docs"}, {"docs", "b.txt"}, {"docs", "sub", "c.txt"}});
    w.Key(Qt::Key_E, Qt::ControlModifier);
    // Two entries are expected: b.txt stands for its selected folder docs, and sub/c.txt is the
    // second file. The extra 200 ms catches any later, unwanted call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fm.Calls().size() >= 2; }, 20000));
    QTest::qWait(200);
    EXPECT_EQ(fm.Calls(), (QStringList{QUrl::fromLocalFile(QString::fromStdString(t.root + "/docs/b.txt")).toString(),
                                     QUrl::fromLocalFile(QString::fromStdString(t.root + "/docs/sub/c.txt")).toString()}));
    // When the file manager answers, nothing is launched as well.
    EXPECT_TRUE(pd::Launches().empty());
  }
  // No file manager on the bus: the folder is opened instead.
  pd::ClearLaunches();
  SelectRows(w, {{"docs", "a.txt"}});
  w.Act("actExplorerHere")->trigger();
  ASSERT_TRUE(pd::WaitForLaunches(1));
  // The folder holding the selected file is opened, not the file itself.
  EXPECT_EQ(WithoutFolder(pd::Launches()[0]), "xdg-open|" + t.root + "/docs");
}

TEST(FileActions, CommandPromptStartsTheUsersTerminalInEachFolder) {
  TActionTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  pd::ClearLaunches();
  // a.txt and b.txt share docs and sub is a folder in its own right, so exactly two terminals are
  // expected, one per distinct folder.
  SelectRows(w, {{"docs", "a.txt"}, {"docs", "b.txt"}, {"docs", "sub"}});
  w.Key(Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(pd::WaitForLaunches(2));
  // Waits a little longer so that a third, unexpected launch would show up.
  QTest::qWait(200);
  std::vector<std::string> launches = pd::Launches();
  std::sort(launches.begin(), launches.end());
  EXPECT_EQ(launches, (std::vector<std::string>{"fake-terminal|" + t.root + "/docs",
                                                "fake-terminal|" + t.root + "/docs/sub"}));
}

TEST(FileActions, CopyPathAndCopyAndCutPutWhatOtherProgramsRead) {
  TActionTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  QClipboard* clipboard = QApplication::clipboard();
  SelectRows(w, {{"docs", "a.txt"}});
  w.Key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
  // Ctrl+Alt+C with one row copies its bare path, with no line break after it.
  EXPECT_EQ(clipboard->text(), QString::fromStdString(t.root + "/docs/a.txt"));
  SelectRows(w, {{"docs", "a.txt"}, {"docs", "b.txt"}});
  w.Key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
  // In the order the tree shows them.
  const std::vector<QString> shown = w.ChildNames(w.Row({"docs"}));
  // The tree's sort order is not fixed here, so the expected order is read from the rows as they
  // are shown.
  const bool aFirst = std::find(shown.begin(), shown.end(), "a.txt") < std::find(shown.begin(), shown.end(), "b.txt");
  const std::string first = t.root + (aFirst ? "/docs/a.txt" : "/docs/b.txt");
  const std::string second = t.root + (aFirst ? "/docs/b.txt" : "/docs/a.txt");
  EXPECT_EQ(clipboard->text(), QString::fromStdString(first + "\n" + second + "\n"));

  // toEncoded gives percent-encoded file URLs, the form both clipboard formats below carry.
  const QByteArray a = QUrl::fromLocalFile(QString::fromStdString(first)).toEncoded();
  const QByteArray b = QUrl::fromLocalFile(QString::fromStdString(second)).toEncoded();
  w.Key(Qt::Key_C, Qt::ControlModifier);
  const QMimeData* copied = clipboard->mimeData();
  ASSERT_NE(copied, nullptr);
  // text/uri-list ends every URL with CRLF; the GNOME format puts "copy" or "cut" on the first
  // line and separates URLs with "\n", with no trailing break.
  EXPECT_EQ(copied->data(QStringLiteral("text/uri-list")), a + "\r\n" + b + "\r\n");
  EXPECT_EQ(copied->data(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + a + "\n" + b);
  EXPECT_FALSE(copied->hasFormat(QStringLiteral("application/x-kde-cutselection")));
  w.Key(Qt::Key_X, Qt::ControlModifier);
  const QMimeData* cut = clipboard->mimeData();
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->data(QStringLiteral("x-special/gnome-copied-files")), "cut\n" + a + "\n" + b);
  // Only Cut sets the KDE marker, to "1"; Copy leaves it out.
  EXPECT_EQ(cut->data(QStringLiteral("application/x-kde-cutselection")), "1");
  EXPECT_EQ(cut->urls().size(), 2);

  // Dragging rows out carries the same files, whichever row the drag started on.
  std::unique_ptr<QMimeData> dragged(w.Tree()->model()->mimeData({w.Row({"docs", "a.txt"})}));
  // The drag was built from the a.txt row alone, yet it carries both selected files.
  ASSERT_NE(dragged, nullptr);
  EXPECT_EQ(dragged->data(QStringLiteral("text/uri-list")), a + "\r\n" + b + "\r\n");
}

TEST(FileActions, DeleteAsksFirstThenTrashesOrRemovesForGood) {
  TActionTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  // The trash lives inside the private desktop, so these checks never touch a real one.
  const std::string trash = pd::Root() + "/data/Trash";
  SelectRows(w, {{"docs", "a.txt"}});
  w.Key(Qt::Key_Delete);
  Answer(w, QMessageBox::No);
  // No leaves the file in place.
  EXPECT_TRUE(Exists(t.root + "/docs/a.txt"));
  w.Key(Qt::Key_Delete);
  Answer(w, QMessageBox::Yes);
  EXPECT_FALSE(Exists(t.root + "/docs/a.txt"));
  EXPECT_TRUE(Exists(trash + "/files/a.txt"));
  std::ifstream info(trash + "/info/a.txt.trashinfo");
  std::string line;
  std::getline(info, line);
  EXPECT_EQ(line, "[Trash Info]");
  std::getline(info, line);
  // The info file records the original path percent-encoded, with "/" kept as it is.
  EXPECT_EQ(line, "Path=" + QUrl::toPercentEncoding(QString::fromStdString(t.root + "/docs/a.txt"), "/").toStdString());

  // Shift+Del on a folder and a file inside it: the folder goes, for good.
  SelectRows(w, {{"docs"}, {"docs", "sub", "c.txt"}});
  w.Key(Qt::Key_Delete, Qt::ShiftModifier);
  Answer(w, QMessageBox::Yes);
  // Removing a whole folder can take a while, so the test waits for it. The folder must not reach
  // the trash, and pics next to it must stay.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Exists(t.root + "/docs"); }, 20000));
  EXPECT_FALSE(Exists(trash + "/files/docs"));
  EXPECT_TRUE(Exists(t.root + "/pics/p1.jpg"));
  // The actions never change the results themselves: the row is still there.
  EXPECT_TRUE(w.Row({"docs"}).isValid());
}

TEST(FileActions, TextBoxesKeepDeleteAndEnter) {
  TActionTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  SelectRows(w, {{"docs", "a.txt"}});
  w.Act("actFilterScanResults")->trigger();
  // The filter's editable combo box is the text box under test; the tree still holds a selected
  // file, so a Delete or Return taken by the window would act on a.txt.
  QLineEdit* edit = w.Find<QComboBox>("edFilterInclude")->lineEdit();
  edit->setFocus();
  edit->setText(QStringLiteral("abc"));
  edit->setCursorPosition(0);
  pd::ClearLaunches();
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), QStringLiteral("bc"));
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::qWait(100);
  // A short 300 ms wait is enough here, since no question is expected at all.
  EXPECT_EQ(Question(w, 300), nullptr);
  EXPECT_TRUE(Exists(t.root + "/docs/a.txt"));
  EXPECT_TRUE(pd::Launches().empty());
}

TEST(FileActions, TheContextMenuJoinsOurCommandsAndTheApplicationsForTheType) {
  TActionTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  SelectRows(w, {{"docs", "a.txt"}});
  // Right-click on another row: it alone becomes the selection.
  const QModelIndex b = w.Row({"docs", "b.txt"});
  const QPoint at = w.Tree()->visualRect(b).center();
  // The event is sent to the viewport at the centre of the b.txt row, as a right mouse click there
  // would be.
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, w.Tree()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(w.Tree()->viewport(), &click);
  QMenu* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The menu is looked up by its object name among the visible top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible() && m->objectName() == QStringLiteral("puTree")) menu = m;
    return menu != nullptr;
  }, 5000));
  EXPECT_EQ(w.Tree()->selectionModel()->selectedRows().size(), 1);
  const QList<QAction*> items = menu->actions();
  ASSERT_GE(items.size(), 6);
  // These positions are fixed: show in the file manager first, Copy Path third, and an entry named
  // "Quorvel" sixth.
  EXPECT_EQ(items[0], w.Act("actExplorerHere"));
  EXPECT_EQ(items[2], w.Act("actCopyPath"));
  EXPECT_EQ(items[5]->text(), QStringLiteral("Quorvel"));
  EXPECT_TRUE(items.contains(w.Act("actDeleteRecycle")));
  EXPECT_TRUE(items.contains(w.Act("actProperties")));
  auto* openWith = menu->findChild<QMenu*>(QStringLiteral("mnuOpenWith"));
  ASSERT_NE(openWith, nullptr);
  QAction* editor = nullptr;
  for (QAction* a : openWith->actions())
    if (a->text() == QStringLiteral("Fake Editor")) editor = a;
  // The entry comes from the applications registered for the file's type, text/plain here.
  ASSERT_NE(editor, nullptr) << "the application registered for text/plain";
  pd::ClearLaunches();
  editor->trigger();
  menu->close();
  ASSERT_TRUE(pd::WaitForLaunches(1));
  // The launch carries the editor's own "--new" argument before the path.
  EXPECT_EQ(WithoutFolder(pd::Launches()[0]), "fake-editor|--new|" + t.root + "/docs/b.txt");
}

TEST(FileActions, DroppedFoldersDumpsAndListsStartTheirScan) {
  TActionTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  std::filesystem::copy_file(std::string(QV_SOURCE_DIR) + "/tests/fixtures/csv/windows_drive.csv",
                             t.tmp / "LIST.CSV");
  t.tmp.File("broken.mft", 100);
  t.tmp.File("notes.txt", 10);
  // Sends a drag-enter and then a drop carrying the same data, as a real drag would. The events do
  // not take ownership of data, so it is deleted here; the result is whether the drop was
  // accepted.
  auto drop = [&](const std::vector<std::string>& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    data->setUrls(urls);
    const QPoint at(w.Window().width() / 2, w.Window().height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.Window(), &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.Window(), &dropped);
    const bool accepted = dropped.isAccepted();
    delete data;
    return accepted;
  };
  auto* sources = w.Find<QComboBox>("cbDrive");
  const int before = sources->currentIndex();
  // Not a source: nothing happens.
  EXPECT_FALSE(drop({t.tmp / "notes.txt"}));
  QTest::qWait(50);
  EXPECT_FALSE(w.Scanning());
  EXPECT_EQ(sources->currentIndex(), before);

  // A list in capitals, then two more files: only the first counts.
  const QString root = QString::fromStdString(t.root);
  EXPECT_TRUE(drop({t.tmp / "LIST.CSV", t.tmp / "notes.txt", t.tmp / "broken.mft"}));
  EXPECT_EQ(sources->currentData().toInt(), DT_CSVFILE);
  // The scan is done once the root cell no longer shows the folder scanned at the start.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Scanning() && w.Finished() && w.Cell(w.Row({}), tcFolder) != root; }, 30000));
  EXPECT_TRUE(w.Status().startsWith(Tr(u"扫描完成"))) << w.Status().toStdString();

  // A 100-byte file is not a usable dump, so this scan ends with an error message, which is closed
  // before the next drop.
  EXPECT_TRUE(drop({t.tmp / "broken.mft"}));
  EXPECT_EQ(sources->currentData().toInt(), DT_MFTFILE);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Status().startsWith(Tr(u"错误")); }, 30000)) << w.Status().toStdString();
  w.CloseMessages();

  // A dropped folder is scanned as itself, and the results' root becomes that folder.
  EXPECT_TRUE(drop({t.root + "/docs"}));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return !w.Scanning() && w.Finished() && w.Cell(w.Row({}), tcFolder) == root + QStringLiteral("/docs");
  }, 30000));
}

TEST(FileActions, SpaceAsksThePreviewerAndDoesNothingWithoutOne) {
  if (pd::BusAddress().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
  TActionTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  SelectRows(w, {{"docs", "a.txt"}});
  // Nobody to ask: nothing shows, nothing is started.
  pd::ClearLaunches();
  // With no previewer on the bus, Space shows no message and starts nothing.
  w.Key(Qt::Key_Space);
  QTest::qWait(300);
  EXPECT_TRUE(w.Messages().empty());
  EXPECT_TRUE(pd::Launches().empty());

  TFakeService previewer(QStringLiteral("org.gnome.NautilusPreviewer2"), QStringLiteral("ShowFile"));
  ASSERT_TRUE(previewer.Registered);
  // A folder and a file inside it: the folder is previewed.
  SelectRows(w, {{"docs"}, {"docs", "b.txt"}});
  w.Key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !previewer.Calls().isEmpty(); }, 20000));
  EXPECT_EQ(previewer.Calls(), QStringList{QUrl::fromLocalFile(QString::fromStdString(t.root + "/docs")).toString()});
}

TEST(FileActions, PropertiesShowsTheEntrysSizesOwnerAndType) {
  TActionTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  // Sizes are shown in bytes, so the size label can be read back as exactly 200.
  w.Act("actDisplayBytes")->trigger();
  SelectRows(w, {{"docs", "b.txt"}});
  w.Key(Qt::Key_Return, Qt::AltModifier);
  QWidget* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == QStringLiteral("dlgProperties") && top->isVisible()) dialog = top;
    return dialog != nullptr;
  }, 5000));
  EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edPropPath"))->text(), QString::fromStdString(t.root + "/docs/b.txt"));
  EXPECT_EQ(Number(dialog->findChild<QLabel*>(QStringLiteral("lblPropSize"))->text()), 200u);
  EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("lblPropType"))->text().contains(QStringLiteral("text/plain")));
  // The permission string begins with "-", as it does for a regular file.
  EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("lblPropPermissions"))->text().startsWith(u'-'));
  dialog->close();
}

TEST(FileActions, DoubleClickOpensAFileOnlyWhenTheOptionIsOn) {
  TActionTree t;
  // Both passes share one tree; only the setting in the freshly written config file differs.
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "option on" : "option off");
    TTempFolder config;
    std::ofstream(config / "Quorvel3.ini") << "[frmQuorvelMain]\nenabledoubleclickopen=" << (on ? 1 : 0) << "\n";
    TWindowFixture w({t.root}, config.Path());
    ASSERT_TRUE(w.WaitForScan());
    pd::ClearLaunches();
    // A folder with children is the tree's to open or close: nothing is launched.
    SelectRows(w, {{"pics"}});
    // The signal is emitted directly; a double click on a folder never launches anything, whatever
    // the setting.
    emit w.Tree()->doubleClicked(w.Row({"pics"}));
    SelectRows(w, {{"docs", "a.txt"}});
    emit w.Tree()->doubleClicked(w.Row({"docs", "a.txt"}));
    if (on) {
      ASSERT_TRUE(pd::WaitForLaunches(1));
      // Waits further so that a second launch, for instance for the folder, would be caught.
      QTest::qWait(300);
      ASSERT_EQ(pd::Launches().size(), 1u);
      EXPECT_EQ(WithoutFolder(pd::Launches()[0]), "xdg-open|" + t.root + "/docs/a.txt");
    } else {
      QTest::qWait(500);
      EXPECT_TRUE(pd::Launches().empty());
    }
  }
}
