// The Colors dialog: the treemap's 13 palette slots with their extension lists, colouring
// by size or by extension, the colour-blind palette, the defaults, and the light or dark
// appearance (previewed at once while the dialog is open). It edits copies; the window
// takes the result when OK is pressed, stores it and redraws.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "treemap/treemap_colors.h"

class QButtonGroup;
class QColorDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TfrmSetColors : public QDialog {
 public:
  TfrmSetColors(const TTreemapColors& colors, int uiTheme, QWidget* parent);

  // Called with the theme chosen in the box (0 Auto, 1 Light, 2 Dark) while the dialog is
  // open, so the window shows it at once; Cancel undoes the preview itself.
  std::function<void(int uiTheme)> OnThemePreview;

  TTM_PALLETE Palette() const { return FPalette; }
  TTM_FILEEXTENSIONS FileExtensions() const;
  bool ColorBySize() const;
  int UITheme() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyTranslatedCaptions();
  void SelectSlot(int slot);
  void ShowSwatch(int slot);
  void SetPalette(const TTM_PALLETE& palette);
  void UpdateExtensionEdits();

  TTM_PALLETE FPalette;
  int FSelected = 0;
  bool FLoadingPicker = false;
  QLabel* lblTheme = nullptr;
  QComboBox* cbTheme = nullptr;
  QLabel* lblColorBy = nullptr;
  QRadioButton* rbSize = nullptr;
  QRadioButton* rbExtension = nullptr;
  QLabel* lblColor = nullptr;
  QLabel* lblExtensions = nullptr;
  QButtonGroup* FSwatchGroup = nullptr;
  std::array<QToolButton*, kPaletteSlots> FSwatches{};
  std::array<QLineEdit*, kPaletteSlots> edExt{};
  QColorDialog* FPicker = nullptr;
  QPushButton* btnDefault = nullptr;
  QPushButton* btnColorBlind = nullptr;
  QPushButton* btnDefaultExt = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  int FInitialTheme = 0;
};
