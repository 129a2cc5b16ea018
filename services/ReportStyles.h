#pragma once

#include <QStringList>
#include <QWidget>

class QAction;
class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QTextBlockFormat;
class QTextCharFormat;
class QTextCursor;
class QTextEdit;
class QToolBar;

// Paragraph styles of a report: 0 "Normal Paragraph", 1 "Centered Paragraph", 2 "Code Paragraph".
// Out of range gives style 0.
constexpr int ReportParaStyleCount = 3;
QString ReportParaStyleName(int AIndex);
QTextBlockFormat ReportParaStyle(int AIndex);
// The paragraph style AFormat shows, or -1 when it is none of them.
int ReportParaStyleOf(const QTextBlockFormat &AFormat);

// Text styles 0 to 5 are those of the log view ("Normal text" ... "Jump 2").
constexpr int ReportTextStyleCount = 6;
QString ReportTextStyleName(int AIndex);
// The text style AFormat shows, or -1.
int ReportTextStyleOf(const QTextCharFormat &AFormat);

// Each applies to the paragraphs or the text of ACursor's selection (the word under it when nothing
// is selected), as one undoable step.
void ApplyReportParaStyle(QTextCursor ACursor, int AIndex);
void ApplyReportTextStyle(QTextCursor ACursor, int AIndex);
// Text style 0 and paragraph style 0 (lists ended); text style 0 only for ClearTextFormat.
void ClearReportFormat(QTextCursor ACursor);
void ClearReportTextFormat(QTextCursor ACursor);

// The "Styles" panel: the list of styles, applied to the editor's selection on a click. Unless
// all styles are shown, it lists the normal styles and those the document uses.
class TReportStylesPanel : public QWidget {
  Q_OBJECT
public:
  TReportStylesPanel(QTextEdit *AEditor, QAction *AShowAll, QWidget *AParent = nullptr);

  QListWidget *List() const { return FList; }
  // The panel's toolbar, for the format actions of the window.
  QToolBar *Bar() const { return FBar; }
  // The names listed, in order.
  QStringList Names() const;
  // Lists the styles again and marks the current paragraph's and text's.
  void Refresh();
  // Applies the style named AName; false when there is none of that name.
  bool Apply(const QString &AName);

private:
  void ItemClicked(QListWidgetItem *AItem);

  QTextEdit *FEditor;
  QAction *FShowAll;
  QListWidget *FList;
  QCheckBox *FShowAllBox;
  QToolBar *FBar;
};
