#pragma once

#include "services/FormBaseChild.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>

class QAction;
class QMenu;
class QTextEdit;

// Text styles shared by the log view and the report editor: 0 "Normal text", 1 "Heading",
// 2 "Subheading", 3 "Keywords", 4 "Jump 1", 5 "Jump 2" (Arial 10). Out of range gives style 0.
QTextCharFormat LogTextStyle(int AIndex);
// Paragraph styles: 0 plain, 1 centred, 2 a log entry (plain, small spacing). Out of range gives 0.
QTextBlockFormat LogParaStyle(int AIndex);

// The "Logs" child window: a read-only rich-text view of time-stamped entries, one paragraph each.
class TFrmLogs : public TMDIChildBase {
  Q_OBJECT
public:
  explicit TFrmLogs(QWidget *AParent = nullptr);

  // Creates the log window in the main window's child area; none without a main window.
  static TFrmLogs *CreateLogWindow();

  QTextEdit *RVViewLog() const { return FView; }
  // Number of entries shown ("Items - N" in the status bar).
  int ItemCount() const;
  // Starts a new entry with AStamp in text style 2.
  void AppendTimeStamp(const QString &AStamp);
  // Appends AText to the last entry in the default text style.
  void AppendText(const QString &AText);
  // Brings the view and the status bar up to date.
  void UpdateRV();

  // "Copy Selection to Report": the selected entries, with their styles, into a report the user
  // picks, as one undoable step; says so when nothing is selected.
  void ActLogCopyToRepExecute();
  // "Clear Log": removes every entry.
  void ActLogClearExecute();
  // "Select All".
  void ActLogSelectAllExecute();

  int SideBarIInd() override;
  int SideBarCategory() override;
  bool IsSupportClipboard() override;
  bool IsSupportClear() override;
  bool IsSelectionExsist() override;
  void SelectionCopy() override;
  void SelectAll() override;
  void UpdateSB() override;
  void FormActivate() override;

protected:
  // The log cannot be lost: closing only hides it; its side-bar button shows it again.
  void closeEvent(QCloseEvent *AEvent) override;

private:
  QTextEdit *FView;
  QAction *FActLogCopyToRep;
  QAction *FActLogClear;
  QAction *FActLogSelectAll;
  QMenu *FPopUpLog;
  int FItems = 0;
};
