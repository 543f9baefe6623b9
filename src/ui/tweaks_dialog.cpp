/*
 * Builds a fixed-size modal dialog whose check boxes and spin boxes are preset from a TTweaks
 * value; Tweaks() reads the controls back into a new TTweaks. Every toggle, value change or typed
 * text calls Changed, which sets changeflag and enables OK, so OK stays greyed until something is
 * touched. LockOptions works on the controls the constructor creates and disables those whose
 * configuration key the caller reports as locked, along with their labels.
 */
#include "ui/tweaks_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <limits>

#include "ui/clamping_spin_box.h"
#include "ui/dialog_buttons.h"
#include "ui/ui_text.h"

TfrmTweaks::TfrmTweaks(QWidget* owner, const TTweaks& current) : QDialog(owner) {
  setObjectName(QStringLiteral("frmTweaks"));
  setModal(true);
  setWindowTitle(TrIn("dialog caption", u"调整"));
  // Each box is named for lookup, preset from current and wired to Changed; the lambda returns it
  // so it can be stored in its member.
  auto box = [this](const char* name, const char16_t* caption, bool checked) {
    auto* b = new QCheckBox(Tr(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setChecked(checked);
    connect(b, &QCheckBox::toggled, this, [this] { Changed(); });
    return b;
  };
  cbEnableDragDrop = box("cbEnableDragDrop", u"启用拖放", current.EnableDragDrop);
  cbEnableDoubleClickOpen = box("cbEnableDoubleClickOpen", u"双击打开文件", current.EnableDoubleClickOpen);
  cbMonitorFileSystemForchanges =
      box("cbMonitorFileSystemForchanges", u"监视文件系统更改", current.MonitorFileSystemForChanges);
  cbApplyNewAndChangedFiles =
      box("cbApplyNewAndChangedFiles", u"应用新增和更改的文件", current.ApplyNewAndChangedFiles);
  // Only meaningful while changes are watched.
  cbApplyNewAndChangedFiles->setEnabled(current.MonitorFileSystemForChanges);
  // Toggling the watch option enables or disables the dependent box live; its checked state is
  // kept either way.
  connect(cbMonitorFileSystemForchanges, &QCheckBox::toggled, cbApplyNewAndChangedFiles, &QWidget::setEnabled);
  cbShowMaxModifiedDate = box("cbShowMaxModifiedDate", u"将所有子文件夹/文件的最大修改日期显示为文件夹的最后修改日期",
                              current.ShowMaxModifiedDate);
  cbScanMFTifPossible =
      box("cbScanMFTifPossible", u"在选择用于分析的文件夹时扫描 MFT (如果可能)", current.FullScanNtfsIfPossible);
  lblScanMFTIfPossible = new QLabel(
      Tr(u"通常, 仅当选择整个驱动器时才会扫描 MFT. 此选项可加快对包含大量文件的文件夹的扫描速度, 但对于较小的文件夹扫描速度可能会较慢."),
      this);
  lblScanMFTIfPossible->setObjectName(QStringLiteral("lblScanMFTIfPossible"));
  lblScanMFTIfPossible->setWordWrap(true);
  // The 24-pixel left margin lines the explanation up under the text of the box above it rather
  // than under the box.
  lblScanMFTIfPossible->setContentsMargins(24, 0, 0, 0);
  cbQuorvelClassicTheme = box("cbQuorvelClassicTheme", u"使用 Quorvel 经典主题", current.ClassicTheme);
  cbShowHorizontalLines = box("cbShowHorizontalLines", u"在网格中显示水平线", current.HorizontalLines);
  cbAltRowColors = box("cbAltRowColors", u"备用行颜色", current.AltRowColors);
  cbGradientEnabled = box("cbGradientEnabled", u"在树状图中启用渐变颜色", current.GradientEnabled);

  // Each spin box is clamped to its range and preset; TClampingSpinBox is used in place of a plain
  // QSpinBox.
  auto number = [this](const char* name, int minimum, int maximum, int value) {
    auto* e = new TClampingSpinBox(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setRange(minimum, maximum);
    e->setValue(value);
    e->setMinimumWidth(80);
    connect(e, &QSpinBox::valueChanged, this, [this] { Changed(); });
    // Typing changes the value only when the text is a number; a text that changed
    // to something in range still counts as a change.
    connect(e, &QSpinBox::textChanged, this, [this] { Changed(); });
    return e;
  };
  // The value is clamped into 0..kMaxDecimals by the range set above.
  edDecimalPlaces = number("edDecimalPlaces", 0, kMaxDecimals, current.Decimals);
  edFileNodeMinGroupSize =
      number("edFileNodeMinGroupSize", 0, std::numeric_limits<int>::max(), current.FileNodeMinGroupSize);
  lblDecimalPlaces = new QLabel(Tr(u"要显示的小数位数"), this);
  lblDecimalPlaces->setObjectName(QStringLiteral("lblDecimalPlaces"));
  lblDecimalPlaces->setBuddy(edDecimalPlaces);
  lblFileNodeMinGroupSize = new QLabel(Tr(u"文件组最小大小 (设置为 0 可禁用文件分组)"), this);
  lblFileNodeMinGroupSize->setObjectName(QStringLiteral("lblFileNodeMinGroupSize"));
  lblFileNodeMinGroupSize->setBuddy(edFileNodeMinGroupSize);

  FButtons = MakeOkCancel(this);
  // OK starts disabled. Because changeflag is never reset, changing an option and then changing it
  // back still leaves OK enabled.
  OkButton(FButtons)->setEnabled(false);

  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  auto* numbers = new QGridLayout;
  numbers->addWidget(lblDecimalPlaces, 0, 0);
  numbers->addWidget(edDecimalPlaces, 0, 1);
  numbers->addWidget(lblFileNodeMinGroupSize, 1, 0);
  numbers->addWidget(edFileNodeMinGroupSize, 1, 1);
  numbers->setColumnStretch(0, 1);

  auto* layout = new QVBoxLayout(this);
  // cbApplyNewAndChangedFiles is not in this list; it is inserted below, inside its own indented
  // row.
  for (QWidget* w : std::initializer_list<QWidget*>{cbEnableDragDrop, cbEnableDoubleClickOpen,
                                                    cbMonitorFileSystemForchanges, cbShowMaxModifiedDate,
                                                    cbScanMFTifPossible, lblScanMFTIfPossible, separator,
                                                    cbQuorvelClassicTheme, cbShowHorizontalLines, cbAltRowColors,
                                                    cbGradientEnabled})
    layout->addWidget(w);
  // Indented under the option it depends on.
  auto* dependent = new QHBoxLayout;
  dependent->addSpacing(24);
  dependent->addWidget(cbApplyNewAndChangedFiles);
  // indexOf finds the watch option added just above, so the indented row lands directly under it.
  layout->insertLayout(layout->indexOf(cbMonitorFileSystemForchanges) + 1, dependent);
  layout->addLayout(numbers);
  layout->addSpacing(6);
  layout->addWidget(FButtons);
  // The explanation wraps at the width of the longest option.
  lblScanMFTIfPossible->setMaximumWidth(cbShowMaxModifiedDate->sizeHint().width());
  // The dialog takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmTweaks::Changed() {
  // Set on any change, including one that returns a control to its first value.
  changeflag = true;
  OkButton(FButtons)->setEnabled(true);
}

// Reads every control, disabled or not, so locked options come back with their preset values.
TTweaks TfrmTweaks::Tweaks() const {
  TTweaks t;
  t.EnableDragDrop = cbEnableDragDrop->isChecked();
  t.EnableDoubleClickOpen = cbEnableDoubleClickOpen->isChecked();
  t.MonitorFileSystemForChanges = cbMonitorFileSystemForchanges->isChecked();
  t.ApplyNewAndChangedFiles = cbApplyNewAndChangedFiles->isChecked();
  t.ShowMaxModifiedDate = cbShowMaxModifiedDate->isChecked();
  t.FullScanNtfsIfPossible = cbScanMFTifPossible->isChecked();
  t.ClassicTheme = cbQuorvelClassicTheme->isChecked();
  t.HorizontalLines = cbShowHorizontalLines->isChecked();
  t.AltRowColors = cbAltRowColors->isChecked();
  t.GradientEnabled = cbGradientEnabled->isChecked();
  t.Decimals = edDecimalPlaces->value();
  t.FileNodeMinGroupSize = edFileNodeMinGroupSize->value();
  return t;
}

// Keys are passed as written here, in their mixed case; the caller's predicate decides how they
// match the configuration.
void TfrmTweaks::LockOptions(const std::function<bool(std::string_view key)>& locked) {
  const std::pair<QWidget*, const char*> options[] = {
      {cbEnableDragDrop, "enabledragdrop"},
      {cbEnableDoubleClickOpen, "enabledoubleclickopen"},
      {cbMonitorFileSystemForchanges, "MonitorFileSystemForChanges"},
      {cbShowMaxModifiedDate, "ShowMaxModifiedDate"},
      {cbScanMFTifPossible, "FullScanNTFSIfPossible"},
      {cbQuorvelClassicTheme, "UseQuorvelClassicTheme"},
      {cbShowHorizontalLines, "showhorizontallines"},
      {cbAltRowColors, "altrowcolors"},
      {cbGradientEnabled, "gradientenabled"},
      {edDecimalPlaces, "decimalplaces"},
      {edFileNodeMinGroupSize, "FileNodeMinGroupSize"},
  };
  // Controls are only ever disabled here, never enabled again, so a repeated call cannot unlock
  // anything.
  for (const auto& [control, key] : options)
    if (locked(key)) control->setEnabled(false);
  // The labels follow their spin boxes, so a locked number field shows a greyed caption too.
  lblDecimalPlaces->setEnabled(edDecimalPlaces->isEnabled());
  lblFileNodeMinGroupSize->setEnabled(edFileNodeMinGroupSize->isEnabled());
}
