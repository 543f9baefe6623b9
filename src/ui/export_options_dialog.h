// The export's options dialog: the file name with a browse button, which view is
// exported and whether only its selection, the eight row and column options and the
// folder depth. The boxes keep their states in the configuration's frmExportOptions
// section; an option given on the command line wins each time the dialog shows.
#pragma once

#include <QDialog>
#include <string>

#include "app/clparameters.h"
#include "app/config_keys.h"
#include "export/csv_row_format.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TIniFile;

struct TExportDialogSource {
  bool TreeView = true;     // the tree page is shown, else the file view
  QString SelectionText;    // the first two selected paths and "+ n"; empty: none
};

class TfrmExportOptions : public QDialog {
  Q_OBJECT

 public:
  // `lineOptions`: the export options as the command line set them (read for the
  // options it names).
  TfrmExportOptions(TIniFile& config, const TConfigContext& context, const TCommandLine& commandLine,
                    const TCsvExportOptions& lineOptions, QWidget* parent = nullptr);

  // Before showing: the proposed file name, the source view and its selection; the
  // options start from the stored states, then the command line's.
  void Prepare(const std::string& fileName, const TExportDialogSource& source);
  // After OK: the chosen values (the row limit and UTC times keep `base`'s values).
  std::string FileName() const;
  TCsvExportOptions Options(const TCsvExportOptions& base) const;
  bool SelectedOnly() const;

  void accept() override;

 private:
  void Browse();

  TIniFile& FConfig;
  const TConfigContext& FContext;
  const TCommandLine& FCommandLine;
  TCsvExportOptions FLineOptions;
  QLineEdit* edFilename = nullptr;
  QLabel* lblSelection = nullptr;
  QRadioButton* rbTreeView = nullptr;
  QRadioButton* rbFileView = nullptr;
  QCheckBox* cbSelectedOnly = nullptr;
  QSpinBox* seFolderDepth = nullptr;
};
