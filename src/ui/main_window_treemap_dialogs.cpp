// The treemap's two dialogs: Colors (palette, extension lists, colouring and the
// appearance, stored and applied at once) and Save Treemap Image, which writes the PNG
// through the same drawing-to-file path as the command line.
//
// Both are window-modal and shown with open(), never exec(): the window's timers keep
// running and no event loop runs inside a handler.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTreeView>

#include "app/config_text.h"
#include "app/debugutils.h"
#include "treemap/treemap_image.h"
#include "ui/colors_dialog.h"
#include "ui/export_treemap_dialog.h"
#include "ui/file_dialog.h"
#include "ui/main_window.h"
#include "ui/qt_treemap_text.h"
#include "ui/treemap_panel.h"
#include "ui/ui_text.h"

void TfrmQuorvelMain::actSetColorsExecute() {
  auto* dialog = new TfrmSetColors(FColors, UIThemeSetting(*FConfig), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->OnThemePreview = [this](int theme) { ApplyTheme(theme); };
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    FColors.SetColorBySize(dialog->ColorBySize());
    FColors.SetPalette(dialog->Palette());
    FColors.SetFileExtensions(dialog->FileExtensions());
    if (!FStartup.Headless) {
      TIniFile& ini = *FConfig;
      ini.WriteInteger(kMainSection, "uitheme", dialog->UITheme());
      ini.WriteBool(kMainSection, "treemapcolorbysize", dialog->ColorBySize());
      const TTM_PALLETE palette = FColors.Palette();
      const TTM_FILEEXTENSIONS lists = FColors.FileExtensions();
      for (int i = 0; i < kPaletteSlots; ++i) {
        ini.WriteInteger(kMainSection, "color" + std::to_string(i), palette[static_cast<size_t>(i)]);
        ini.WriteString(kMainSection, "tmfileextensions" + std::to_string(i + 1),
                        EncodeConfigText(lists[static_cast<size_t>(i)]));
      }
    }
    ApplyTheme(dialog->UITheme());
    RedrawTreemap();
    vst->viewport()->update();
    panExt->update();
    SaveSettingsNow();
  });
  dialog->open();
}

void TfrmQuorvelMain::actExportTreemapExecute() {
  if (FResults.Tree.TopLevelCount() == 0 || FScanInProgress) return;
  auto* dialog = new TfrmExportTreemap(Action("actShowFreeSpace")->text(), Action("actShowFreeSpace")->isChecked(),
                                       FStartup.Headless ? nullptr : FConfig.get(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    TTreemapFileChoice choice{dialog->ImageWidth(), dialog->ImageHeight(), dialog->Grayscale(), dialog->FreeSpace()};
    SaveSettingsNow();
    AskTreemapImageFile(choice);
  });
  dialog->open();
}

void TfrmQuorvelMain::AskTreemapImageFile(const TTreemapFileChoice& choice) {
  QFileDialog* sdExport =
      NewFileDialog(this, Tr(u"将树图图像另存为 .png 文件"), FLastTreemapFolder, QStringLiteral(".png (*.png)"));
  sdExport->setObjectName(QStringLiteral("sdExport"));
  sdExport->setAttribute(Qt::WA_DeleteOnClose);
  sdExport->setAcceptMode(QFileDialog::AcceptSave);
  sdExport->setDefaultSuffix(QStringLiteral("png"));
  // Our own question about an existing file, in the window's language.
  sdExport->setOption(QFileDialog::DontConfirmOverwrite);
  sdExport->setOption(QFileDialog::DontUseNativeDialog);
  sdExport->setWindowModality(Qt::WindowModal);
  connect(sdExport, &QFileDialog::fileSelected, this, [this, choice](const QString& file) {
    if (file.isEmpty()) return;
    FLastTreemapFolder = QFileInfo(file).absolutePath();
    if (!QFileInfo::exists(file)) {
      WriteTreemapImageFile(file, choice);
      return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorvel"), Tr(u"文件已存在 - 覆盖?"),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("MessageDlg"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, file, choice](int) {
      if (box->clickedButton() == box->button(QMessageBox::Yes)) WriteTreemapImageFile(file, choice);
    });
    box->open();
  });
  sdExport->open();
}

void TfrmQuorvelMain::WriteTreemapImageFile(const QString& file, const TTreemapFileChoice& choice) {
  if (FResults.Tree.TopLevelCount() == 0 || FScanInProgress) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString failure;
  try {
    // What the screen shows, at the size asked for: the zoom, the palette, names and
    // allocated sizes as chosen in the menu.
    TTreemapRenderer renderer(FResults.Tree, FResults.m, FResults.ds, FColors, FFormat);
    TQtTreemapText text(TreemapLabelFont(panTreemap->font()));
    renderer.Text = &text;
    renderer.RootCaption = panTreemap->RootCaption;
    TTreemapDrawSettings settings = panTreemap->Settings;
    settings.ShowAllocated = Action("actShowAllocatedSize")->isChecked();
    settings.ShowNames = Action("actShowTreemapFilenames")->isChecked();
    settings.ShowFreeSpace = choice.FreeSpace && TreemapRoot() == kNoNode;
    settings.Grayscale = choice.Grayscale;
    settings.Dpi = panTreemap->logicalDpiX() > 0 ? panTreemap->logicalDpiX() : 96;
    DrawTreemapToFile(renderer, settings, choice.Width, choice.Height, QFile::encodeName(file).toStdString(), false,
                      [this](const std::string& reason) {
                        // Translated too: an English user never meets a Chinese message.
                        ShowMessage(Tr(u"创建位图时出错:               ") + QString::fromStdString(reason) +
                                        QStringLiteral("\n") + Tr(u"位图太大 - 正在调整为 1920x1080"),
                                    QMessageBox::Critical);
                      });
  } catch (const std::exception& e) {
    failure = Tr(u"错误") + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
  }
  // The drawing for the file replaced the rectangles the screen answers with.
  RedrawTreemap();
  QApplication::restoreOverrideCursor();
  if (!failure.isEmpty()) {
    LogLine(U16(failure));
    ShowMessage(failure, QMessageBox::Critical);
  }
}
