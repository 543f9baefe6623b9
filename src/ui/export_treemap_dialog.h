// Save Treemap Image: the picture's width and height (typed, or one of the preset sizes
// from the "..." button), one grey instead of the palette, and free space. The window
// draws the file through the same path as the command line's treemap image.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class TIniFile;

class TfrmExportTreemap : public QDialog {
 public:
  // `freeSpaceCaption` and `freeSpace`: the window's "Show Free Space on Treemap".
  // The width, height and grey choice are read from and kept in `config` (nil: not kept).
  TfrmExportTreemap(const QString& freeSpaceCaption, bool freeSpace, TIniFile* config, QWidget* parent);

  int ImageWidth() const;
  int ImageHeight() const;
  bool Grayscale() const;
  bool FreeSpace() const;

  // The sizes the "..." button offers.
  static const char* const kPresets[];
  // A preset's caption ("1920x1080", "&" ignored) into the two boxes; a part that is not
  // a whole number leaves its box as it is.
  void ApplyPreset(const QString& caption);

 private:
  void SaveChoices();

  TIniFile* FConfig;
  QLabel* lblWidth = nullptr;
  QSpinBox* edWidth = nullptr;
  QLabel* lblHeight = nullptr;
  QSpinBox* edHeight = nullptr;
  QPushButton* Button1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QCheckBox* cbShadesofGray = nullptr;
  QCheckBox* cbShowFreeSpace = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
};
