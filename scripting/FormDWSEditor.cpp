/*
 * Builds and drives the script editor window: a dialog holding a frameless main-window area with a
 * Pascal-highlighting source editor, a toolbar, a properties dock and a messages dock. It owns one
 * script record at a time. ScriptToEditor copies that record into the controls, EditorToScript
 * copies it back, and Save writes it to the script store, adding it when its ID is 0. The source
 * editor's modified flag is the only mark of unsaved work: loading clears it, MarkModified forces
 * it on, and reject, LoadScriptByID and NewScript ask about it. Exceptions from the store during
 * Save are shown through ReportFailure.
 */
#include "scripting/FormDWSEditor.h"

#include "platform/PropertyInspector.h"
#include "scripting/KXDWSBase.h"
#include "scripting/KXSynEditSearchTools.h"
#include "scripting/ScriptServices.h"
#include "services/AppServices.h"
#include "scripting/ScriptTextEdit.h"
#include "services/KXUtilsUI.h"
#include "platform/Prompts.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

// Only std::exception is caught, and its what() text is read as UTF-8; other thrown types pass on
// to the caller.
bool ReportFailure(const std::function<void()> &AWork)
{
  try {
    AWork();
    return true;
  } catch (const std::exception &e) {
    ShowErrorMsg(QString::fromUtf8(e.what()), QStringLiteral("Error"));
  }
  return false;
}

// Order matters here. The source editor must exist before the shortcuts bound to it, and
// BuildDocks must create FMsgEdit before anything resets the script. BuildToolbar must create
// FActCompile before SetCurrentDWS enables or disables it.
TFrmDWSScript::TFrmDWSScript(TScriptBase *AScriptDB, QWidget *AParent)
  : QDialog(AParent), FScriptDB(AScriptDB), FArea(new QMainWindow(this, Qt::Widget))
{
  setObjectName(QStringLiteral("FrmDWSScript"));
  setWindowTitle(QStringLiteral("Script editor"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(900, 640);
  // A main window is always made a window of its own; this one is a part of the dialog.
  FArea->setWindowFlags(Qt::Widget);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FArea);

  FSynEditScript = new QsciScintilla(FArea);
  FSynEditScript->setObjectName(QStringLiteral("SynEditScript"));
  FSynEditScript->setUtf8(true);
  FSynEditScript->setEolMode(QsciScintilla::EolUnix);
  auto *lexer = new QsciLexerPascal(FSynEditScript);
  lexer->setDefaultFont(SourceEditorFont());
  lexer->setFont(SourceEditorFont());
  // A new line keeps the indentation above; the lexer's block keywords would indent after any
  // line holding "do", even a finished one-line loop.
  lexer->setAutoIndentStyle(QsciScintilla::AiMaintain);
  FSynEditScript->setLexer(lexer);
  FSynEditScript->setMarginsFont(SourceEditorFont());
  FSynEditScript->setMarginType(0, QsciScintilla::NumberMargin);
  // The margin is sized for five digits, enough for line numbers up to 99999.
  FSynEditScript->setMarginWidth(0, QStringLiteral("00000"));
  FSynEditScript->setMarginLineNumbers(0, true);
  FSynEditScript->setAutoIndent(true);
  FSynEditScript->setIndentationsUseTabs(false);
  FSynEditScript->setTabIndents(true);
  FSynEditScript->setBackspaceUnindents(true);
  FSynEditScript->setTabWidth(2);
  FSynEditScript->setAutoCompletionSource(QsciScintilla::AcsNone);
  // The caret may go past the line end.
  FSynEditScript->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                                QsciScintillaBase::SCVS_USERACCESSIBLE);
  // The filter tracks focus so that the caret label follows the source editor only while that
  // editor has focus; see eventFilter.
  FSynEditScript->installEventFilter(this);
  FArea->setCentralWidget(FSynEditScript);
  // Both caret moves and selection changes refresh the caret label.
  connect(FSynEditScript, &QsciScintilla::cursorPositionChanged, this, [this] { UpdateCaret(); });
  connect(FSynEditScript, &QsciScintilla::selectionChanged, this, [this] { UpdateCaret(); });

  // The shared search: Ctrl+F asks, F3 and Shift+F3 repeat it forward and backward.
  const auto searchKey = [this](QKeySequence AKey, auto AAction) {
    // With Qt::WidgetShortcut the keys act only while the source editor has focus, so they do not
    // fire in the message memo or the inspector.
    auto *shortcut = new QShortcut(AKey, FSynEditScript, nullptr, nullptr, Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, AAction);
  };
  searchKey(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    // The search module is shared and may be absent; the key then does nothing.
    if (TDMSynSearch *search = ScriptServices().DMSynSearch)
      search->ShowSearchReplaceDialog(FSynEditScript, false);
  });
  searchKey(QKeySequence(Qt::Key_F3), [this] {
    if (TDMSynSearch *search = ScriptServices().DMSynSearch)
      search->DoSearchReplaceText(FSynEditScript, false, false);
  });
  searchKey(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] {
    if (TDMSynSearch *search = ScriptServices().DMSynSearch)
      search->DoSearchReplaceText(FSynEditScript, false, true);
  });

  BuildToolbar();
  BuildDocks();
  // Starts without a module, so Compile is disabled until one is set.
  SetCurrentDWS(nullptr);
}

TFrmDWSScript::~TFrmDWSScript() = default;

void TFrmDWSScript::BuildToolbar()
{
  auto *bar = new QToolBar(QStringLiteral("Test"), FArea);
  bar->setObjectName(QStringLiteral("ToolbarTest"));
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  FArea->addToolBar(Qt::TopToolBarArea, bar);

  // Close goes through reject, so it asks about unsaved text just as Esc and the close box do.
  FActClose = bar->addAction(QStringLiteral("Close"));
  FActClose->setObjectName(QStringLiteral("ActClose"));
  connect(FActClose, &QAction::triggered, this, &TFrmDWSScript::reject);
  bar->addSeparator();

  FActSave = bar->addAction(QStringLiteral("Save"));
  FActSave->setObjectName(QStringLiteral("ActSave"));
  FActSave->setToolTip(QStringLiteral("Save script into ScriptDB"));
  FActSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  // WindowShortcut lets Ctrl+S and Ctrl+F9 work from any widget in the editor window, not only the
  // source editor.
  FActSave->setShortcutContext(Qt::WindowShortcut);
  connect(FActSave, &QAction::triggered, this, &TFrmDWSScript::Save);

  FActCompile = bar->addAction(QStringLiteral("Compile"));
  FActCompile->setObjectName(QStringLiteral("ActCompile"));
  FActCompile->setToolTip(QStringLiteral("Compile script"));
  FActCompile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
  FActCompile->setShortcutContext(Qt::WindowShortcut);
  connect(FActCompile, &QAction::triggered, this, &TFrmDWSScript::Compile);
  bar->addSeparator();

  bar->addWidget(new QLabel(QStringLiteral("Script:"), bar));
  FScriptCombo = new QComboBox(bar);
  FScriptCombo->setMinimumWidth(120);
  bar->addWidget(FScriptCombo);
  bar->addSeparator();

  bar->addWidget(new QLabel(QStringLiteral("Editor:"), bar));
  FLIEdit = new QLabel(bar);
  FLIEdit->setObjectName(QStringLiteral("LIEdit"));
  FLIEdit->setMinimumWidth(80);
  bar->addWidget(FLIEdit);
}

void TFrmDWSScript::BuildDocks()
{
  auto *props = new QDockWidget(QStringLiteral("Script properties"), FArea);
  props->setObjectName(QStringLiteral("DockScriptProperties"));
  FInspector = new TPropertyInspector(props);
  FInspector->setObjectName(QStringLiteral("Inspector"));
  TInspectorItem *general = FInspector->AddCategory(QStringLiteral("General"));
  general->SetReadOnly(true);
  QStringList kinds;
  // The captions are listed for every type below ST_Unknown in enum order, so a choice index
  // equals the TScriptType value; ScriptToEditor and EditorToScript rely on that cast.
  for (int k = 0; k < ST_Unknown; ++k)
    kinds.append(QString::fromUtf8(ScriptTypeCaptions[size_t(k)]));
  FTypeItem = FInspector->AddChoice(general, QStringLiteral("Type"), kinds, 0);
  FCaptionItem = FInspector->AddText(general, QStringLiteral("Caption"));
  FAuthorItem = FInspector->AddText(general, QStringLiteral("Author"));
  FCommentItem = FInspector->AddMemo(general, QStringLiteral("Comment"));
  general->SetExpanded(true);
  props->setWidget(FInspector);
  FArea->addDockWidget(Qt::RightDockWidgetArea, props);

  auto *messages = new QDockWidget(QStringLiteral("Messages"), FArea);
  messages->setObjectName(QStringLiteral("DockMessages"));
  FSynMemoMsg = NewResultEditor(messages);
  FSynMemoMsg->setObjectName(QStringLiteral("SynMemoMsg"));
  FSynMemoMsg->setReadOnly(true);
  // Wraps the message memo in the text-edit interface that script modules write into. The wrapper
  // is owned here and handed out by MsgEdit.
  FMsgEdit = std::make_unique<TScintillaTextEdit>(FSynMemoMsg);
  messages->setWidget(FSynMemoMsg);
  FArea->addDockWidget(Qt::BottomDockWidgetArea, messages);
}

IScriptTextEdit *TFrmDWSScript::MsgEdit() const
{
  return FMsgEdit.get();
}

void TFrmDWSScript::SetCurrentDWS(TDMDWSBase *ADWS)
{
  FCurDWS = ADWS;
  // Compile is enabled exactly while a module is set; showEvent applies the same rule again.
  FActCompile->setEnabled(FCurDWS != nullptr);
}

void TFrmDWSScript::OfferToSaveEdits()
{
  // Asks only when a script is loaded and its text was changed. Yes saves; any other answer leaves
  // the edits to the ResetScript that follows in both callers.
  if (FCurScript && FSynEditScript->isModified() &&
      AskQuestion(QStringLiteral("Script has been modified"), QStringLiteral("Script Editor"),
                  QStringLiteral("Do you want to save changes?")) == MR_Yes)
    Save();
}

void TFrmDWSScript::LoadScriptByID(int AId)
{
  OfferToSaveEdits();
  ResetScript();
  // Without a store the editor gets an empty record. A null result from the store makes
  // ScriptToEditor reset the editor instead.
  FCurScript = FScriptDB ? FScriptDB->SelectSQLScriptById(AId) : std::make_unique<TSQLScript>();
  ScriptToEditor();
}

void TFrmDWSScript::NewScript(TScriptType AType, const QString &ACaption)
{
  OfferToSaveEdits();
  ResetScript();
  FCurScript = std::make_unique<TSQLScript>();
  FCurScript->SType = AType;
  // An empty caption is numbered after the store's highest id: MaxScriptID 7 gives "Script8", and
  // without a store the caption is "Script1".
  FCurScript->Caption =
      !ACaption.isEmpty()
          ? ACaption
          : QStringLiteral("Script") + QString::number((FScriptDB ? FScriptDB->MaxScriptID() : 0) + 1);
  ScriptToEditor();
}

void TFrmDWSScript::ScriptToEditor()
{
  // A null record leaves the editor empty rather than showing the previous text.
  if (!FCurScript) {
    ResetScript();
    return;
  }
  // Clears the messages, so messages from another script never show next to this one.
  FMsgEdit->SetText(QString());
  FCaptionItem->SetText(FCurScript->Caption);
  FSynEditScript->setText(FCurScript->Script);
  // Loading is no edit: only the user's changes raise the close question.
  FSynEditScript->setModified(false);
  FAuthorItem->SetText(FCurScript->Author);
  FTypeItem->SetItemIndex(int(FCurScript->SType));
  FCommentItem->SetText(FCurScript->Comment);
}

void TFrmDWSScript::EditorToScript()
{
  if (!FCurScript)
    return;
  FCurScript->Caption = FCaptionItem->Text();
  FCurScript->Author = FAuthorItem->Text();
  FCurScript->Script = FSynEditScript->text();
  // A kind the list does not offer (ST_Unknown) shows no choice; it is kept, never turned into -1.
  if (FTypeItem->ItemIndex() >= 0)
    FCurScript->SType = TScriptType(FTypeItem->ItemIndex());
  FCurScript->Comment = FCommentItem->Text();
}

void TFrmDWSScript::ResetScript()
{
  // Clearing the text also clears the modified flag, so a reset editor never asks to save.
  FCurScript.reset();
  FMsgEdit->SetText(QString());
  FSynEditScript->clear();
  FSynEditScript->setModified(false);
}

void TFrmDWSScript::MarkModified()
{
  // QScintilla can only clear its modified state; an edit that is taken back at once sets it.
  const long end = FSynEditScript->length();
  // Grouping both edits into one undo action makes them a single undo step; the user never sees a
  // lone space.
  FSynEditScript->beginUndoAction();
  FSynEditScript->SendScintilla(QsciScintilla::SCI_APPENDTEXT, 1UL, " ");
  FSynEditScript->SendScintilla(QsciScintilla::SCI_DELETERANGE, static_cast<unsigned long>(end), 1L);
  FSynEditScript->endUndoAction();
}

void TFrmDWSScript::UpdateEditControls(QsciScintilla *AE)
{
  if (!AE) {
    FLIEdit->clear();
    return;
  }
  int line = 0, index = 0;
  AE->getCursorPosition(&line, &index); // index counts characters, not UTF-8 bytes
  FLIEdit->setText(QString::number(line + 1) + QStringLiteral(", ") + QString::number(index + 1));
}

void TFrmDWSScript::UpdateCaret()
{
  // Caret moves while the editor lacks focus leave the label as it is.
  if (FEditorFocused)
    UpdateEditControls(FSynEditScript);
}

bool TFrmDWSScript::Save()
{
  // With no record there is nothing to save. That counts as success, so reject can close.
  if (!FCurScript)
    return true;
  // The controls are copied into the record first, so the caption check below sees what the user
  // typed.
  EditorToScript();
  // Unsaved text stays modified (so closing still asks): the editor cannot be marked modified again.
  if (FScriptDB && FCurScript->ID == 0 && FCurScript->Caption.isEmpty()) {
    ShowErrorMsg(QStringLiteral("The script needs a caption to be stored."), QStringLiteral("Error"));
    return false;
  }
  // A new script is added on its first save; a refused add leaves ID 0 for the next try.
  if (FScriptDB && !ReportFailure([this] {
        if (FCurScript->ID != 0) {
          FScriptDB->UpdateSQLScriptById(*FCurScript);
          return;
        }
        // The add works on a copy, and the id it assigns is copied back only after AddSQLScript
        // returns. If the add throws, FCurScript keeps ID 0.
        TSQLScript added = *FCurScript;
        FScriptDB->AddSQLScript(added);
        FCurScript->ID = added.ID;
      }))
    return false;
  // Also reached without a store; the flag is then cleared although nothing was written anywhere.
  FSynEditScript->setModified(false);
  return true;
}

void TFrmDWSScript::Compile()
{
  // Compiles the editor's current text, not the record as last saved; does nothing without a
  // module.
  if (FCurDWS)
    FCurDWS->CompileScript(FSynEditScript->text());
}

void TFrmDWSScript::reject()
{
  // The question offers Cancel as well as Yes and No. Cancel keeps the window open, and so does
  // Yes when Save fails. No closes without saving.
  if (FSynEditScript->isModified()) {
    const int answer =
        AskQuestion(QStringLiteral("Script has been modified"), QStringLiteral("Script Editor"),
                    QStringLiteral("Do you want to save changes?"), true);
    if (answer == MR_Cancel || (answer == MR_Yes && !Save()))
      return;
  }
  QDialog::reject();
}

void TFrmDWSScript::showEvent(QShowEvent *AEvent)
{
  QDialog::showEvent(AEvent);
  // The module may have been set or removed while the window was hidden.
  FActCompile->setEnabled(FCurDWS != nullptr);
}

bool TFrmDWSScript::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  // Only focus changes of the source editor are handled. Every event is still passed on to
  // QDialog, so nothing is swallowed here.
  if (AWatched == FSynEditScript) {
    if (AEvent->type() == QEvent::FocusIn || AEvent->type() == QEvent::FocusOut) {
      FEditorFocused = AEvent->type() == QEvent::FocusIn;
      UpdateEditControls(FEditorFocused ? FSynEditScript : nullptr);
    }
  }
  return QDialog::eventFilter(AWatched, AEvent);
}
