/*
 * A combo box whose edit line holds a filter text and whose drop-down keeps earlier texts, newest
 * first, ending in an item flagged with kClearEntryRole that empties the list. Remember moves the
 * current text to the top. It runs when focus leaves for anything but the popup, and when a
 * history item is picked. Picking the clear item goes through SetHistory instead, and both paths
 * call OnHistoryChanged. Highlight recolours the line on every text or cursor change by sending
 * the line edit an input-method event with format ranges, guarded against re-entry.
 * ReadFilterHistory and WriteFilterHistory move a list to and from the configuration's history
 * section under a per-list suffix.
 */
#include "ui/filter_edit.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextCharFormat>
#include <string>

#include "app/config_keys.h"
#include "app/config_text.h"
#include "app/ini_file.h"
#include "query/filter_highlight.h"
#include "treemap/hls_color.h"
#include "ui/ui_text.h"

namespace {

// The cap on remembered texts, applied when a list is set, when a text is added and when a list is
// read from the configuration.
constexpr int kMaxTexts = 19;
// Marks the clear entry; Picked tests this data rather than an index, so the check holds whether
// the entry is item 0 or item 19.
constexpr int kClearEntryRole = Qt::UserRole + 1;

// Drops one blank on each side of every bar: "a | b" becomes "a|b" in the first replace, and "a
// |b" and "a| b" are caught by the other two; "a  |b" ends as "a |b".
QString WithoutBlanksAroundBars(QString text) {
  text.replace(QStringLiteral(" | "), QStringLiteral("|"));
  text.replace(QStringLiteral(" |"), QStringLiteral("|"));
  text.replace(QStringLiteral("| "), QStringLiteral("|"));
  return text;
}

}  // namespace

// NoInsert keeps Enter from adding items by itself, so the history grows only through Remember.
// The clear entry starts as the only item and stays last; index -1 keeps its caption out of the
// edit line.
TFilterEdit::TFilterEdit(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setDuplicatesEnabled(false);
  addItem(QString());
  setItemData(0, true, kClearEntryRole);
  RetranslateClearEntry();
  setCurrentIndex(-1);
  lineEdit()->installEventFilter(this);
  // Colours follow cursor moves too, because the format positions are counted from the cursor.
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { Highlight(); });
  connect(lineEdit(), &QLineEdit::cursorPositionChanged, this, [this] { Highlight(); });
  // activated fires for the user's choice only, not for the setCurrentIndex calls made here.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) { Picked(i); });
}

// Items 0 up to ClearEntry are the texts; with only the clear entry left, ClearEntry is 0 and the
// list is empty.
QStringList TFilterEdit::History() const {
  QStringList texts;
  for (int i = 0; i < ClearEntry(); ++i) texts << itemText(i);
  return texts;
}

void TFilterEdit::SetHistory(const QStringList& texts) {
  // Removing items can replace the edit text, so it is kept here and put back at the end.
  const QString text = currentText();
  while (count() > 1) removeItem(0);
  // The new texts go in ahead of the clear entry in order, the first becoming the newest.
  for (int i = 0; i < texts.size() && i < kMaxTexts; ++i) insertItem(i, texts[i]);
  setCurrentIndex(-1);
  setEditText(text);
}

void TFilterEdit::RetranslateClearEntry() {
  // The caption is the translated word in angle brackets.
  setItemText(ClearEntry(), QLatin1Char('<') + Tr(u"清除") + QLatin1Char('>'));
}

void TFilterEdit::SetDark(bool dark) {
  FDark = dark;
  // Redraws at once so the accent switches with the theme.
  Highlight();
}

// Example: history ["x","a|b"] and text "a | b". The text becomes "a|b", findText gives 1, that
// item is removed and "a|b" is inserted at 0, giving ["a|b","x"]. A text already at 0 returns
// early without calling OnHistoryChanged.
void TFilterEdit::Remember() {
  const QString text = WithoutBlanksAroundBars(currentText());
  // The normalised text is written back so the box shows what is remembered.
  if (text != currentText()) setEditText(text);
  if (text.trimmed().isEmpty()) return;
  const QString edited = currentText();
  const int at = findText(text);
  if (at == 0) return;
  // A match on the clear entry itself is left in place.
  if (at > 0 && at < ClearEntry()) removeItem(at);
  insertItem(0, text);
  while (ClearEntry() > kMaxTexts) removeItem(ClearEntry() - 1);
  // Index -1 keeps item 0 from showing as selected; the edit text is then put back.
  setCurrentIndex(-1);
  setEditText(edited);
  if (OnHistoryChanged) OnHistoryChanged();
}

void TFilterEdit::Picked(int index) {
  if (index < 0) return;
  // Picking the clear entry empties both the history and the edit line. Picking a text moves it to
  // the top through Remember.
  if (itemData(index, kClearEntryRole).toBool()) {
    SetHistory({});
    setEditText(QString());
    if (OnHistoryChanged) OnHistoryChanged();
    return;
  }
  Remember();
}

void TFilterEdit::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // Focus going to the box's own popup is not a finished edit.
  if (event->reason() != Qt::PopupFocusReason) Remember();
}

bool TFilterEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
      // Down opens the history rather than stepping through it.
      showPopup();
      // Consuming the key keeps the combo box from also stepping to another item.
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void TFilterEdit::Highlight() {
  // Blocks re-entry from the connected text and cursor signals while the event below is delivered.
  if (FHighlighting) return;
  FHighlighting = true;
  QLineEdit* edit = lineEdit();
  const QString text = edit->text();
  // The accent: teal, a little lighter; lighter still on a dark background.
  const TColor accent = FDark ? LightenColor(LightenColor(RGBColor(0, 128, 128))) : LightenColor(RGBColor(0, 128, 128));
  QTextCharFormat format;
  format.setForeground(QColor(GetRValue(accent), GetGValue(accent), GetBValue(accent)));
  // Example: a token at 4 of length 2, with the cursor at 10, gets start -6 and length 2.
  QList<QInputMethodEvent::Attribute> attributes;
  // A line edit takes formats for ranges of its text through an input-method event,
  // with positions counted from the cursor.
  for (const TFilterToken& t : FilterHighlightTokens(U16(text)))
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                               static_cast<int>(t.Start) - edit->cursorPosition(),
                                               static_cast<int>(t.Length), format);
  // An empty preedit string with attributes changes no text and applies only the formats.
  QInputMethodEvent colours(QString(), attributes);
  QCoreApplication::sendEvent(edit, &colours);
  FHighlighting = false;
}

QStringList ReadFilterHistory(const TIniFile& ini, const std::string& suffix) {
  QStringList texts;
  // A count that cannot be parsed counts as none, and a missing one defaults to 0.
  const int64_t count = [&]() -> int64_t {
    try {
      return ini.ReadInteger(kHistorySection, "numitems" + suffix, 0);
    } catch (const TConfigValueError&) {
      return 0;
    }
  }();
  // Example: numitems 25 reads keys 1 to 19. Missing or empty values are skipped, so the list can
  // be shorter than the count.
  for (int64_t i = 1; i <= count && i <= kMaxTexts; ++i)
    if (const auto v = ini.Find(kHistorySection, "search" + suffix + std::to_string(i)))
      if (!v->empty()) texts << QStr(DecodeConfigText(*v));
  return texts;
}

void WriteFilterHistory(TIniFile& ini, const std::string& suffix, const QStringList& texts) {
  // This list's keys only: "search" + suffix + a number, and its count.
  const std::string prefix = "search" + suffix;
  // The old keys go first, so a shorter list leaves no stale numbered keys behind.
  for (const std::string& key : ini.KeyNames(kHistorySection)) {
    // Only digits may follow the prefix. With suffix "F", "searchF3" is removed, but "searchFI3"
    // is kept because "I3" is not all digits.
    const bool numbered = key.size() > prefix.size() && key.starts_with(prefix) &&
                          key.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
    if (numbered || key == "numitems" + suffix) ini.DeleteKey(kHistorySection, key);
  }
  // Texts are numbered from 1, the newest as 1.
  ini.WriteInteger(kHistorySection, "numitems" + suffix, texts.size());
  for (int i = 0; i < texts.size(); ++i)
    ini.WriteString(kHistorySection, "search" + suffix + std::to_string(i + 1), EncodeConfigText(U16(texts[i])));
}
