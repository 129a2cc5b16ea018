#pragma once

#include "scripting/dlgSearchText.h"

// "Replace text": the search dialog with the replacement text and its history.
class TTextReplaceDialog : public TTextSearchDialog {
  Q_OBJECT
public:
  explicit TTextReplaceDialog(QWidget *AParent = nullptr);

  QString ReplaceText() const;
  void SetReplaceText(const QString &AText);
  QString ReplaceTextHistory() const;
  void SetReplaceTextHistory(const QString &AHistory);

  void accept() override;

  QComboBox *cbReplaceText;
};
