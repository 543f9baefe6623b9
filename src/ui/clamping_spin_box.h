// A number field that takes what is typed and brings it into range at once: a number
// above the maximum becomes the maximum, a negative one the minimum (a plain spin box
// would refuse the keys and keep the old value, which reads as if the field ignored
// the user).
#pragma once

#include <QSpinBox>

class TClampingSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
};
