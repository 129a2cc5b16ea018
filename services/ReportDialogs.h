#pragma once

#include <QDialog>
#include <QTextBlockFormat>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;

// "Paragraph": alignment, indents and spacing of a paragraph. Lengths are shown in centimetres;
// APixelsPerCm converts them to the editor's pixels.
class TReportParagraphDialog : public QDialog {
  Q_OBJECT
public:
  TReportParagraphDialog(const QTextBlockFormat &AFormat, double APixelsPerCm, QWidget *AParent = nullptr);
  // The dialog's values as a format to merge into the paragraphs.
  QTextBlockFormat Format() const;

  QComboBox *Alignment;
  QDoubleSpinBox *LeftIndent;
  QDoubleSpinBox *RightIndent;
  QDoubleSpinBox *FirstLine;
  QDoubleSpinBox *SpaceBefore;
  QDoubleSpinBox *SpaceAfter;

private:
  double FPixelsPerCm;
};

// "Insert Symbol": a grid of characters; the chosen one, or none.
class TReportSymbolDialog : public QDialog {
  Q_OBJECT
public:
  explicit TReportSymbolDialog(QWidget *AParent = nullptr);
  QString Symbol() const;
  // Selects the cell holding ASymbol; false when the grid has none.
  bool Select(const QString &ASymbol);

  QTableWidget *Grid;
};

// "Hyperlink": the text shown and the address it leads to.
class TReportLinkDialog : public QDialog {
  Q_OBJECT
public:
  TReportLinkDialog(const QString &AText, const QString &ATarget, QWidget *AParent = nullptr);

  QLineEdit *Text;
  QLineEdit *Target;
};

// "Insert Table": rows and columns.
class TReportTableDialog : public QDialog {
  Q_OBJECT
public:
  explicit TReportTableDialog(QWidget *AParent = nullptr);

  QSpinBox *Rows;
  QSpinBox *Columns;
};
