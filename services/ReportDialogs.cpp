/*
 * Builds the report editor's modal dialogs for paragraph format, symbol choice, hyperlinks and new
 * tables. Each constructor lays out its widgets, loads the given values and ends with an OK/Cancel
 * box that accepts or rejects. Callers read the public widgets, or Format and Symbol, after the
 * dialog closes. The paragraph dialog converts between the editor's pixels and the centimetres it
 * shows, using the pixel ratio passed in.
 */
#include "services/ReportDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int SymbolColumns = 16;

// Latin-1 signs, Greek letters, arrows and the signs of set algebra and logic.
QStringList SymbolSet()
{
  QStringList symbols;
  for (char16_t c = 0xA1; c <= 0xFF; ++c)
    if (c != 0xAD)
      symbols.append(QString(QChar(c)));
  for (char16_t c = 0x391; c <= 0x3C9; ++c)
    if (c != 0x3A2 && (c <= 0x3A9 || c >= 0x3B1))
      symbols.append(QString(QChar(c)));
  for (const char16_t c :
       {u'\u2013', u'\u2014', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2026', u'\u2030',
        u'\u20AC', u'\u2122', u'\u2190', u'\u2191', u'\u2192', u'\u2193', u'\u2194', u'\u21D2', u'\u21D4',
        u'\u2200', u'\u2203', u'\u2205', u'\u2208', u'\u2209', u'\u2211', u'\u221A', u'\u221E', u'\u2227',
        u'\u2228', u'\u2229', u'\u222A', u'\u2248', u'\u2260', u'\u2261', u'\u2264', u'\u2265', u'\u2282',
        u'\u2283', u'\u2286', u'\u2287', u'\u22A4', u'\u22A5'})
    symbols.append(QString(QChar(c)));
  return symbols;
}

// The box is added last, so it sits below whatever the layout already holds.
QDialogButtonBox *AddButtons(QDialog *ADialog, QLayout *ALayout)
{
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, ADialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, ADialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, ADialog, &QDialog::reject);
  ALayout->addWidget(buttons);
  return buttons;
}

// Values beyond the range are clamped by the spin box: at 40 pixels per cm, a 2400-pixel margin
// shows as 50 cm, not 60.
QDoubleSpinBox *LengthBox(QWidget *AParent, double AMinimum, const QString &ASuffix)
{
  auto *box = new QDoubleSpinBox(AParent);
  box->setRange(AMinimum, 50);
  box->setDecimals(2);
  box->setSingleStep(0.1);
  box->setSuffix(ASuffix);
  return box;
}

} // namespace

TReportParagraphDialog::TReportParagraphDialog(const QTextBlockFormat &AFormat, double APixelsPerCm,
                                               QWidget *AParent)
  : QDialog(AParent), FPixelsPerCm(APixelsPerCm)
{
  setObjectName("ParagraphDialog");
  setWindowTitle("Paragraph");
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  layout->addLayout(form);
  Alignment = new QComboBox(this);
  Alignment->addItems({"Left", "Center", "Right", "Justify"});
  const Qt::Alignment align = AFormat.alignment();
  // AlignJustify is tested after AlignHCenter and AlignRight; a format that has none of these
  // three is shown as Left.
  Alignment->setCurrentIndex(align & Qt::AlignHCenter   ? 1
                             : align & Qt::AlignRight   ? 2
                             : align & Qt::AlignJustify ? 3
                                                        : 0);
  form->addRow("Alignment:", Alignment);
  LeftIndent = LengthBox(this, 0, " cm");
  LeftIndent->setValue(AFormat.leftMargin() / APixelsPerCm);
  form->addRow("Left indent:", LeftIndent);
  RightIndent = LengthBox(this, 0, " cm");
  RightIndent->setValue(AFormat.rightMargin() / APixelsPerCm);
  form->addRow("Right indent:", RightIndent);
  // A negative first line is a hanging indent, allowed down to -50 cm.
  FirstLine = LengthBox(this, -50, " cm");
  FirstLine->setValue(AFormat.textIndent() / APixelsPerCm);
  form->addRow("First line:", FirstLine);
  SpaceBefore = LengthBox(this, 0, " cm");
  SpaceBefore->setValue(AFormat.topMargin() / APixelsPerCm);
  form->addRow("Space before:", SpaceBefore);
  SpaceAfter = LengthBox(this, 0, " cm");
  SpaceAfter->setValue(AFormat.bottomMargin() / APixelsPerCm);
  form->addRow("Space after:", SpaceAfter);
  AddButtons(this, layout);
}

QTextBlockFormat TReportParagraphDialog::Format() const
{
  // Left and Right carry AlignAbsolute, so they keep their side in right-to-left text.
  const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignHCenter,
                                  Qt::AlignRight | Qt::AlignAbsolute, Qt::AlignJustify};
  // Rounded to whole pixels: 1.25 cm at 37.8 pixels per cm gives 47.25, stored as 47.
  const auto px = [this](const QDoubleSpinBox *ABox) { return std::round(ABox->value() * FPixelsPerCm); };
  QTextBlockFormat format;
  // The clamp turns an index of -1 into Left.
  format.setAlignment(aligns[std::clamp(Alignment->currentIndex(), 0, 3)]);
  format.setLeftMargin(px(LeftIndent));
  format.setRightMargin(px(RightIndent));
  // The first line never starts left of the page's text edge.
  format.setTextIndent(std::max(px(FirstLine), -px(LeftIndent)));
  format.setTopMargin(px(SpaceBefore));
  format.setBottomMargin(px(SpaceAfter));
  return format;
}

TReportSymbolDialog::TReportSymbolDialog(QWidget *AParent) : QDialog(AParent)
{
  setObjectName("SymbolDialog");
  setWindowTitle("Insert Symbol");
  auto *layout = new QVBoxLayout(this);
  const QStringList symbols = SymbolSet();
  // Rows are rounded up: 184 symbols in 16 columns need 12 rows, the last holding 8.
  Grid = new QTableWidget(int((symbols.size() + SymbolColumns - 1) / SymbolColumns), SymbolColumns, this);
  Grid->horizontalHeader()->hide();
  Grid->verticalHeader()->hide();
  Grid->horizontalHeader()->setDefaultSectionSize(26);
  Grid->verticalHeader()->setDefaultSectionSize(26);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  QFont font = Grid->font();
  font.setPointSize(12);
  Grid->setFont(font);
  for (int i = 0; i < symbols.size(); ++i) {
    auto *item = new QTableWidgetItem(symbols[i]);
    item->setTextAlignment(Qt::AlignCenter);
    // Four hex digits, padded and upper-cased: 0xA1 gives "U+00A1", 0x20AC gives "U+20AC".
    item->setToolTip(QStringLiteral("U+%1").arg(symbols[i].at(0).unicode(), 4, 16, QChar('0')).toUpper());
    Grid->setItem(i / SymbolColumns, i % SymbolColumns, item);
  }
  // At least 440 pixels wide (16 cells of 26 plus 24) and 8 rows of 26 high; more rows scroll.
  Grid->setMinimumSize(SymbolColumns * 26 + 24, 8 * 26);
  layout->addWidget(Grid);
  connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] {
    // The eight trailing cells hold no item, so double-clicking one does nothing.
    if (!Symbol().isEmpty())
      accept();
  });
  AddButtons(this, layout);
}

QString TReportSymbolDialog::Symbol() const
{
  const QTableWidgetItem *item = Grid->currentItem();
  // The current cell must also be selected: a cell deselected by the user yields no symbol.
  return item && item->isSelected() ? item->text() : QString();
}

bool TReportSymbolDialog::Select(const QString &ASymbol)
{
  // Each symbol occurs once in the grid, so the front match is the only one.
  const QList<QTableWidgetItem *> found = Grid->findItems(ASymbol, Qt::MatchExactly);
  if (found.isEmpty())
    return false;
  Grid->setCurrentItem(found.front());
  return true;
}

TReportLinkDialog::TReportLinkDialog(const QString &AText, const QString &ATarget, QWidget *AParent)
  : QDialog(AParent)
{
  setObjectName("HyperlinkDialog");
  setWindowTitle("Hyperlink");
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  layout->addLayout(form);
  Text = new QLineEdit(AText, this);
  form->addRow("Text:", Text);
  Target = new QLineEdit(ATarget, this);
  // The placeholder shows only while the address is empty; it is not part of the text.
  Target->setPlaceholderText("https://");
  form->addRow("Address:", Target);
  setMinimumWidth(360);
  AddButtons(this, layout);
}

TReportTableDialog::TReportTableDialog(QWidget *AParent) : QDialog(AParent)
{
  setObjectName("TableDialog");
  setWindowTitle("Insert Table");
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  layout->addLayout(form);
  Rows = new QSpinBox(this);
  // At least one row and one column, starting at 3 x 3.
  Rows->setRange(1, 500);
  Rows->setValue(3);
  form->addRow("Rows:", Rows);
  Columns = new QSpinBox(this);
  Columns->setRange(1, 60);
  Columns->setValue(3);
  form->addRow("Columns:", Columns);
  AddButtons(this, layout);
}
