// The Properties dialog of the selected entries: for one entry its path, type, sizes,
// dates, attributes, owner and permissions; for several their number and total sizes.
// Sizes and dates come from the scan (what the views show); owner, permissions and the
// type of the file's contents are read from the file system when the entry is a file of
// this machine.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "engine/store/mft_record.h"
#include "export/value_format.h"

struct TPropertiesEntry {
  std::u16string Path;
  PMFT_RECORD Record = nullptr;
  bool Local = false;  // a file of this machine (not a line of a listing)
};

class TPropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  TPropertiesDialog(const std::vector<TPropertiesEntry>& entries, const TValueFormat& format, QWidget* parent);
};
