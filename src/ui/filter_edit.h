// An edit box for a filter-language text with its history: a drop-down of the texts
// used before (newest first, at most 19, then the entry that clears the list), and the
// text coloured where the filter language reads an operator, a comparison or an
// expression rather than plain text. The filter bar's include and exclude boxes are
// these; the file view's search box is one too.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <functional>
#include <string>

class TFilterEdit : public QComboBox {
 public:
  explicit TFilterEdit(QWidget* parent = nullptr);

  // The history, newest first, without the clear entry.
  QStringList History() const;
  void SetHistory(const QStringList& texts);
  // The text goes to the top of the history (moved there when present already), after
  // blanks around "|" are dropped; an empty text changes nothing.
  void Remember();
  // The clear entry's caption follows the language.
  void RetranslateClearEntry();
  // Colours for the operators: the accent on the box's own background.
  void SetDark(bool dark);

  // Called whenever the history changed (to save it).
  std::function<void()> OnHistoryChanged;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Highlight();
  void Picked(int index);
  int ClearEntry() const { return count() - 1; }

  bool FDark = false;
  bool FHighlighting = false;
};

// The history's place in the configuration's "history" section: "numitems<suffix>"
// counts the texts, "search<suffix><n>" holds text n (1 the newest) in the
// configuration's text encoding.
class TIniFile;
QStringList ReadFilterHistory(const TIniFile& ini, const std::string& suffix);
void WriteFilterHistory(TIniFile& ini, const std::string& suffix, const QStringList& texts);
