#include "scripting/dlgReplaceText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

TTextReplaceDialog::TTextReplaceDialog(QWidget *AParent) : TTextSearchDialog(AParent)
{
  setObjectName(QStringLiteral("TextReplaceDialog"));
  setWindowTitle(QStringLiteral("Replace text"));
  cbReplaceText = new QComboBox;
  cbReplaceText->setObjectName(QStringLiteral("cbReplaceText"));
  cbReplaceText->setEditable(true);
  cbReplaceText->setInsertPolicy(QComboBox::NoInsert);
  auto *label = new QLabel(QStringLiteral("&Replace with:"));
  label->setBuddy(cbReplaceText);
  TextsLayout()->addWidget(label, 1, 0);
  TextsLayout()->addWidget(cbReplaceText, 1, 1);
  // Made after the rest of the dialog: Tab must still reach it right after the search text.
  setTabOrder(cbSearchText, cbReplaceText);
}

QString TTextReplaceDialog::ReplaceText() const
{
  return cbReplaceText->currentText();
}
void TTextReplaceDialog::SetReplaceText(const QString &AText)
{
  cbReplaceText->setEditText(AText);
}
QString TTextReplaceDialog::ReplaceTextHistory() const
{
  return TextHistory::Read(*cbReplaceText);
}
void TTextReplaceDialog::SetReplaceTextHistory(const QString &AHistory)
{
  TextHistory::Write(*cbReplaceText, AHistory);
}

void TTextReplaceDialog::accept()
{
  // The search text goes first, then the replacement, as the base dialog closes.
  TextHistory::PushToTop(*cbSearchText, cbSearchText->currentText());
  TextHistory::PushToTop(*cbReplaceText, cbReplaceText->currentText());
  QDialog::accept();
}
