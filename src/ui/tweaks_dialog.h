// The Tweaks dialog: the display and behaviour options. It starts from the window's
// current values with OK disabled; any change enables OK. The window applies the
// result (Tweaks()) after OK.
#pragma once

#include <QDialog>
#include <functional>
#include <string_view>

#include "app/tweaks.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class TClampingSpinBox;

class TfrmTweaks : public QDialog {
 public:
  TfrmTweaks(QWidget* owner, const TTweaks& current);
  TTweaks Tweaks() const;
  // Disables each option whose configuration key `locked` names: the administrator
  // forced it, and a change would be undone at the next start.
  void LockOptions(const std::function<bool(std::string_view key)>& locked);

 private:
  void Changed();

  QCheckBox* cbEnableDragDrop = nullptr;
  QCheckBox* cbEnableDoubleClickOpen = nullptr;
  QCheckBox* cbMonitorFileSystemForchanges = nullptr;
  QCheckBox* cbApplyNewAndChangedFiles = nullptr;
  QCheckBox* cbShowMaxModifiedDate = nullptr;
  QCheckBox* cbScanMFTifPossible = nullptr;
  QLabel* lblScanMFTIfPossible = nullptr;
  QCheckBox* cbQuorvelClassicTheme = nullptr;
  QCheckBox* cbShowHorizontalLines = nullptr;
  QCheckBox* cbAltRowColors = nullptr;
  QCheckBox* cbGradientEnabled = nullptr;
  QLabel* lblDecimalPlaces = nullptr;
  TClampingSpinBox* edDecimalPlaces = nullptr;
  QLabel* lblFileNodeMinGroupSize = nullptr;
  TClampingSpinBox* edFileNodeMinGroupSize = nullptr;
  QDialogButtonBox* FButtons = nullptr;
  bool changeflag = false;
};
