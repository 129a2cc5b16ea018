/*
 * Builds the search dialog and keeps the drop-down text lists that the replace dialog also uses.
 * The constructor lays out the labelled drop-downs in a grid that a derived dialog can extend,
 * with the option check boxes and the direction buttons below it. The getters and setters read and
 * write the widgets directly. The history strings pass through TextHistory, which turns a combo
 * box's items into CR LF separated text and back. On OK, accept moves the current text to the top
 * of its list before the dialog closes, so a history read afterwards already holds it.
 */
#include "scripting/dlgSearchText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int HistoryLength = 10;

QCheckBox *AddCheck(QVBoxLayout *ALayout, const QString &ACaption, const char *AName)
{
  auto *box = new QCheckBox(ACaption);
  box->setObjectName(QLatin1String(AName));
  ALayout->addWidget(box);
  return box;
}

} // namespace

void TextHistory::PushToTop(QComboBox &ABox, const QString &AText)
{
  // An empty text leaves both the list and the edit text as they are.
  if (AText.isEmpty())
    return;
  // Walks down from the end so that removing an item never shifts an index still to be checked.
  // Matching ignores case: with "Foo" in the list, pushing "foo" drops "Foo" and puts "foo" on
  // top.
  for (int i = ABox.count(); i-- > 0;)
    if (ABox.itemText(i).compare(AText, Qt::CaseInsensitive) == 0)
      ABox.removeItem(i);
  ABox.insertItem(0, AText);
  // The newest entry stays and the oldest ones fall off the bottom, so an eleventh text pushes out
  // the tenth.
  while (ABox.count() > HistoryLength)
    ABox.removeItem(ABox.count() - 1);
  ABox.setCurrentIndex(0);
  ABox.setEditText(AText);
}

QString TextHistory::Read(const QComboBox &ABox)
{
  QStringList lines;
  for (int i = 0; i < ABox.count() && i < HistoryLength; ++i)
    lines << ABox.itemText(i);
  return lines.join(QStringLiteral("\r\n"));
}

void TextHistory::Write(QComboBox &ABox, const QString &AHistory)
{
  // clear() also empties the edit text, so the typed text is saved first and put back afterwards.
  const QString text = ABox.currentText();
  ABox.clear();
  // An empty history gives an empty list, because splitting an empty string would add one blank
  // item.
  if (!AHistory.isEmpty())
    ABox.addItems(AHistory.split(QStringLiteral("\r\n")));
  ABox.setEditText(text);
}

TTextSearchDialog::TTextSearchDialog(QWidget *AParent) : QDialog(AParent)
{
  setObjectName(QStringLiteral("TextSearchDialog"));
  setWindowTitle(QStringLiteral("Search Text"));
  auto *layout = new QVBoxLayout(this);
  // Row 0 holds the search text; TextsLayout lets a derived dialog add rows below it.
  FTexts = new QGridLayout;
  cbSearchText = new QComboBox;
  cbSearchText->setObjectName(QStringLiteral("cbSearchText"));
  cbSearchText->setEditable(true);
  cbSearchText->setInsertPolicy(QComboBox::NoInsert);
  cbSearchText->setMinimumWidth(260);
  auto *label = new QLabel(QStringLiteral("&Search for:"));
  label->setBuddy(cbSearchText);
  FTexts->addWidget(label, 0, 0);
  FTexts->addWidget(cbSearchText, 0, 1);
  layout->addLayout(FTexts);

  auto *row = new QHBoxLayout;
  auto *options = new QGroupBox(QStringLiteral("Options"));
  auto *optionsLayout = new QVBoxLayout(options);
  cbSearchCaseSensitive =
      AddCheck(optionsLayout, QStringLiteral("C&ase sensitivity"), "cbSearchCaseSensitive");
  cbSearchWholeWords = AddCheck(optionsLayout, QStringLiteral("&Whole words only"), "cbSearchWholeWords");
  cbSearchFromCursor = AddCheck(optionsLayout, QStringLiteral("Search from &caret"), "cbSearchFromCursor");
  cbSearchSelectedOnly =
      AddCheck(optionsLayout, QStringLiteral("&Selected text only"), "cbSearchSelectedOnly");
  cbRegularExpression = AddCheck(optionsLayout, QStringLiteral("&Regular expression"), "cbRegularExpression");
  row->addWidget(options);
  auto *direction = new QGroupBox(QStringLiteral("Direction"));
  auto *directionLayout = new QVBoxLayout(direction);
  rbForward = new QRadioButton(QStringLiteral("&Forward"));
  rbBackward = new QRadioButton(QStringLiteral("&Backward"));
  // Forward is the starting direction. Both buttons sit in the same group box, so checking one
  // unchecks the other, which is what SetSearchBackwards relies on.
  rbForward->setChecked(true);
  directionLayout->addWidget(rbForward);
  directionLayout->addWidget(rbBackward);
  directionLayout->addStretch();
  row->addWidget(direction, 0, Qt::AlignTop);
  layout->addLayout(row);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QString TTextSearchDialog::SearchText() const
{
  return cbSearchText->currentText();
}
void TTextSearchDialog::SetSearchText(const QString &AText)
{
  cbSearchText->setEditText(AText);
}
QString TTextSearchDialog::SearchTextHistory() const
{
  return TextHistory::Read(*cbSearchText);
}
void TTextSearchDialog::SetSearchTextHistory(const QString &AHistory)
{
  TextHistory::Write(*cbSearchText, AHistory);
}
bool TTextSearchDialog::SearchBackwards() const
{
  return rbBackward->isChecked();
}
void TTextSearchDialog::SetSearchBackwards(bool AValue)
{
  (AValue ? rbBackward : rbForward)->setChecked(true);
}
bool TTextSearchDialog::SearchCaseSensitive() const
{
  return cbSearchCaseSensitive->isChecked();
}
void TTextSearchDialog::SetSearchCaseSensitive(bool AValue)
{
  cbSearchCaseSensitive->setChecked(AValue);
}
bool TTextSearchDialog::SearchWholeWords() const
{
  return cbSearchWholeWords->isChecked();
}
void TTextSearchDialog::SetSearchWholeWords(bool AValue)
{
  cbSearchWholeWords->setChecked(AValue);
}
bool TTextSearchDialog::SearchFromCursor() const
{
  return cbSearchFromCursor->isChecked();
}
void TTextSearchDialog::SetSearchFromCursor(bool AValue)
{
  cbSearchFromCursor->setChecked(AValue);
}
bool TTextSearchDialog::SearchInSelectionOnly() const
{
  return cbSearchSelectedOnly->isChecked();
}
void TTextSearchDialog::SetSearchInSelectionOnly(bool AValue)
{
  cbSearchSelectedOnly->setChecked(AValue);
}
bool TTextSearchDialog::SearchRegularExpression() const
{
  return cbRegularExpression->isChecked();
}
void TTextSearchDialog::SetSearchRegularExpression(bool AValue)
{
  cbRegularExpression->setChecked(AValue);
}

void TTextSearchDialog::accept()
{
  // The list is updated before QDialog::accept, so a caller that reads SearchTextHistory after the
  // dialog returns gets the new order.
  TextHistory::PushToTop(*cbSearchText, cbSearchText->currentText());
  QDialog::accept();
}
