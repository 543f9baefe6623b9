/*
 * Asks for the treemap image's size, its greyscale choice and whether free space is shown. The
 * width and height boxes start at 1920x1080 and then take stored values from the frmExportTreemap
 * section when a configuration is given. The preset menu fills both boxes through ApplyPreset.
 * Save writes the size and the grey choice back before accepting, Cancel writes nothing, and the
 * free-space box is never stored.
 */
#include "ui/export_treemap_dialog.h"

#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <optional>

#include "app/ini_file.h"
#include "ui/ui_text.h"

namespace {

constexpr std::string_view kSection = "frmExportTreemap";
constexpr int kMaxSide = 100000;

// Parses the trimmed text as an int; empty or non-numeric text gives nullopt rather than 0.
std::optional<int> WholeNumber(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

const char* const TfrmExportTreemap::kPresets[] = {"1024x768",  "1280x720",  "1680x1050", "1920x1080",
                                                   "2560x1440", "3840x2160", "7680x4320"};

TfrmExportTreemap::TfrmExportTreemap(const QString& freeSpaceCaption, bool freeSpace, TIniFile* config,
                                     QWidget* parent)
    : QDialog(parent), FConfig(config) {
  setObjectName(QStringLiteral("frmExportTreemap"));
  setWindowTitle(Tr(u"将树图图像另存为 .png 文件"));
  auto* column = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Each side is held between 1 and kMaxSide, and the fallback remains whenever no stored or
  // preset value fits that range.
  auto side = [&](const char* name, int fallback) {
    auto* box = new QSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(1, kMaxSide);
    box->setValue(fallback);
    return box;
  };
  lblWidth = new QLabel(Tr(u"宽度") + QLatin1Char(':'), this);
  edWidth = side("edWidth", 1920);
  lblHeight = new QLabel(Tr(u"高度") + QLatin1Char(':'), this);
  edHeight = side("edHeight", 1080);
  lblWidth->setBuddy(edWidth);
  lblHeight->setBuddy(edHeight);
  Button1 = new QPushButton(QStringLiteral("..."), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  // Not auto-default, so Enter in a box still presses Save instead of opening the menu.
  Button1->setAutoDefault(false);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  for (const char* preset : kPresets) {
    QAction* a = PopupMenu1->addAction(QString::fromLatin1(preset));
    // The action's own caption is parsed, so the caption is the only record of its size.
    connect(a, &QAction::triggered, this, [this, a] { ApplyPreset(a->text()); });
  }
  Button1->setMenu(PopupMenu1);
  grid->addWidget(lblWidth, 0, 0);
  grid->addWidget(edWidth, 0, 1);
  grid->addWidget(Button1, 0, 2, 2, 1);
  grid->addWidget(lblHeight, 1, 0);
  grid->addWidget(edHeight, 1, 1);
  column->addLayout(grid);
  cbShadesofGray = new QCheckBox(Tr(u"灰色阴影 (单色)"), this);
  cbShadesofGray->setObjectName(QStringLiteral("cbShadesofGray"));
  cbShowFreeSpace = new QCheckBox(freeSpaceCaption, this);
  cbShowFreeSpace->setObjectName(QStringLiteral("cbShowFreeSpace"));
  cbShowFreeSpace->setChecked(freeSpace);
  column->addWidget(cbShadesofGray);
  column->addWidget(cbShowFreeSpace);
  auto* buttons = new QHBoxLayout;
  btnSave = new QPushButton(Tr(u"保存"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  btnCancel = new QPushButton(Tr(u"取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch(1);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  column->addLayout(buttons);

  if (FConfig) {
    auto read = [&](std::string_view key) -> std::optional<int> {
      const auto v = FConfig->Find(kSection, key);
      if (!v) return std::nullopt;
      return WholeNumber(QString::fromStdString(*v));
    };
    // A stored value that is missing, not a number or out of range leaves the default; for
    // example, "0" keeps the width at 1920.
    if (const auto w = read("edWidth_Text"); w && *w >= 1 && *w <= kMaxSide) edWidth->setValue(*w);
    if (const auto h = read("edHeight_Text"); h && *h >= 1 && *h <= kMaxSide) edHeight->setValue(*h);
    // The grey box is checked for "true" in any case or for "1"; any other stored text unchecks
    // it.
    if (const auto gray = FConfig->Find(kSection, "cbShadesofGray_Checked"))
      cbShadesofGray->setChecked(QString::fromStdString(*gray).trimmed().compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0 ||
                                 QString::fromStdString(*gray).trimmed() == QStringLiteral("1"));
  }
  connect(btnSave, &QPushButton::clicked, this, [this] {
    SaveChoices();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmExportTreemap::ApplyPreset(const QString& caption) {
  QString text = caption;
  text.remove(QLatin1Char('&'));
  // Splits at the first x: "1920x1080" gives "1920" before it and "1080" after it, while a caption
  // with no x changes nothing.
  const qsizetype x = text.indexOf(QLatin1Char('x'));
  if (x < 0) return;
  if (const auto w = WholeNumber(text.left(x)); w && *w >= 1 && *w <= kMaxSide) edWidth->setValue(*w);
  if (const auto h = WholeNumber(text.mid(x + 1)); h && *h >= 1 && *h <= kMaxSide) edHeight->setValue(*h);
}

void TfrmExportTreemap::SaveChoices() {
  // With no configuration, the choices last only as long as the dialog.
  if (!FConfig) return;
  FConfig->WriteString(kSection, "edWidth_Text", std::to_string(edWidth->value()));
  FConfig->WriteString(kSection, "edHeight_Text", std::to_string(edHeight->value()));
  FConfig->WriteBool(kSection, "cbShadesofGray_Checked", cbShadesofGray->isChecked());
}

// The getters read the boxes directly, so they give the values shown at any time, not only after
// Save.
int TfrmExportTreemap::ImageWidth() const { return edWidth->value(); }
int TfrmExportTreemap::ImageHeight() const { return edHeight->value(); }
bool TfrmExportTreemap::Grayscale() const { return cbShadesofGray->isChecked(); }
bool TfrmExportTreemap::FreeSpace() const { return cbShowFreeSpace->isChecked(); }
