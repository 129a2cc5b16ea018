/*
 * Hosts the report editor as an MDI child: a TReportEditor over a TReportDocument, a margin ruler,
 * actions looked up by object name, a styles dock, and a menu bar built from those names. The
 * document's modified flag holds the unsaved state. WatchDocument forwards it to SetIsModified and
 * the caption, and saving or answering No in FormCloseQuery clears it. Saving writes HTML and
 * export writes ODT, both through SaveFileAtomically, and any error text is left in FSaveError for
 * the caller's message. Opening reads into a fresh document and swaps it in only on success, after
 * which WatchDocument has to run again. Printing and preview render through PrintReport with the
 * ruler's margins.
 */
#include "services/FormReport.h"

#include "core/KXUtils.h"
#include "platform/Prompts.h"
#include "platform/SafeSave.h"
#include "services/FormLogs.h"
#include "services/KXUtilsUI.h"
#include "services/MainHost.h"
#include "services/ModalDialogs.h"
#include "services/ReportDocument.h"
#include "services/ReportEditor.h"
#include "services/ReportOdf.h"
#include "services/ReportGlyphs.h"
#include "services/ReportPrint.h"
#include "services/ReportRuler.h"
#include "services/ReportStyles.h"
#include "services/SideBar.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QTextList>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The line-wrap width in pixels: the editor wraps at this fixed width whatever the window's size.
constexpr int ReportTextWidth = 784;
const QString ReportFileFilter = QStringLiteral("Report Files (*.html *.htm)");

} // namespace

TMDIReport::TMDIReport(QWidget *AParent) : TMDIChildBase(AParent)
{
  setObjectName("MDIReport");
  resize(832, 469);
  auto *client = new QWidget(this);
  auto *layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FEditor = new TReportEditor(client);
  FEditor->setObjectName("RVEReport");
  // The editor deletes its own first document here.
  FEditor->setDocument(new TReportDocument(FEditor));
  FEditor->setAcceptRichText(true);
  FEditor->setLineWrapMode(QTextEdit::FixedPixelWidth);
  FEditor->setLineWrapColumnOrWidth(ReportTextWidth);
  FEditor->document()->setDefaultFont(LogTextStyle(0).font());
  // Each edit makes the layout visit every later paragraph; with no direction set it reads each
  // one's text for it, which made typing near the top of a long report slow.
  QTextOption direction = FEditor->document()->defaultTextOption();
  direction.setTextDirection(Qt::LeftToRight);
  FEditor->document()->setDefaultTextOption(direction);
  FEditor->setCurrentCharFormat(LogTextStyle(0));
  FEditor->setStyleSheet("QTextEdit#RVEReport { background: white; color: black; }");
  FEditor->installEventFilter(this);
  // Pastes go through PasteInSteps instead of the editor's default insertion.
  FEditor->SetInsertHandler([this](const QMimeData &AData) { return PasteInSteps(AData); });
  // The ruler works on the same editor; its margins start from DefaultReportMargins and are later
  // replaced by those read from a file.
  FRuler = new TReportRuler(FEditor, DefaultReportMargins(), client);
  layout->addWidget(FRuler);
  layout->addWidget(FEditor, 1);
  setCentralWidget(client);
  // Order matters here. BuildStylesDock must come before BuildMenuBar, which adds FStylesDock's
  // toggle action. FStyles must exist before the timer below connects to its Refresh.
  BuildEditActions();
  BuildToolbars();
  BuildFormatActions();
  BuildTableActions();
  BuildStylesDock();
  BuildMenuBar();
  UpdateCaption();

  connect(FEditor, &QTextEdit::cursorPositionChanged, this, &TMDIReport::UpdateLinkedControls);
  connect(FEditor, &QTextEdit::currentCharFormatChanged, this, &TMDIReport::UpdateLinkedControls);
  connect(FEditor, &QTextEdit::copyAvailable, this, [](bool) {
    if (MainHost())
      MainHost()->UpdateCopyPaste();
  });
  // The style list follows the document once the current edit is over, not on every keystroke.
  FRestyle = new QTimer(this);
  FRestyle->setSingleShot(true);
  FRestyle->setInterval(300);
  connect(FRestyle, &QTimer::timeout, FStyles, &TReportStylesPanel::Refresh);
  WatchDocument();
  // Sets the font box, size box and checked actions once for the new document; after that, the
  // cursor and format signals keep them current.
  UpdateLinkedControls();
}

void TMDIReport::WatchDocument()
{
  // These connections belong to the current document object, so OpenFile calls this again after
  // replacing it, and the old document's connections go when it is deleted.
  connect(FEditor->document(), &QTextDocument::modificationChanged, this, [this](bool AModified) {
    SetIsModified(AModified);
    UpdateCaption();
  });
  // Each change restarts the single-shot timer, so a burst of typing gives one style refresh 300
  // ms after the last change.
  connect(FEditor->document(), &QTextDocument::contentsChanged, FRestyle, qOverload<>(&QTimer::start));
}

QAction *TMDIReport::AddAction(const QString &AName, const QString &ACaption, const QIcon &AIcon,
                               bool ACheckable)
{
  // Same as NewAction, plus an icon and a checkable state for toggles such as bold or alignment.
  QAction *action = NewAction(AName, ACaption);
  action->setIcon(AIcon);
  action->setCheckable(ACheckable);
  return action;
}

void TMDIReport::BuildEditActions()
{
  QAction *cut = NewAction("RVEEditrvActionCut1", "Cu&t", {}, QKeySequence::Cut);
  connect(cut, &QAction::triggered, FEditor, &QTextEdit::cut);
  QAction *copy = NewAction("RVEEditrvActionCopy1", "&Copy", {}, QKeySequence::Copy);
  connect(copy, &QAction::triggered, FEditor, &QTextEdit::copy);
  QAction *paste = NewAction("RVEEditrvActionPaste1", "&Paste", {}, QKeySequence::Paste);
  connect(paste, &QAction::triggered, FEditor, &QTextEdit::paste);
  QAction *selectAll = NewAction("RVEEditrvActionSelectAll1", "Select &All", {}, QKeySequence::SelectAll);
  connect(selectAll, &QAction::triggered, FEditor, &QTextEdit::selectAll);
  QAction *undo = NewAction("RVEEditrvActionUndo1", "&Undo", {}, QKeySequence::Undo);
  // Undo and redo start disabled and then follow the editor's availability signals, so the menus
  // grey them out when there is nothing to undo or redo.
  undo->setEnabled(false);
  connect(undo, &QAction::triggered, FEditor, &QTextEdit::undo);
  connect(FEditor, &QTextEdit::undoAvailable, undo, &QAction::setEnabled);
  // Ctrl+Y is appended to the platform's redo bindings, so the list is never empty: front() is the
  // platform's key where one exists, otherwise Ctrl+Y.
  const QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo)
                                       << QKeySequence(Qt::CTRL | Qt::Key_Y);
  QAction *redo = NewAction("RVEEditrvActionRedo1", "&Redo", {}, redoKeys.front());
  redo->setShortcuts(redoKeys);
  redo->setEnabled(false);
  connect(redo, &QAction::triggered, FEditor, &QTextEdit::redo);
  connect(FEditor, &QTextEdit::redoAvailable, redo, &QAction::setEnabled);
  QAction *save = NewAction("RVEFilervActionSave1", "&Save", {}, QKeySequence::Save);
  save->setIcon(SaveGlyph());
  connect(save, &QAction::triggered, this, [this] { ActSaveExecute(); });
  QAction *print = NewAction("RVEFilervActionPrint1", "&Print...", {}, QKeySequence::Print);
  print->setIcon(PrintGlyph());
  connect(print, &QAction::triggered, this, [this] { ActPrintExecute(); });
  QAction *preview = AddAction("RVEFilervActionPrintPreview1", "P&rint Preview...", QIcon());
  connect(preview, &QAction::triggered, this, &TMDIReport::ActPrintPreviewExecute);
}

void TMDIReport::UpdateReport()
{
  FEditor->ensureCursorVisible();
  FEditor->viewport()->update();
  UpdateLinkedControls();
}

void TMDIReport::UpdateLinkedControls()
{
  // Does nothing while the font or size box is missing.
  if (!FFontBox || !FSizeBox)
    return;
  FRuler->update();
  UpdateContextActions();
  const QTextCharFormat format = FEditor->currentCharFormat();
  const QFont font = ShownFont();
  {
    // Blocking the box's signals keeps this programmatic update from being reported as a change.
    const QSignalBlocker blockFont(FFontBox);
    FFontBox->setCurrentFont(font);
  }
  {
    const QSignalBlocker blockSize(FSizeBox);
    // A format with no explicit size reports 0, so the shown font's size is used instead: an unset
    // size under a 10-point font shows "10".
    const double size = format.fontPointSize() > 0 ? format.fontPointSize() : font.pointSizeF();
    FSizeBox->setCurrentText(QString::number(size));
  }
  // Looks actions up by name and skips any that is missing.
  auto check = [this](const char *AName, bool AOn) {
    if (QAction *action = Action(AName))
      action->setChecked(AOn);
  };
  check("RVEBold", font.bold());
  check("RVEItalic", font.italic());
  check("RVEUnderline", font.underline());
  check("RVEStrikeOut", font.strikeOut());
  check("RVESubscript", format.verticalAlignment() == QTextCharFormat::AlignSubScript);
  check("RVESuperscript", format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
  const Qt::Alignment align = FEditor->alignment();
  check("RVEAlignLeft", align & Qt::AlignLeft);
  check("RVEAlignCenter", align & Qt::AlignHCenter);
  check("RVEAlignRight", align & Qt::AlignRight);
  check("RVEAlignJustify", align & Qt::AlignJustify);
  const QTextList *list = FEditor->textCursor().currentList();
  // Only disc bullets and decimal numbering check their buttons; any other list style leaves both
  // unchecked.
  check("RVEBullets", list && list->format().style() == QTextListFormat::ListDisc);
  check("RVENumbering", list && list->format().style() == QTextListFormat::ListDecimal);
}

bool TMDIReport::SaveToFile(const QString &AFileName)
{
  // Pictures take a while to encode: the window keeps painting meanwhile, and what the user does
  // waits until the save is done, so nothing typed can be marked saved without being so.
  BeginWaitCursor();
  const QByteArray html = ReportToHtml(*FEditor->document(), PageMargins(), [] {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  EndWaitCursor();
  // An empty FSaveError means success; on failure the file name, the modified flag and the recent
  // list stay as they were.
  FSaveError = SaveFileAtomically(AFileName, html);
  if (!FSaveError.isEmpty())
    return false;
  FFileName = AFileName;
  // Clearing the flag fires modificationChanged, which updates IsModified and drops the "*" from
  // the caption.
  FEditor->document()->setModified(false);
  AddReportRecentFile(AFileName);
  UpdateCaption();
  return true;
}

bool TMDIReport::ExportToOdt(const QString &AFileName)
{
  // Made in memory, then written beside the target and renamed over it: a failed save leaves the
  // old file whole. (The ODF writer closes its device, which a QSaveFile does not allow.)
  QBuffer content;
  content.open(QIODevice::WriteOnly);
  QTextDocumentWriter writer(&content, "odf");
  // The export works on a clone whose pictures are fitted to the A4 text area inside the ruler's
  // margins, so the editor's own document is untouched.
  const std::unique_ptr<QTextDocument> fitted =
      CloneWithPicturesFitted(*FEditor->document(), A4TextArea(PageMargins()));
  // The writer splits table cells of several paragraphs: their tables are written again.
  if (!writer.write(fitted.get()) || !FixOdfTables(*fitted, content.buffer())) {
    FSaveError =
        QStringLiteral("Cannot write file \"%1\". The document could not be converted").arg(AFileName);
    return false;
  }
  FSaveError = SaveFileAtomically(AFileName, content.data());
  // Export leaves FFileName and the modified flag alone, so the report still counts as unsaved
  // until it is saved as HTML.
  return FSaveError.isEmpty();
}

bool TMDIReport::OpenFile(const QString &AFileName)
{
  // Read into a document of its own: a failed open leaves the report as it was.
  QTextDocument *shown = FEditor->document();
  // The new document copies the shown one's font, text option, margin, indent width and metrics so
  // its layout matches; on failure the unique_ptr frees it.
  auto loaded = std::make_unique<TReportDocument>();
  loaded->setDefaultFont(shown->defaultFont());
  loaded->setDefaultTextOption(shown->defaultTextOption());
  loaded->setDocumentMargin(shown->documentMargin());
  loaded->setIndentWidth(shown->indentWidth());
  loaded->setUseDesignMetrics(shown->useDesignMetrics());
  QMarginsF margins;
  if (!LoadReportFile(AFileName, *loaded, FSaveError, &margins))
    return false;
  // Parenting the document to the editor before release hands ownership to the editor, and the old
  // document is deleted only after the swap.
  loaded->setParent(FEditor);
  FEditor->setDocument(loaded.release());
  delete shown;
  WatchDocument();
  SetIsModified(false);
  SetPageMargins(margins);
  FFileName = AFileName;
  // The title is the name without its last suffix: "/r/week.v2.html" gives "week.v2".
  FTitle = QFileInfo(AFileName).completeBaseName();
  UpdateCaption();
  AddReportRecentFile(AFileName);
  UpdateReport();
  return true;
}

bool TMDIReport::AskDiscard()
{
  // True when the document is unmodified, was saved, or the user chose not to save; false on
  // Cancel or a failed save.
  bool canClose = true;
  FormCloseQuery(canClose);
  return canClose;
}

bool TMDIReport::ActOpenExecute()
{
  if (!AskDiscard())
    return false;
  TFileRequest request;
  request.Title = "Open report";
  request.Filter = ReportFileFilter;
  request.FileName = FFileName;
  // A dialog that returns an empty name counts as cancelled.
  if (!ModalDialogs().ChooseFileName(request) || request.FileName.isEmpty())
    return false;
  return OpenReportFile(request.FileName);
}

bool TMDIReport::OpenReportFile(const QString &AFileName)
{
  if (OpenFile(AFileName))
    return true;
  ShowErrorMsg("Cannot open the report.", QString(), FSaveError);
  return false;
}

bool TMDIReport::ActSaveExecute()
{
  if (FFileName.isEmpty())
    return ActSaveAsExecute();
  if (SaveToFile(FFileName))
    return true;
  ShowErrorMsg("Cannot save the report.", QString(), FSaveError);
  return false;
}

QString TMDIReport::AskFileName(const QString &ATitle, const QString &AFilter, const QString &ASuffix)
{
  TFileRequest request;
  request.Save = true;
  request.Title = ATitle;
  request.Filter = AFilter;
  request.DefaultSuffix = ASuffix;
  // Proposes the current file's folder and base name with the new suffix: "/r/week.html" with
  // "odt" proposes "/r/week.odt".
  request.FileName = FFileName.isEmpty() ? QString()
                                         : QFileInfo(FFileName).path() + '/' +
                                               QFileInfo(FFileName).completeBaseName() + '.' + ASuffix;
  if (request.FileName.isEmpty()) {
    // A first save starts in the documents folder, as the program's other files do.
    QString folder;
    // If the documents folder cannot be found, the exception is swallowed and the proposal is just
    // the title plus the suffix.
    try {
      folder = GetMyDocumentsFolder() + '/';
    } catch (const std::exception &) {
    }
    request.FileName = folder + FTitle + '.' + ASuffix;
  }
  if (!ModalDialogs().ChooseFileName(request) || request.FileName.isEmpty())
    return QString();
  QString file = request.FileName;
  // The suffix is added only when the chosen name has none: "notes" becomes "notes.html", while
  // "notes.v2" is kept as it is.
  if (QFileInfo(file).suffix().isEmpty())
    file += '.' + ASuffix;
  return file;
}

bool TMDIReport::ActSaveAsExecute()
{
  const QString file = AskFileName("Save report", ReportFileFilter, "html");
  if (file.isEmpty())
    return false;
  if (SaveToFile(file))
    return true;
  ShowErrorMsg("Cannot save the report.", QString(), FSaveError);
  return false;
}

bool TMDIReport::ActExportOdtExecute()
{
  const QString file = AskFileName("Export report", "OpenDocument Text (*.odt)", "odt");
  if (file.isEmpty())
    return false;
  if (ExportToOdt(file))
    return true;
  ShowErrorMsg("Cannot export the report.", QString(), FSaveError);
  return false;
}

void TMDIReport::BuildMenuBar()
{
  auto *bar = new QMenuBar(this);
  bar->setObjectName("SPTBMenu");
  setMenuBar(bar);
  // An empty name adds a separator, and a name with no matching action is skipped silently.
  auto add = [this](QMenu *AMenu, std::initializer_list<const char *> ANames) {
    for (const char *name : ANames) {
      if (!*name)
        AMenu->addSeparator();
      else if (QAction *action = Action(name))
        AMenu->addAction(action);
    }
  };

  QMenu *file = bar->addMenu("File");
  file->setObjectName("SPTBMFile");
  QAction *open = NewAction("RVEFilervActionOpen1", "&Open...", {}, QKeySequence::Open);
  connect(open, &QAction::triggered, this, [this] { ActOpenExecute(); });
  QAction *exportOdt = AddAction("RVEFilervActionExport1", "&Export OpenDocument Text...", QIcon());
  connect(exportOdt, &QAction::triggered, this, [this] { ActExportOdtExecute(); });
  add(file,
      {"RVEFilervActionOpen1", "RVEFilervActionSave1", "RVEFilervActionSaveAs1", "RVEFilervActionExport1"});
  QMenu *recent = file->addMenu("Recent...");
  recent->setObjectName("SPTBMRecent");
  // The list is rebuilt each time the menu opens, so files added since then appear; choosing one
  // asks about unsaved changes first.
  connect(recent, &QMenu::aboutToShow, this, [this, recent] {
    recent->clear();
    for (const QString &name : ReportRecentFiles())
      recent->addAction(name, this, [this, name] {
        if (AskDiscard())
          OpenReportFile(name);
      });
    recent->setEnabled(true);
  });
  add(file, {"", "RVEFilervActionPrintPreview1", "RVEFilervActionPrint1"});
  FFileMenu = file;

  QMenu *edit = bar->addMenu("Edit");
  edit->setObjectName("SPTBMEdit");
  add(edit, {"RVEEditrvActionUndo1", "RVEEditrvActionRedo1", "", "RVEEditrvActionCut1",
             "RVEEditrvActionCopy1", "RVEEditrvActionPaste1", "", "RVEEditrvActionSelectAll1"});

  QMenu *format = bar->addMenu("Format");
  format->setObjectName("SPTBMFormat");
  add(format, {"RVEFont", "RVEParagraph", "RVEPictureSize", "", "RVEBold", "RVEItalic", "RVEUnderline", "RVEStrikeOut",
               "RVESubscript", "RVESuperscript", ""});
  QMenu *styles = format->addMenu("Styles");
  styles->setObjectName("SPTBMStyles");
  for (int i = 0; i < ReportParaStyleCount; ++i)
    styles->addAction(Action(QStringLiteral("RVEParaStyle%1").arg(i)));
  styles->addSeparator();
  for (int i = 0; i < ReportTextStyleCount; ++i)
    styles->addAction(Action(QStringLiteral("RVETextStyle%1").arg(i)));
  add(format, {"RVEClearFormat", "RVEClearTextFormat", "", "RVEBullets", "RVENumbering", "RVEListStyle",
               "RVEIndentDec", "RVEIndentInc", ""});
  // The dock's own toggle action shows or hides the styles panel and keeps its check mark in step
  // with the dock.
  format->addAction(FStylesDock->toggleViewAction());
  add(format, {"ActShowAllStyles", "ActSetTitle"});

  QMenu *table = bar->addMenu("Table");
  table->setObjectName("SPTBMTable");
  add(table, {"RVEInsertTable", "", "RVETableInsertRowsAbove", "RVETableInsertRowsBelow",
              "RVETableInsertColLeft", "RVETableInsertColRight", "", "RVETableDeleteRows",
              "RVETableDeleteCols", "RVETableDeleteTable", "", "RVETableCellMerge", "RVETableCellSplit"});

  QMenu *insert = bar->addMenu("Insert");
  insert->setObjectName("SPTBMInsert");
  add(insert, {"RVEInsertPicture", "RVEInsertTable", "RVEInsertSymbol", "RVEInsertHyperlink", ""});
  QMenu *artifacts = insert->addMenu("Artifacts");
  artifacts->setObjectName("SPTBMArtifacts");
  artifacts->setEnabled(false);
}

void TMDIReport::BuildStylesDock()
{
  FStyles = new TReportStylesPanel(FEditor, Action("ActShowAllStyles"), this);
  for (const char *name : {"RVEClearFormat", "RVEClearTextFormat"})
    FStyles->Bar()->addAction(Action(name));
  FStylesDock = new QDockWidget("Styles", this);
  FStylesDock->setObjectName("DPStyles");
  FStylesDock->setWidget(FStyles);
  addDockWidget(Qt::RightDockWidgetArea, FStylesDock);
}

QMenu *TMDIReport::MenuNamed(const QString &ATitle) const
{
  // Matches top-level menus by their exact title text and returns nullptr when none matches.
  for (QAction *action : menuBar()->actions())
    if (action->menu() && action->text() == ATitle)
      return action->menu();
  return nullptr;
}

void TMDIReport::UpdateCaption()
{
  // Example: with title "Report 1", file "/r/a.html" and unsaved changes, the caption is "Report 1
  // - a.html *".
  QString caption = FTitle;
  if (!FFileName.isEmpty())
    caption += " - " + QFileInfo(FFileName).fileName();
  if (FEditor->document()->isModified())
    caption += " *";
  // An unchanged caption also skips the side-bar update below.
  if (caption == windowTitle())
    return;
  setWindowTitle(caption);
  SideBarUpdateWindow(this);
}

void TMDIReport::InsertParagraphs(const QTextCursor &ASource)
{
  if (!ASource.hasSelection())
    return;
  // The fragment carries the formats of the paragraphs it starts, not of the first one: that one
  // would take the format of the paragraph at the caret.
  const QTextBlockFormat first = ASource.document()->findBlock(ASource.selectionStart()).blockFormat();
  // All the steps run in one edit block, so undo removes the whole insertion at once.
  QTextCursor at = FEditor->textCursor();
  at.beginEditBlock();
  if (at.hasSelection())
    at.removeSelectedText();
  const QTextBlockFormat caret = at.blockFormat();
  // A caret in the middle of a paragraph splits it, so the inserted entries start a paragraph of
  // their own; start records that block so its format can be set afterwards.
  if (!at.atBlockStart())
    at.insertBlock();
  const int start = at.blockNumber();
  at.insertFragment(ASource.selection());
  QTextCursor(FEditor->document()->findBlockByNumber(start)).setBlockFormat(first);
  // The entries end their paragraph: text after the insertion point moves to the next one.
  if (!at.atBlockEnd()) {
    // Example: with the caret between "ab" and "cd", the first split leaves "ab" and a block
    // starting "cd". The fragment goes in before "cd", and this split moves "cd" into its own
    // paragraph with the caret's original format. The caret then ends up at the end of the
    // inserted text.
    at.insertBlock(caret);
    at.movePosition(QTextCursor::PreviousBlock);
    at.movePosition(QTextCursor::EndOfBlock);
  }
  at.endEditBlock();
  FEditor->setTextCursor(at);
}

QMarginsF TMDIReport::PageMargins() const
{
  return FRuler->Margins();
}

void TMDIReport::SetPageMargins(const QMarginsF &AMargins)
{
  FRuler->SetMargins(AMargins);
}

int TMDIReport::PrintTo(QPagedPaintDevice &ADevice) const
{
  // Returns PrintReport's result, which ActPrintExecute treats as success when it is above 0.
  return PrintReport(*FEditor->document(), ADevice, PageMargins());
}

bool TMDIReport::ActPrintExecute()
{
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(FTitle);
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName("PrintDialog");
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return false;
  // A page range is passed only when the user chose one; otherwise both bounds are 0.
  const bool range = printer.printRange() == QPrinter::PageRange;
  if (PrintReport(*FEditor->document(), printer, PageMargins(), range ? printer.fromPage() : 0,
                  range ? printer.toPage() : 0) > 0)
    return true;
  // The message names the output file when printing to a file, and the printer otherwise.
  ShowErrorMsg("Cannot print the report.", QString(),
               printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName());
  return false;
}

void TMDIReport::ActPrintPreviewExecute()
{
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(FTitle);
  QPrintPreviewDialog preview(&printer, this);
  preview.setObjectName("PrintPreviewDialog");
  // The preview asks for pages again each time it re-renders, and each time they are drawn from
  // the current document.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter *APrinter) { PrintTo(*APrinter); });
  ModalDialogs().Exec(preview);
}

void TMDIReport::ActSetTitleExecute()
{
  QString title = FTitle;
  // A cancelled prompt leaves the title unchanged.
  if (!Prompts().InputText("New report title", "Title:", QString(), title))
    return;
  Rename(title);
}

void TMDIReport::Rename(const QString &ANewName)
{
  FTitle = ANewName;
  UpdateCaption();
}

void TMDIReport::Rename_UI()
{
  // As every window's rename, on the title alone: the caption adds the file and the mark itself.
  QString title = FTitle;
  if (Prompts().InputText("New window title", "Title:", QString(), title))
    Rename(title);
}

int TMDIReport::SideBarIInd()
{
  return 1;
}
int TMDIReport::SideBarCategory()
{
  return SBCatReports;
}
bool TMDIReport::IsSupportClipboard()
{
  return true;
}
bool TMDIReport::IsSupportDelete()
{
  return true;
}
bool TMDIReport::IsSupportClear()
{
  return true;
}
bool TMDIReport::IsSelectionExsist()
{
  return true;
}
void TMDIReport::SelectionDelete()
{
  TMDIChildBase::SelectionDelete();
}

void TMDIReport::SelectionCopy()
{
  TMDIChildBase::SelectionCopy();
  Action("RVEEditrvActionCopy1")->trigger();
}

void TMDIReport::SelectionCut()
{
  Action("RVEEditrvActionCut1")->trigger();
}
void TMDIReport::DoPaste()
{
  Action("RVEEditrvActionPaste1")->trigger();
}
void TMDIReport::SelectAll()
{
  Action("RVEEditrvActionSelectAll1")->trigger();
}
void TMDIReport::Save()
{
  // The result is dropped here; a failure has already been shown by ActSaveExecute.
  ActSaveExecute();
}
void TMDIReport::SaveAs()
{
  ActSaveAsExecute();
}

void TMDIReport::FormActivate()
{
  TMDIChildBase::FormActivate();
  UpdateLinkedControls();
  // The style panel refreshes at once on activation instead of waiting for the timer.
  FStyles->Refresh();
}

void TMDIReport::FormCloseQuery(bool &ACanClose)
{
  ACanClose = true;
  if (!FEditor->document()->isModified())
    return;
  // Names the file when there is one, and the title otherwise.
  const QString name = FFileName.isEmpty() ? FTitle : QFileInfo(FFileName).fileName();
  switch (AskQuestion("Save changes to " + name + "?", "Closing", QString(), true)) {
  // Yes saves, through Save As when there is no file yet; a cancelled or failed save keeps the
  // window open.
  case MR_Yes: ACanClose = ActSaveExecute(); break;
  case MR_Cancel: ACanClose = false; break;
  // Any other answer discards the changes: clearing the flag stops later close queries from asking
  // again and removes the caption's mark.
  default: FEditor->document()->setModified(false); break;
  }
}
