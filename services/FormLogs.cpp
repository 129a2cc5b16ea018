/*
 * Shows a read-only, append-only log in an MDI child. Callers add entries with AppendTimeStamp,
 * which opens a new paragraph, and with AppendText, which extends the last one. Each append
 * scrolls to the end and refreshes the status-bar count when the log is the active child.
 * LogTextStyle and LogParaStyle build the character and paragraph formats the entries use, and the
 * report editor takes its default font and format from them too. A context menu and three actions
 * select everything, clear the log, or copy the selection into a report through its
 * InsertParagraphs. Closing hides the window instead of destroying it, so the text and the entry
 * count persist.
 */
#include "services/FormLogs.h"

#include "services/ChildActivation.h"
#include "services/FormReport.h"
#include "services/MainHost.h"
#include "services/PlainMessage.h"
#include "services/SideBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>

// Every style starts from Arial 10, normal weight, black, and the switch changes only what
// differs: any index outside 1 to 5 returns that base, and 4 and 5 give the same underlined green
// anchor format.
QTextCharFormat LogTextStyle(int AIndex)
{
  QTextCharFormat format;
  format.setFontFamilies({"Arial"});
  format.setFontPointSize(10);
  format.setFontWeight(QFont::Normal);
  format.setForeground(QColor(Qt::black));
  switch (AIndex) {
  case 1:
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor(Qt::blue));
    break;
  case 2:
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor(0, 0, 128));
    break;
  case 3:
    format.setFontItalic(true);
    format.setForeground(QColor(128, 0, 0));
    break;
  case 4:
  case 5:
    format.setFontUnderline(true);
    format.setForeground(QColor(0, 128, 0));
    format.setAnchor(true);
    break;
  default: break;
  }
  return format;
}

// Index 2 keeps the default alignment and adds margins of 2 at top, bottom and left; 0 and any
// other value set left alignment explicitly.
QTextBlockFormat LogParaStyle(int AIndex)
{
  QTextBlockFormat format;
  switch (AIndex) {
  case 1: format.setAlignment(Qt::AlignHCenter); break;
  case 2:
    format.setTopMargin(2);
    format.setBottomMargin(2);
    format.setLeftMargin(2);
    break;
  default: format.setAlignment(Qt::AlignLeft); break;
  }
  return format;
}

TFrmLogs::TFrmLogs(QWidget *AParent) : TMDIChildBase(AParent)
{
  setObjectName("FrmLogs");
  setWindowTitle("Logs");
  FView = new QTextEdit(this);
  FView->setObjectName("RVViewLog");
  FView->setReadOnly(true);
  FView->setFrameShape(QFrame::NoFrame);
  FView->setUndoRedoEnabled(false);
  // Only the font of style 0 becomes the document default; colour and weight are applied with each
  // insertion.
  FView->document()->setDefaultFont(LogTextStyle(0).font());
  setCentralWidget(FView);

  FActLogCopyToRep = new QAction("Copy Selection to Report", this);
  FActLogCopyToRep->setObjectName("ActLogCopyToRep");
  FActLogClear = new QAction("Clear Log", this);
  FActLogClear->setObjectName("ActLogClear");
  FActLogSelectAll = new QAction("Select All", this);
  FActLogSelectAll->setObjectName("ActLogSelectAll");
  connect(FActLogCopyToRep, &QAction::triggered, this, &TFrmLogs::ActLogCopyToRepExecute);
  connect(FActLogClear, &QAction::triggered, this, &TFrmLogs::ActLogClearExecute);
  connect(FActLogSelectAll, &QAction::triggered, this, &TFrmLogs::ActLogSelectAllExecute);

  FPopUpLog = new QMenu(this);
  FPopUpLog->setObjectName("PopUpLog");
  FPopUpLog->addAction(FActLogSelectAll);
  // This menu item has its own caption but forwards to the shared action, so both run
  // ActLogCopyToRepExecute.
  QAction *copyItem = FPopUpLog->addAction("Copy Selection to Report...");
  connect(copyItem, &QAction::triggered, FActLogCopyToRep, &QAction::trigger);
  FPopUpLog->addSeparator();
  FPopUpLog->addAction(FActLogClear);
  FView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &APos) { FPopUpLog->popup(FView->viewport()->mapToGlobal(APos)); });
}

TFrmLogs *TFrmLogs::CreateLogWindow()
{
  // Returns nullptr while there is no main window or child area to create the log in.
  if (!MainHost() || !MainHost()->ChildArea())
    return nullptr;
  return CreateChild<TFrmLogs>();
}

int TFrmLogs::ItemCount() const
{
  return FItems;
}

void TFrmLogs::AppendTimeStamp(const QString &AStamp)
{
  QTextCursor cursor(FView->document());
  cursor.movePosition(QTextCursor::End);
  // The first entry reuses the empty block a fresh or cleared document already has, so the log
  // never starts with a blank paragraph; every later entry opens a new block.
  if (FItems == 0 && FView->document()->isEmpty())
    cursor.setBlockFormat(LogParaStyle(2));
  else
    cursor.insertBlock(LogParaStyle(2), LogTextStyle(0));
  cursor.insertText(AStamp, LogTextStyle(2));
  // Counts entries: on an empty log, two AppendTimeStamp calls give two paragraphs and ItemCount
  // 2.
  ++FItems;
  UpdateRV();
}

void TFrmLogs::AppendText(const QString &AText)
{
  QTextCursor cursor(FView->document());
  cursor.movePosition(QTextCursor::End);
  // Text with no entry before it formats the existing block as an entry and counts it, so
  // AppendText on an empty log gives ItemCount 1 and the next time stamp starts a second
  // paragraph.
  if (FItems == 0) {
    cursor.setBlockFormat(LogParaStyle(2));
    ++FItems;
  }
  cursor.insertText(AText, LogTextStyle(0));
  UpdateRV();
}

void TFrmLogs::UpdateRV()
{
  // Keeps the newest entry in view after every append or clear.
  if (QScrollBar *bar = FView->verticalScrollBar())
    bar->setValue(bar->maximum());
  // The status bar shows only the active child's count, so a background log updates it on its next
  // FormActivate.
  if (MainHost() && MainHost()->Activation() && MainHost()->Activation()->Active() == this)
    UpdateSB();
}

void TFrmLogs::ActLogCopyToRepExecute()
{
  const QTextCursor selection = FView->textCursor();
  if (!selection.hasSelection()) {
    ShowPlainMessage("Selection is empty!");
    return;
  }
  // A null report means none was picked: nothing is inserted and no message is shown.
  TMDIReport *report = SideBarSelectReport();
  if (!report)
    return;
  // Character and paragraph formats travel with the fragment, so the entries keep their styles.
  report->InsertParagraphs(selection);
  report->UpdateReport();
}

void TFrmLogs::ActLogClearExecute()
{
  FView->clear();
  // Resetting the count lets the next AppendTimeStamp reuse the cleared document's empty block.
  FItems = 0;
  UpdateRV();
}

void TFrmLogs::ActLogSelectAllExecute()
{
  FView->selectAll();
}

int TFrmLogs::SideBarIInd()
{
  return 3;
}
int TFrmLogs::SideBarCategory()
{
  return SBCatLogs;
}
bool TFrmLogs::IsSupportClipboard()
{
  return true;
}
bool TFrmLogs::IsSupportClear()
{
  return true;
}
bool TFrmLogs::IsSelectionExsist()
{
  return FView->textCursor().hasSelection();
}
void TFrmLogs::SelectionCopy()
{
  FView->copy();
}
void TFrmLogs::SelectAll()
{
  ActLogSelectAllExecute();
}

void TFrmLogs::UpdateSB()
{
  if (MainHost())
    MainHost()->SetItemCountText("Items - " + QString::number(ItemCount()));
}

void TFrmLogs::FormActivate()
{
  TMDIChildBase::FormActivate();
  UpdateRV();
}

void TFrmLogs::closeEvent(QCloseEvent *AEvent)
{
  // Ignoring the event keeps the widget and its contents alive; only the sub-window is hidden.
  AEvent->ignore();
  // Hidden, it is no longer the child the main window's commands act on.
  if (MainHost() && MainHost()->Activation())
    MainHost()->Activation()->Forget(this);
  if (QMdiSubWindow *sub = SubWindow())
    sub->hide();
}
