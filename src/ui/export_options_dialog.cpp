/*
 * Shows and collects the CSV export's options. The eight check boxes come from one table, kBoxes,
 * which ties each box's object name to its caption, its command-line option and the
 * TCsvExportOptions member it sets. The constructor builds the boxes, Prepare loads them, Options
 * reads them and accept stores them, each step finding a box by its name. Prepare must run before
 * the dialog shows, and the box states and depth are written to the export section only when OK
 * passes its checks.
 */
#include "ui/export_options_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "app/ini_file.h"
#include "base/name_codec.h"
#include "ui/file_dialog.h"
#include "ui/ui_text.h"

namespace {

// The eight boxes: their control (and configuration key) name, caption, command-line
// option and the export option each sets.
struct TBox {
  const char* Name;
  const char16_t* Caption;
  const char* Option;
  // A pointer to member, so one loop can read or write the matching field of any
  // TCsvExportOptions.
  bool TCsvExportOptions::*Member;
};
constexpr TBox kBoxes[] = {
    {"cbExportFiles", u"导出文件", "exportfiles", &TCsvExportOptions::ExportFiles},
    {"cbExportFolders", u"导出文件夹", "exportfolders", &TCsvExportOptions::ExportFolders},
    {"cbExportMFTNo", u"导出 MFT 记录号", "exportmftrecno", &TCsvExportOptions::ExportMftRecNo},
    {"cbExportDates", u"导出 \"上次访问\" 和 \"创建\" 日期", "exportalldates", &TCsvExportOptions::ExportAllDates},
    {"cbExportFolderSize", u"导出文件夹 (不包括子文件夹) 的总大小和分配大小", "exportallsizes",
     &TCsvExportOptions::ExportAllSizes},
    {"cbSplitFileNames", u"将文件名拆分为根, 文件夹, 文件名和扩展名", "exportsplitfilename",
     &TCsvExportOptions::ExportSplitFileName},
    {"cbExportDriveSize", u"导出驱动器大小信息", "exportdrivecapacity", &TCsvExportOptions::ExportDriveCapacity},
    {"cbPercentageofParent", u"父值的导出百分比", "exportpercentofparent",
     &TCsvExportOptions::ExportPercentOfParent},
};

// The configuration key: "cbExportFiles" with "_Checked" gives "cbExportFiles_Checked".
std::string Key(const char* control, const char* suffix) { return std::string(control) + suffix; }

}  // namespace

TfrmExportOptions::TfrmExportOptions(TIniFile& config, const TConfigContext& context,
                                     const TCommandLine& commandLine, const TCsvExportOptions& lineOptions,
                                     QWidget* parent)
    : QDialog(parent), FConfig(config), FContext(context), FCommandLine(commandLine), FLineOptions(lineOptions) {
  setObjectName(QStringLiteral("frmExportOptions"));
  setWindowTitle(Tr(u"导出"));
  auto* layout = new QVBoxLayout(this);

  auto* lblExportFilename = new QLabel(Tr(u"导出文件名称:"), this);
  layout->addWidget(lblExportFilename);
  auto* nameRow = new QHBoxLayout;
  edFilename = new QLineEdit(this);
  edFilename->setObjectName(QStringLiteral("edFilename"));
  edFilename->setMinimumWidth(420);
  lblExportFilename->setBuddy(edFilename);
  auto* browse = new QToolButton(this);
  browse->setObjectName(QStringLiteral("btnBrowse"));
  browse->setText(QStringLiteral("…"));
  connect(browse, &QToolButton::clicked, this, &TfrmExportOptions::Browse);
  nameRow->addWidget(edFilename, 1);
  nameRow->addWidget(browse);
  layout->addLayout(nameRow);

  auto* gbSelection = new QGroupBox(Tr(u"选择"), this);
  gbSelection->setObjectName(QStringLiteral("gbSelection"));
  auto* selection = new QVBoxLayout(gbSelection);
  lblSelection = new QLabel(gbSelection);
  lblSelection->setObjectName(QStringLiteral("lblSelection"));
  lblSelection->setTextInteractionFlags(Qt::TextSelectableByMouse);
  selection->addWidget(lblSelection);
  auto* views = new QHBoxLayout;
  rbTreeView = new QRadioButton(Tr(u"树查看"), gbSelection);
  rbTreeView->setObjectName(QStringLiteral("rbTreeView"));
  rbFileView = new QRadioButton(Tr(u"文件查看"), gbSelection);
  rbFileView->setObjectName(QStringLiteral("rbFileView"));
  cbSelectedOnly = new QCheckBox(Tr(u"仅选定"), gbSelection);
  cbSelectedOnly->setObjectName(QStringLiteral("cbSelectedOnly"));
  views->addWidget(rbTreeView);
  views->addWidget(rbFileView);
  views->addStretch(1);
  views->addWidget(cbSelectedOnly);
  selection->addLayout(views);
  layout->addWidget(gbSelection);

  for (const TBox& b : kBoxes) {
    auto* box = new QCheckBox(Tr(b.Caption), this);
    // The object name is the only handle to the box later, so findChild relies on every name in
    // kBoxes being distinct.
    box->setObjectName(QString::fromLatin1(b.Name));
    layout->addWidget(box);
  }

  auto* depthRow = new QHBoxLayout;
  auto* lblMaxFolderDepth = new QLabel(Tr(u"最大文件夹深度 (0=无限制):"), this);
  seFolderDepth = new QSpinBox(this);
  seFolderDepth->setObjectName(QStringLiteral("seFolderDepth"));
  seFolderDepth->setRange(0, 100000);  // a negative depth cannot even be typed
  lblMaxFolderDepth->setBuddy(seFolderDepth);
  depthRow->addWidget(lblMaxFolderDepth);
  depthRow->addWidget(seFolderDepth);
  depthRow->addStretch(1);
  layout->addLayout(depthRow);

  // OK goes to the overriding accept, which validates before closing.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(Tr(u"确定"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(Tr(u"取消"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmExportOptions::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TfrmExportOptions::reject);
  layout->addWidget(buttons);
}

void TfrmExportOptions::Prepare(const std::string& fileName, const TExportDialogSource& source) {
  edFilename->setText(QString::fromStdString(fileName));
  rbTreeView->setChecked(source.TreeView);
  rbFileView->setChecked(!source.TreeView);
  // Only the radio button for the source view is enabled, so the exported view cannot be switched
  // here; it only shows which view is used.
  rbTreeView->setEnabled(source.TreeView);
  rbFileView->setEnabled(!source.TreeView);
  lblSelection->setText(source.SelectionText);
  // An empty selection text unchecks and disables the box, and SelectedOnly then answers false.
  cbSelectedOnly->setChecked(!source.SelectionText.isEmpty());
  cbSelectedOnly->setEnabled(!source.SelectionText.isEmpty());

  const std::string section(kExportOptionsSection);
  for (const TBox& b : kBoxes) {
    auto* box = findChild<QCheckBox*>(QString::fromLatin1(b.Name));
    // The stored state comes first; a box whose option appears on the command line takes the
    // command line's value instead, each time Prepare runs.
    bool on = ConfigBool(FConfig, FContext, section, Key(b.Name, "_Checked"));
    if (FCommandLine.Option(b.Option)) on = FLineOptions.*b.Member;
    box->setChecked(on);
  }
  int depth = static_cast<int>(ConfigInteger(FConfig, FContext, section, "seFolderDepth_Value"));
  if (FCommandLine.Option("exportmaxdepth")) depth = FLineOptions.ExportMaxDepth;
  // A negative depth from either source becomes 0, the unlimited value; a value above 100000 is
  // clamped by the spin box's range.
  seFolderDepth->setValue(depth < 0 ? 0 : depth);
}

std::string TfrmExportOptions::FileName() const { return edFilename->text().toStdString(); }

// A disabled box counts as unchecked even when it is checked.
bool TfrmExportOptions::SelectedOnly() const { return cbSelectedOnly->isEnabled() && cbSelectedOnly->isChecked(); }

TCsvExportOptions TfrmExportOptions::Options(const TCsvExportOptions& base) const {
  // Fields that neither kBoxes nor the depth covers, such as the row limit, keep base's values.
  TCsvExportOptions o = base;
  for (const TBox& b : kBoxes) o.*b.Member = findChild<QCheckBox*>(QString::fromLatin1(b.Name))->isChecked();
  o.ExportMaxDepth = seFolderDepth->value();
  return o;
}

void TfrmExportOptions::accept() {
  // At least one of files or folders must be on; otherwise a warning shows and the dialog stays
  // open.
  if (!findChild<QCheckBox*>(QStringLiteral("cbExportFiles"))->isChecked() &&
      !findChild<QCheckBox*>(QStringLiteral("cbExportFolders"))->isChecked()) {
    QMessageBox::warning(this, QStringLiteral("Quorvel"),
                         Tr(u"必须选择 \"导出文件\" 和 \"导出文件夹\" 中的一个或两个, 导出才有效."));
    return;
  }
  // A blank or whitespace-only name only moves the focus to the field, with no message.
  if (edFilename->text().trimmed().isEmpty()) {
    edFilename->setFocus();
    return;
  }
  const std::string section(kExportOptionsSection);
  // States are stored only after both checks pass; Cancel leaves the configuration as it was.
  for (const TBox& b : kBoxes)
    FConfig.WriteBool(section, Key(b.Name, "_Checked"),
                      findChild<QCheckBox*>(QString::fromLatin1(b.Name))->isChecked());
  FConfig.WriteInteger(section, "seFolderDepth_Value", seFolderDepth->value());
  QDialog::accept();
}

void TfrmExportOptions::Browse() {
  const QString csv = QStringLiteral("CSV (*.csv)"), tsv = QStringLiteral("TSV (*.tsv)");
  // The preselected filter follows the current name: a name ending in .tsv, in any case, picks
  // TSV, and anything else picks CSV.
  QString filter = edFilename->text().endsWith(QStringLiteral(".tsv"), Qt::CaseInsensitive) ? tsv : csv;
  // The unique_ptr deletes the dialog when Browse returns, because NewFileDialog leaves ownership
  // with the caller.
  std::unique_ptr<QFileDialog> dialog(
      NewFileDialog(this, Tr(u"导出文件名称:"), edFilename->text(), csv + QStringLiteral(";;") + tsv));
  dialog->setObjectName(QStringLiteral("dlgExportFile"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets .csv appended.
  dialog->setDefaultSuffix(QStringLiteral("csv"));
  // The export asks about an existing file itself, in the window's language.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->selectNameFilter(filter);
  dialog->selectFile(edFilename->text());
  // A cancelled dialog, or one with no selection, leaves the field unchanged.
  if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
    edFilename->setText(dialog->selectedFiles().first());
}
