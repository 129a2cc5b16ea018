#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QRadioButton;

// "Search Text": the search text with its history, the options and the direction.
class TTextSearchDialog : public QDialog {
  Q_OBJECT
public:
  explicit TTextSearchDialog(QWidget *AParent = nullptr);

  QString SearchText() const;
  void SetSearchText(const QString &AText);
  // The first 10 entries of the list, one per line (CR LF).
  QString SearchTextHistory() const;
  void SetSearchTextHistory(const QString &AHistory);
  bool SearchBackwards() const;
  void SetSearchBackwards(bool AValue);
  bool SearchCaseSensitive() const;
  void SetSearchCaseSensitive(bool AValue);
  bool SearchWholeWords() const;
  void SetSearchWholeWords(bool AValue);
  bool SearchFromCursor() const;
  void SetSearchFromCursor(bool AValue);
  bool SearchInSelectionOnly() const;
  void SetSearchInSelectionOnly(bool AValue);
  bool SearchRegularExpression() const;
  void SetSearchRegularExpression(bool AValue);

  // The search text moves to the top of its list before the dialog closes with OK.
  void accept() override;

  QComboBox *cbSearchText;
  QCheckBox *cbSearchCaseSensitive;
  QCheckBox *cbSearchWholeWords;
  QCheckBox *cbSearchFromCursor;
  QCheckBox *cbSearchSelectedOnly;
  QCheckBox *cbRegularExpression;
  QRadioButton *rbForward;
  QRadioButton *rbBackward;

protected:
  // The grid holding the labelled drop-downs; the replace dialog adds a row to it.
  QGridLayout *TextsLayout() const { return FTexts; }

private:
  QGridLayout *FTexts;
};

// Text lists of the search dialogs: at most 10 texts, most recent first.
namespace TextHistory {
// AText on top; an entry equal to it without regard to letter case is dropped.
void PushToTop(QComboBox &ABox, const QString &AText);
QString Read(const QComboBox &ABox);
void Write(QComboBox &ABox, const QString &AHistory);
} // namespace TextHistory
