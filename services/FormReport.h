#pragma once

#include "services/FormBaseChild.h"

class QAction;
class QComboBox;
class QFontComboBox;
class QMenu;
class QTextCharFormat;
class QTextEdit;

// The rich-text report child window: an editor with font, paragraph and insert toolbars into
// which the log and the lattice windows write. Saved as OpenDocument Text.
class TMDIReport : public TMDIChildBase {
  Q_OBJECT
public:
  explicit TMDIReport(QWidget *AParent = nullptr);

  // The editor; writers insert at its cursor and then call UpdateReport.
  QTextEdit *GetEditor() const { return FEditor; }
  // Shows what writers inserted and refreshes the formatting controls.
  void UpdateReport();
  // Brings the font boxes and the checked states of the format actions in line with the cursor.
  void UpdateLinkedControls();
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

  // "Title...": asks for a new caption; a cancelled box leaves it as it is.
  void ActSetTitleExecute();
  // Save to the known file, or ask for one; false when nothing was saved.
  bool ActSaveExecute();
  // Asks for a file name and saves; false when cancelled or failed.
  bool ActSaveAsExecute();
  // Asks about unsaved changes, then for a report to open; false when cancelled or failed.
  bool ActOpenExecute();
  bool ActExportOdtExecute();
  QMenu *FileMenu() const { return FFileMenu; }

  // The editor action with this object name ("RVEEditrvActionCopy1", ...), or none.
  QAction *EditorAction(const QString &AName) const;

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
  void Save() override;
  void SaveAs() override;
  void FormActivate() override;
  // Asks whether to save a modified document: Yes saves (a cancelled save keeps the window), No
  // closes without saving, Cancel keeps the window.
  void FormCloseQuery(bool &ACanClose) override;

private:
  QAction *AddAction(const QString &AName, const QString &ACaption, const QIcon &AIcon,
                     bool ACheckable = false);
  void BuildEditActions();
  void BuildToolbars();
  void BuildMenuBar();
  bool AskDiscard();
  bool OpenReportFile(const QString &AFileName);
  QString AskFileName(const QString &ATitle, const QString &AFilter, const QString &ASuffix);
  void MergeFormat(const QTextCharFormat &AFormat);
  void SetAlignment(Qt::Alignment AAlign);
  void SetList(int AStyle);
  void ChangeIndent(int ADelta);
  void ChangeFontSize(double AFactor);
  void InsertTable();
  void InsertPicture();
  void PickColour(bool ABackground);

  QTextEdit *FEditor;
  QFontComboBox *FFontBox = nullptr;
  QComboBox *FSizeBox = nullptr;
  QMenu *FFileMenu = nullptr;
  QString FFileName;
  QString FSaveError;
};
