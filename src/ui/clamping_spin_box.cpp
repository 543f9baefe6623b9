/*
 * Validates typed spin box input by replacing an out-of-range number with the nearest bound
 * instead of rejecting the key.
 */
#include "ui/clamping_spin_box.h"

#include <QRegularExpression>

QValidator::State TClampingSpinBox::validate(QString& input, int& pos) const {
  const QString text = input.trimmed();
  if (text.isEmpty() || text == QStringLiteral("-")) return QValidator::Intermediate;
  bool ok = false;
  const qlonglong n = text.toLongLong(&ok);
  if (!ok) {
    // Digits beyond what a number holds are still a number above the maximum.
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    if (!digits.match(text).hasMatch()) return QValidator::Invalid;
    // For example, a twenty-digit string overflows qlonglong but matches the pattern, so it
    // becomes maximum(); with a leading minus it becomes minimum().
    input = QString::number(text.startsWith(u'-') ? minimum() : maximum());
  } else if (n < minimum()) {
    input = QString::number(minimum());
  } else if (n > maximum()) {
    input = QString::number(maximum());
  } else {
    return QValidator::Acceptable;
  }
  // Puts the cursor at the end of the rewritten text, whose length may differ from what was typed.
  pos = static_cast<int>(input.size());
  return QValidator::Acceptable;
}
