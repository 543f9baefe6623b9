// Journeys through the treemap's two dialogs: Colors (a slot's colour changes the
// picture and is there again after a restart; the appearance is previewed and Cancel
// takes it back) and Save Treemap Image (the file equals the command line's picture).
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "support/quorvel_program.h"
#include "ui/treemap_panel.h"
#include "window_fixture.h"

namespace {

// big.iso takes most of the map and, being the largest type, the first colour slot.
struct TColourTree {
  TTempFolder tmp;
  std::string root = tmp / "colours";
  TColourTree() {
    tmp.Dir("colours");
    tmp.Dir("colours/docs");
    tmp.File("colours/big.iso", 500000);
    tmp.File("colours/docs/a.txt", 90000);
    tmp.File("colours/docs/b.pdf", 60000);
    tmp.File("colours/notes.md", 40000);
  }
};

QWidget* Canvas(TWindowFixture& w) { return w.Find<QWidget>("imgTreemap"); }

bool WaitForMap(TWindowFixture& w) {
  return QTest::qWaitFor([&] { return !w.Find<QLabel>("lblTreemapCaption")->text().isEmpty(); }, 20000);
}

QPoint FindOnMap(TWindowFixture& w, const QString& suffix) {
  QWidget* canvas = Canvas(w);
  for (int y = 12; y < canvas->height() - 4; y += 11)
    for (int x = 12; x < canvas->width() - 4; x += 11) {
      QTest::mouseMove(canvas, QPoint(x, y));
      if (w.Find<QLabel>("sbTreePath")->text().endsWith(suffix)) return {x, y};
    }
  return {-1, -1};
}

template <class T>
T* Wait(TWindowFixture& w, const char* name) {
  T* found = nullptr;
  const bool shown = QTest::qWaitFor(
      [&] {
        // One that was closed may still wait for its deletion.
        for (T* candidate : w.Window().findChildren<T*>(QString::fromLatin1(name)))
          if (candidate->isVisible()) found = candidate;
        return found != nullptr;
      },
      10000);
  return shown ? found : nullptr;
}

QColor PictureAt(TWindowFixture& w, const QPoint& p) {
  return static_cast<TTreemapPanel*>(w.Find<QWidget>("panTreemap"))->Picture().pixelColor(p);
}

}  // namespace

TEST(TreemapDialogsJourney, AColourChangedInTheDialogRepaintsTheMapAndIsKept) {
  TColourTree t;
  TTempFolder config;
  QPoint iso;
  {
    TWindowFixture w({t.root}, config.Path());
    w.Window().resize(900, 650);
    ASSERT_TRUE(w.WaitForScan());
    ASSERT_TRUE(WaitForMap(w));
    iso = FindOnMap(w, QStringLiteral("/big.iso"));
    ASSERT_NE(iso.x(), -1);
    const QColor before = PictureAt(w, iso);

    w.Act("actSetColors")->trigger();
    auto* dialog = Wait<QDialog>(w, "frmSetColors");
    ASSERT_NE(dialog, nullptr);
    // The first slot is chosen on opening; the picker writes into it.
    EXPECT_TRUE(dialog->findChild<QToolButton*>("clPalette1")->isChecked());
    // The extension lists count only when colouring by extension.
    EXPECT_FALSE(dialog->findChild<QLineEdit*>("edExt1")->isEnabled());
    dialog->findChild<QColorDialog*>("ColorPicker")->setCurrentColor(QColor(0, 0, 255));
    dialog->findChild<QPushButton*>("btnOK")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return PictureAt(w, iso) != before; }, 10000));
    const QColor after = PictureAt(w, iso);
    EXPECT_GT(after.blue(), 3 * std::max(after.red(), after.green())) << after.name().toStdString();
  }
  {
    // Started again with the same configuration: the map is blue where big.iso is.
    TWindowFixture w({t.root}, config.Path());
    w.Window().resize(900, 650);
    ASSERT_TRUE(w.WaitForScan());
    ASSERT_TRUE(WaitForMap(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return PictureAt(w, iso).blue() > 3 * std::max(PictureAt(w, iso).red(), PictureAt(w, iso).green()); }, 10000))
        << PictureAt(w, iso).name().toStdString();
    // Default puts the palette back; colouring by extension enables the lists.
    w.Act("actSetColors")->trigger();
    auto* dialog = Wait<QDialog>(w, "frmSetColors");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("btnDefault")->click();
    dialog->findChild<QRadioButton*>("rbExtension")->click();
    EXPECT_TRUE(dialog->findChild<QLineEdit*>("edExt1")->isEnabled());
    EXPECT_FALSE(dialog->findChild<QLineEdit*>("edExt13")->isVisible());
    dialog->findChild<QPushButton*>("btnOK")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return PictureAt(w, iso).blue() < 3 * std::max(PictureAt(w, iso).red(), PictureAt(w, iso).green()); }, 10000));
  }
}

TEST(TreemapDialogsJourney, TheAppearanceIsPreviewedAndCancelTakesItBack) {
  TColourTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  const QColor light = QApplication::palette().color(QPalette::Window);
  w.Act("actSetColors")->trigger();
  auto* dialog = Wait<QDialog>(w, "frmSetColors");
  ASSERT_NE(dialog, nullptr);
  auto* theme = dialog->findChild<QComboBox*>("cbTheme");
  theme->setCurrentIndex(2);
  emit theme->activated(2);
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
  dialog->findChild<QPushButton*>("btnCancel")->click();
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), light);
  // Opened again: the stored choice, not the previewed one.
  w.Act("actSetColors")->trigger();
  dialog = Wait<QDialog>(w, "frmSetColors");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QComboBox*>("cbTheme")->currentIndex(), 0);
  dialog->findChild<QPushButton*>("btnCancel")->click();
}

TEST(TreemapDialogsJourney, SaveTreemapImageWritesTheCommandLinesPicture) {
  TColourTree t;
  TWindowFixture w({t.root});
  w.Window().resize(900, 650);
  ASSERT_TRUE(w.WaitForScan());
  ASSERT_TRUE(WaitForMap(w));
  const std::string file = t.tmp / "window.png";

  auto save = [&](const std::string& name) {
    // Ctrl+S, as a person presses it, once the window is the active one again after
    // the dialogs before.
    w.Window().activateWindow();
    QApplication::setActiveWindow(&w.Window());
    w.Key(Qt::Key_S, Qt::ControlModifier);
    auto* dialog = Wait<QDialog>(w, "frmExportTreemap");
    if (!dialog) return false;
    // A preset from the "..." button's menu fills both boxes.
    QMenu* presets = dialog->findChild<QMenu*>("PopupMenu1");
    for (QAction* a : presets->actions())
      if (a->text() == QStringLiteral("1024x768")) a->trigger();
    EXPECT_EQ(dialog->findChild<QSpinBox*>("edWidth")->value(), 1024);
    EXPECT_EQ(dialog->findChild<QSpinBox*>("edHeight")->value(), 768);
    dialog->findChild<QPushButton*>("btnSave")->click();
    auto* sd = Wait<QFileDialog>(w, "sdExport");
    if (!sd) return false;
    sd->selectFile(QString::fromStdString(name));
    static_cast<QDialog*>(sd)->accept();  // as the Save button does
    return true;
  };
  ASSERT_TRUE(save(file));
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(file); }, 20000));

  // The command line draws the same picture from the same folder (the window shows
  // allocated sizes by default).
  const TProgramRun run = RunQuorvel(t.tmp, {t.root, "--treemapimagefile=" + (t.tmp / "cli.png"),
                                             "--treemapimagewidth=1024", "--treemapimageheight=768",
                                             "--treemapimageshowallocated=1"});
  ASSERT_EQ(run.Status, 0) << run.Stderr;
  const QImage fromWindow(QString::fromStdString(file)), fromCommandLine(QString::fromStdString(t.tmp / "cli.png"));
  ASSERT_EQ(fromWindow.size(), QSize(1024, 768));
  EXPECT_EQ(fromWindow.convertToFormat(QImage::Format_RGB32), fromCommandLine.convertToFormat(QImage::Format_RGB32));
  // The screen has its own picture back.
  EXPECT_EQ(static_cast<TTreemapPanel*>(w.Find<QWidget>("panTreemap"))->Picture().size(), Canvas(w)->size());

  // Saving over it asks first; No leaves the file alone.
  std::filesystem::resize_file(file, 10);
  ASSERT_TRUE(save(file));
  auto* question = Wait<QMessageBox>(w, "MessageDlg");
  ASSERT_NE(question, nullptr);
  question->button(QMessageBox::No)->click();
  QTest::qWait(200);
  EXPECT_EQ(std::filesystem::file_size(file), 10u);

  // A place that cannot be written (not even by root: the kernel's own folder) says so.
  ASSERT_TRUE(save("/sys/quorvel-treemap.png"));
  auto* error = Wait<QMessageBox>(w, "MessageDlg");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), Tr(u"错误"));
  EXPECT_TRUE(error->informativeText().contains(QStringLiteral("quorvel-treemap.png"))) << error->informativeText().toStdString();
  EXPECT_FALSE(std::filesystem::exists("/sys/quorvel-treemap.png"));
}

TEST(TreemapDialogsJourney, BothDialogsSpeakTheWindowsLanguageWithoutClippedLabels) {
  struct TCase {
    const char* locale;
    const char16_t* colorsTitle;
    const char16_t* save;
    const char16_t* hue;  // the colour picker's, a toolkit text
  } cases[] = {{"en_US", u"Colors", u"Save", u"Hu&e:"}, {"zh_CN", u"颜色", u"保存", u"色调(&E):"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.locale);
    TColourTree t;
    TTempFolder config;
    TWindowFixture w({t.root}, config.Path(), c.locale);
    ASSERT_TRUE(w.WaitForScan());
    auto unclipped = [](QDialog* dialog) {
      for (auto* label : dialog->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
          EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
      }
      for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty() && button->objectName().startsWith(QStringLiteral("btn"))) {
          EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << button->text().toStdString();
        }
      }
    };
    auto shoot = [&](QDialog* dialog, const char* name) {
      if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
        dialog->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/%1-%2.png").arg(name, c.locale));
    };

    w.Act("actSetColors")->trigger();
    auto* colors = Wait<QDialog>(w, "frmSetColors");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->windowTitle(), QStr(c.colorsTitle));
    bool hueShown = false;
    for (auto* label : colors->findChildren<QLabel*>()) hueShown |= label->isVisible() && label->text() == QStr(c.hue);
    EXPECT_TRUE(hueShown);
    unclipped(colors);
    shoot(colors, "colors");
    colors->findChild<QPushButton*>("btnCancel")->click();

    w.Act("actExportTreemap")->trigger();
    auto* image = Wait<QDialog>(w, "frmExportTreemap");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->findChild<QPushButton*>("btnSave")->text(), QStr(c.save));
    unclipped(image);
    shoot(image, "save-image");
    image->findChild<QPushButton*>("btnCancel")->click();
  }
}
