#pragma once

#include "services/FormBaseChild.h"
#include "services/ReportEditor.h"

#include <QMarginsF>

#include <functional>

class QAction;
class QComboBox;
class QDockWidget;
class QFontComboBox;
class QImage;
class QMenu;
class QMimeData;
class QPagedPaintDevice;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class QTimer;
class TKXFeedback;
class TReportRuler;
class TReportStylesPanel;

// The rich-text report child window: an editor with a ruler, font, paragraph and insert toolbars,
// a menu bar and the "Styles" panel, into which the log and the lattice windows write. Saved as
// HTML with the pictures embedded, exported as OpenDocument Text, printed with a page number.
class TMDIReport : public TMDIChildBase {
  Q_OBJECT
public:
  explicit TMDIReport(QWidget *AParent = nullptr);

  // The editor; writers insert at its cursor and then call UpdateReport.
  QTextEdit *GetEditor() const { return FEditor; }
  // Shows what writers inserted and refreshes the formatting controls.
  void UpdateReport();
  // Brings the font boxes, the checked states of the format actions and the ruler in line with
  // the cursor.
  void UpdateLinkedControls();
  // Inserts AContent at the caret as a paste does, a few thousand paragraphs at a time with
  // AFeedback's progress (step, steps) after each; once AFeedback (may be null) is canceled the
  // insertion ends and what was inserted is taken back. One undoable step; false when canceled.
  bool InsertInSteps(const QTextDocument &AContent, TKXFeedback *AFeedback = nullptr);
  // Inserts the selection of ASource at the cursor as paragraphs of their own, each with its own
  // paragraph and character formats, as one undoable step.
  void InsertParagraphs(const QTextCursor &ASource);
  // The report's title; the caption adds the file name and "*" while modified.
  QString Title() const { return FTitle; }
  // The file the report was last saved to; empty before the first save.
  QString FileName() const { return FFileName; }
  // Writes the document to AFileName; false (document and old file unchanged) on failure, with
  // SaveError() naming the file and the reason.
  bool SaveToFile(const QString &AFileName);
  // Writes the document as OpenDocument Text; the report's own file name stays as it is.
  bool ExportToOdt(const QString &AFileName);
  // Replaces the document with the report in AFileName; false (document unchanged) on failure.
  bool OpenFile(const QString &AFileName);
  QString SaveError() const { return FSaveError; }

  // Page margins in millimetres, used by printing and shown on the ruler.
  QMarginsF PageMargins() const;
  void SetPageMargins(const QMarginsF &AMargins);
  // Prints the document on ADevice; the number of pages.
  int PrintTo(QPagedPaintDevice &ADevice) const;

  TReportRuler *Ruler() const { return FRuler; }
  TReportStylesPanel *StylesPanel() const { return FStyles; }
  QDockWidget *StylesDock() const { return FStylesDock; }
  QMenu *FileMenu() const { return FFileMenu; }
  // The menu bar's menu with this title ("File", "Edit", "Format", "Table", "Insert"), or none.
  QMenu *MenuNamed(const QString &ATitle) const;

  // "Title...": asks for a new title; a cancelled box leaves it as it is.
  void ActSetTitleExecute();
  // Save to the known file, or ask for one; false when nothing was saved.
  bool ActSaveExecute();
  // Asks for a file name and saves; false when cancelled or failed.
  bool ActSaveAsExecute();
  // Asks about unsaved changes, then for a report to open; false when cancelled or failed.
  bool ActOpenExecute();
  bool ActExportOdtExecute();
  // The print dialog, then printing; false when cancelled or nothing was printed.
  bool ActPrintExecute();
  void ActPrintPreviewExecute();
  // The font and paragraph dialogs, applied to the selection when confirmed.
  void ActFontExecute();
  void ActParagraphExecute();
  void ActInsertSymbolExecute();
  // Makes the selection a link, or inserts a linked text; an empty address removes the link.
  void ActInsertHyperlinkExecute();
  void ActInsertTableExecute();
  // Chooses the list style of the current paragraphs ("None" ends the list).
  void ActListStyleExecute();
  // Asks for the width of the picture at the caret; the height keeps the proportions.
  void ActPictureSizeExecute();
  // Inserts AImage at the caret, shrunk to the text width when wider.
  void InsertImage(const QImage &AImage);
  // The font the font boxes show: the caret's, completed by the document's default font.
  QFont ShownFont() const;

  int SideBarIInd() override;
  int SideBarCategory() override;
  bool IsSupportClipboard() override;
  bool IsSupportDelete() override;
  bool IsSupportClear() override;
  bool IsSelectionExsist() override;
  void SelectionDelete() override;
  void SelectionCopy() override;
  void SelectionCut() override;
  void DoPaste() override;
  void SelectAll() override;
  void Rename(const QString &ANewName) override;
  void Rename_UI() override;
  void Save() override;
  void SaveAs() override;
  void FormActivate() override;
  // Asks whether to save a modified document: Yes saves (a cancelled save keeps the window), No
  // closes without saving, Cancel keeps the window.
  void FormCloseQuery(bool &ACanClose) override;

protected:
  // Tab and Shift+Tab in a table move between its cells.
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  // NewAction with an icon, checkable when asked.
  QAction *AddAction(const QString &AName, const QString &ACaption, const QIcon &AIcon,
                     bool ACheckable = false);
  void BuildEditActions();
  void BuildToolbars();
  void BuildFormatActions();
  void BuildTableActions();
  void BuildMenuBar();
  void BuildStylesDock();
  void UpdateCaption();
  // Follows the editor's document: the modified mark and the style list.
  void WatchDocument();
  bool AskDiscard();
  bool OpenReportFile(const QString &AFileName);
  QString AskFileName(const QString &ATitle, const QString &AFilter, const QString &ASuffix);
  void MergeFormat(const QTextCharFormat &AFormat);
  void SetAlignment(Qt::Alignment AAlign);
  void SetList(int AStyle);
  void ChangeIndent(int ADelta);
  void ChangeFontSize(double AFactor);
  void InsertPicture();
  // A large paste in steps, with progress and Cancel; false leaves small ones to the editor.
  bool PasteInSteps(const QMimeData &AData);
  bool SetPictureWidth(const QTextCursor &APicture, double AWidth);
  // Enables the actions that need a table or a picture at the caret.
  void UpdateContextActions();
  void PickColour(bool ABackground);

  TReportEditor *FEditor;
  TReportRuler *FRuler = nullptr;
  TReportStylesPanel *FStyles = nullptr;
  QDockWidget *FStylesDock = nullptr;
  QFontComboBox *FFontBox = nullptr;
  QComboBox *FSizeBox = nullptr;
  QTimer *FRestyle = nullptr;
  QMenu *FFileMenu = nullptr;
  QString FTitle = "Report";
  QString FFileName;
  QString FSaveError;
};
