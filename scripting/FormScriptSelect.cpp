/*
 * Implements the script selection dialog and a small chooser on top of it. Init takes the store,
 * the one script type to list and the compiling module. FillList then fills a read-only grid with
 * the store's scripts of that type and keeps each script's id in the number cell. The actions add,
 * copy, edit, delete, import and export scripts. All but Select and Cancel run through
 * ReportFailure, so an exception from the store is shown and stops there. Editing hands the shared
 * editor window this dialog's store and runs it modally. Select records the selected id and
 * accepts, and TScriptChooser runs the dialog and returns that id.
 */
#include "scripting/FormScriptSelect.h"

#include "scripting/ScriptServices.h"
#include "services/AppServices.h"
#include "platform/Prompts.h"
#include "platform/SafeSave.h"
#include "scripting/FormDWSEditor.h"
#include "services/ModalDialogs.h"
#include "services/KXUtilsUI.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Grid column indexes; ColCount is the number of columns.
enum : int { ColNumber, ColType, ColCaption, ColComment, ColCount };

// Import and export share one filter list, with JSON preselected and json as the default suffix.
TFileRequest ScriptFileRequest(bool ASave)
{
  TFileRequest request;
  request.Save = ASave;
  request.Filter = QString::fromLatin1(ScriptFileFilter);
  request.DefaultSuffix = QStringLiteral("json");
  request.FilterIndex = ScriptFilterJson;
  return request;
}

QString FileProblem(const QString &AFileName, const QString &AReason)
{
  // Puts the file name, in the platform's separator style, on the first line and the reason on the
  // next.
  return QDir::toNativeSeparators(AFileName) + QStringLiteral("\n") + AReason;
}

} // namespace

TFScriptSelect::TFScriptSelect(QWidget *AParent) : QDialog(AParent)
{
  setObjectName(QStringLiteral("FScriptSelect"));
  setWindowTitle(QStringLiteral("Select script"));
  resize(560, 380);

  FActScriptAdd = NewAction(QStringLiteral("ActScriptAdd"), QStringLiteral("New script"),
                            QStringLiteral("Create new empty script"));
  FActScriptAdd->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  FActScriptDel = NewAction(QStringLiteral("ActScriptDel"), QStringLiteral("Delete script"),
                            QStringLiteral("Delete selected script"));
  FActScriptDel->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  FActScriptEdit = NewAction(QStringLiteral("ActScriptEdit"), QStringLiteral("Edit script"),
                             QStringLiteral("Edit selected script"));
  FActScriptEdit->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  FActImport = NewAction(QStringLiteral("ActImport"), QStringLiteral("Import..."));
  FActExport = NewAction(QStringLiteral("ActExport"), QStringLiteral("Export..."));
  FActFillList = NewAction(QStringLiteral("ActFillList"), QString());
  FActSelect =
      NewAction(QStringLiteral("ActSelect"), QStringLiteral("Select"), QStringLiteral("Select Script"));
  FActCopyAsNew = NewAction(QStringLiteral("ActCopyAsNew"), QStringLiteral("Copy As New"));
  FActCancel = NewAction(QStringLiteral("ActCancel"), QStringLiteral("Cancel"));
  // Every action may meet a store that cannot be read or written (locked, read-only).
  const auto bind = [this](QAction *AAction, void (TFScriptSelect::*AWork)()) {
    // The member function runs inside ReportFailure, so an exception from the store becomes an
    // error message instead of leaving the slot.
    connect(AAction, &QAction::triggered, this,
            [this, AWork] { ReportFailure([this, AWork] { (this->*AWork)(); }); });
  };
  bind(FActScriptAdd, &TFScriptSelect::ScriptAdd);
  bind(FActScriptDel, &TFScriptSelect::ScriptDel);
  bind(FActScriptEdit, &TFScriptSelect::ScriptEdit);
  bind(FActImport, &TFScriptSelect::Import);
  bind(FActExport, &TFScriptSelect::Export);
  bind(FActFillList, &TFScriptSelect::FillList);
  bind(FActCopyAsNew, &TFScriptSelect::CopyAsNew);
  // Select and Cancel are connected directly, outside ReportFailure.
  connect(FActSelect, &QAction::triggered, this, &TFScriptSelect::Select);
  connect(FActCancel, &QAction::triggered, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  FToolbar = new QToolBar(QStringLiteral("Scripts"), this);
  FToolbar->setObjectName(QStringLiteral("ToolbarScripts"));
  FToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FToolbar->addAction(FActScriptAdd);
  FToolbar->addAction(FActScriptDel);
  FToolbar->addAction(FActScriptEdit);
  FToolbar->addSeparator();
  FToolbar->addAction(FActImport);
  FToolbar->addAction(FActExport);
  layout->addWidget(FToolbar);

  FGrid = new QTableWidget(0, ColCount, this);
  FGrid->setObjectName(QStringLiteral("NXGrid"));
  FGrid->setHorizontalHeaderLabels(
      {QStringLiteral("#"), QStringLiteral("Type"), QStringLiteral("Caption"), QStringLiteral("Comment")});
  FGrid->verticalHeader()->hide();
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setShowGrid(true);
  FGrid->setColumnWidth(ColNumber, 40);
  FGrid->setColumnWidth(ColCaption, 160);
  FGrid->horizontalHeader()->setStretchLastSection(true);
  FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // Both selection changes and clicks refresh whether Delete and Edit are enabled.
  connect(FGrid, &QTableWidget::itemSelectionChanged, this, &TFScriptSelect::UpdateActions);
  connect(FGrid, &QTableWidget::cellClicked, this, &TFScriptSelect::UpdateActions);
  // A double click on a cell works like the Select button.
  connect(FGrid, &QTableWidget::cellDoubleClicked, this, &TFScriptSelect::Select);
  layout->addWidget(FGrid);

  FPopup = new QMenu(this);
  FPopup->addAction(FActScriptEdit);
  FPopup->addSeparator();
  FPopup->addAction(FActCopyAsNew);
  FPopup->addAction(QString());
  connect(FGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &APos) { FPopup->popup(FGrid->viewport()->mapToGlobal(APos)); });

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  // The buttons only trigger their actions, so each button and its action behave alike. Their
  // object names come from the captions, BtnSelect and BtnCancel, and Select is the default
  // button, so Enter selects.
  for (QAction *act : {FActSelect, FActCancel}) {
    auto *button = new QPushButton(act->text(), this);
    button->setObjectName(QStringLiteral("Btn") + act->text());
    button->setToolTip(act->toolTip());
    connect(button, &QPushButton::clicked, act, &QAction::trigger);
    buttons->addWidget(button);
    if (act == FActSelect)
      button->setDefault(true);
  }
  layout->addLayout(buttons);
  // The grid has no rows yet, so Delete and Edit start disabled.
  UpdateActions();
}

QAction *TFScriptSelect::NewAction(const QString &AName, const QString &ACaption, const QString &AHint)
{
  auto *act = new QAction(ACaption, this);
  act->setObjectName(AName);
  // Without a hint Qt would show the caption as tool tip.
  act->setToolTip(AHint.isEmpty() ? ACaption : AHint);
  return act;
}

void TFScriptSelect::Init(TScriptBase *ASDB, TScriptType ATSet, TDMDWSBase *ADMDWS)
{
  // -1 means nothing chosen until Select runs. The list is filled at once; a null ASDB gives an
  // empty grid.
  FCurId = -1;
  FDMDWS = ADMDWS;
  FScriptDB = ASDB;
  FTypesFilter = ATSet;
  FillList();
}

void TFScriptSelect::FillList()
{
  // Repaints are paused while the rows are rebuilt. The scope guard turns them back on at every
  // exit, including the early return without a store and an exception from SelectAllScripts.
  FGrid->setUpdatesEnabled(false);
  const auto resume = qScopeGuard([this] { FGrid->setUpdatesEnabled(true); });
  FGrid->clearContents();
  FGrid->setRowCount(0);
  if (!FScriptDB)
    return;
  for (const TSQLScript &script : FScriptDB->SelectAllScripts()) {
    // Only scripts whose type equals the filter exactly are listed.
    if (script.SType != FTypesFilter)
      continue;
    const int row = FGrid->rowCount();
    FGrid->insertRow(row);
    // The # column counts the listed rows from 1, while the store id travels in the item's
    // UserRole data: ids 4 and 9 show as 1 and 2.
    auto *number = new QTableWidgetItem(QString::number(row + 1));
    number->setData(Qt::UserRole, QVariant::fromValue(qint64(script.ID)));
    FGrid->setItem(row, ColNumber, number);
    FGrid->setItem(row, ColType,
                   new QTableWidgetItem(QString::fromUtf8(ScriptTypeCaptions[size_t(script.SType)])));
    FGrid->setItem(row, ColCaption, new QTableWidgetItem(script.Caption));
    FGrid->setItem(row, ColComment, new QTableWidgetItem(script.Comment));
  }
  UpdateActions();
}

int TFScriptSelect::ScriptIdForRow(int ARow) const
{
  const QTableWidgetItem *item = FGrid->item(ARow, ColNumber);
  // Returns -1 for a row without a number item, the same value that means no selection.
  return item ? int(item->data(Qt::UserRole).toLongLong()) : -1;
}

int TFScriptSelect::ScriptIdForSelectedRow() const
{
  const QModelIndexList rows = FGrid->selectionModel()->selectedRows();
  // The grid allows one selected row at most; the first entry is used.
  return rows.isEmpty() ? -1 : ScriptIdForRow(rows.first().row());
}

void TFScriptSelect::UpdateActions()
{
  const bool selected = ScriptIdForSelectedRow() >= 0;
  FActScriptDel->setEnabled(selected);
  FActScriptEdit->setEnabled(selected);
}

void TFScriptSelect::UseStoreInEditor()
{
  // The shared editor saves into this dialog's store; without a store it keeps the one it had.
  if (FScriptDB)
    ScriptServices().FrmDWSScript->SetScriptDB(FScriptDB);
}

// The editor may be open on its own after a run; a dialog shown again from there would not be modal.
static void ExecEditor(TFrmDWSScript &AEditor)
{
  // Hiding first lets the modal exec show the window again as a modal one.
  if (AEditor.isVisible())
    AEditor.hide();
  ModalDialogs().Exec(AEditor);
}

// Runs the editor after ScriptAdd or CopyAsNew has put a new record into it. Afterwards a
// captioned record still at ID 0, which the user did not save in the editor, is added to the store
// and the list is refilled. If anything here throws, finished stays false and the guard marks the
// text modified instead of dropping it. On a normal return, or with no record, the editor is
// reset.
void TFScriptSelect::EditAndAddNew()
{
  TFrmDWSScript *editor = ScriptServices().FrmDWSScript;
  bool finished = false;
  // A script the store refuses stays in the editor, marked modified, so the text is not lost.
  const auto reset = qScopeGuard([editor, &finished] {
    if (finished || !editor->CurrentScript())
      editor->ResetScript();
    else
      editor->MarkModified();
  });
  ExecEditor(*editor);
  const TSQLScript *edited = editor->CurrentScript();
  if (edited && !edited->Caption.isEmpty() && FScriptDB) {
    // A script saved in the editor is in the store already.
    if (edited->ID == 0) {
      // Adds a copy to the store; the editor's record keeps ID 0 and is reset by the guard anyway.
      TSQLScript script = *edited;
      FScriptDB->AddSQLScript(script);
    }
    FillList();
  }
  finished = true;
}

void TFScriptSelect::ScriptAdd()
{
  // Without the shared editor the action does nothing.
  if (!ScriptServices().FrmDWSScript)
    return;
  UseStoreInEditor();
  ScriptServices().FrmDWSScript->NewScript(FTypesFilter, QString());
  EditAndAddNew();
}

void TFScriptSelect::CopyAsNew()
{
  if (!ScriptServices().FrmDWSScript)
    return;
  QString name;
  // Cancelling the name prompt stops before the editor is touched. An empty name becomes a
  // numbered caption in NewScript.
  if (!Prompts().InputText(QStringLiteral("Copy script"), QStringLiteral("New name:"), QString(), name))
    return;
  // The selection is read after the prompt; with no selection the copy starts with empty text.
  const int id = ScriptIdForSelectedRow();
  UseStoreInEditor();
  ScriptServices().FrmDWSScript->NewScript(ST_LatticeDraw, name);
  // Only the editor gets the text: the copy holds it once the user saves there.
  ScriptServices().FrmDWSScript->SynEditScript()->setText(id >= 0 && FScriptDB ? FScriptDB->GetScriptById(id)
                                                                         : QString());
  EditAndAddNew();
}

void TFScriptSelect::ScriptEdit()
{
  // Does nothing without a selection or an editor. The editor gets this dialog's module, so
  // Compile is available there.
  const int id = ScriptIdForSelectedRow();
  TFrmDWSScript *editor = ScriptServices().FrmDWSScript;
  if (id < 0 || !editor)
    return;
  UseStoreInEditor();
  editor->SetCurrentDWS(FDMDWS);
  editor->LoadScriptByID(id);
  // The guard resets the editor and removes the module when this function returns or throws, so
  // the shared editor keeps neither the record nor the module.
  const auto reset = qScopeGuard([editor] {
    editor->ResetScript();
    editor->SetCurrentDWS(nullptr);
  });
  ExecEditor(*editor);
  // After the editor closes, the record it still holds is written back by id, with the values from
  // its last EditorToScript.
  if (editor->CurrentScript() && FScriptDB)
    FScriptDB->UpdateSQLScriptById(*editor->CurrentScript());
}

void TFScriptSelect::ScriptDel()
{
  const int id = ScriptIdForSelectedRow();
  if (id >= 0 && FScriptDB &&
      AskQuestion(QStringLiteral("Delete script \"%1\"?").arg(FScriptDB->GetScriptNameById(id))) == MR_Yes)
    FScriptDB->DeleteSQLScriptById(id);
  FillList();
}

void TFScriptSelect::Import()
{
  TFileRequest request = ScriptFileRequest(false);
  // Without a store the file dialog is not shown at all.
  if (!FScriptDB || !ModalDialogs().ChooseFileName(request))
    return;
  QFile file(request.FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowErrorMsg(QStringLiteral("Cannot read the script file"), {},
                 FileProblem(request.FileName, file.errorString()));
    return;
  }
  // The filter the user picked, not the file's suffix, decides the format. The store parses JSON
  // itself; text becomes the source of a new script.
  if (request.FilterIndex == ScriptFilterJson) {
    try {
      FScriptDB->NewScriptFromStream(file);
    } catch (const EScriptStoreError &e) {
      ShowErrorMsg(QStringLiteral("Cannot read the script file"), {},
                   FileProblem(request.FileName, QString::fromUtf8(e.what())));
    }
  } else if (request.FilterIndex == ScriptFilterText) {
    // Stateless: a sequence cut off at the end is an error too, not kept for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    TSQLScript script;
    script.Script = utf8(file.readAll());
    // A read error or an invalid UTF-8 sequence adds nothing. The read error's own message takes
    // precedence over the encoding message.
    if (utf8.hasError() || file.error() != QFileDevice::NoError) {
      ShowErrorMsg(QStringLiteral("Cannot read the script file"), {},
                   FileProblem(request.FileName, file.error() != QFileDevice::NoError
                                                     ? file.errorString()
                                                     : QStringLiteral("The file is not UTF-8 text.")));
    } else {
      // The caption is the file name without its last suffix ("my.test.txt" gives "my.test"), and
      // the type is the one this dialog lists.
      script.Caption = QFileInfo(request.FileName).completeBaseName();
      script.SType = FTypesFilter;
      FScriptDB->AddSQLScript(script);
    }
  }
  FillList();
  UpdateActions();
}

void TFScriptSelect::Export()
{
  const int id = ScriptIdForSelectedRow();
  // Export needs a selected row; the error is shown before any file dialog opens.
  if (id < 0 || !FScriptDB) {
    ShowErrorMsg(QStringLiteral("Script not selected!"));
    return;
  }
  TFileRequest request = ScriptFileRequest(true);
  if (!ModalDialogs().ChooseFileName(request))
    return;
  // Any filter other than JSON or text writes nothing.
  if (request.FilterIndex != ScriptFilterJson && request.FilterIndex != ScriptFilterText)
    return;
  QByteArray data;
  try {
    // For JSON the store writes into an in-memory buffer; for text the data is the script source
    // encoded as UTF-8.
    if (request.FilterIndex == ScriptFilterJson) {
      QBuffer buffer(&data);
      buffer.open(QIODevice::WriteOnly);
      FScriptDB->SaveScriptToStream(buffer, id);
    } else {
      data = FScriptDB->GetScriptById(id).toUtf8();
    }
  } catch (const EScriptStoreError &e) {
    ShowErrorMsg(QStringLiteral("Cannot write the script file"), {},
                 FileProblem(request.FileName, QString::fromUtf8(e.what())));
    return;
  }
  // A failed write leaves any earlier file as it was.
  const QString error = SaveFileAtomically(request.FileName, data);
  if (!error.isEmpty())
    ShowErrorMsg(QStringLiteral("Cannot write the script file"), {}, error);
}

void TFScriptSelect::Select()
{
  // FCurId is -1 when no row is selected; the dialog still accepts.
  FCurId = ScriptIdForSelectedRow();
  accept();
}

std::optional<int> TScriptChooser::Choose(TScriptBase &AStore, TScriptType AType, TDMDWSBase *ADMDWS)
{
  TFScriptSelect dialog;
  dialog.Init(&AStore, AType, ADMDWS);
  // A cancelled dialog gives nullopt. An accepted one gives the recorded id, which is -1 when
  // Select ran with no row selected.
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return std::nullopt;
  return dialog.CurId();
}

void TScriptChooser::LoadIntoEditor(int AId)
{
  // A negative id, such as the -1 of an empty choice, and a missing editor are both ignored.
  if (ScriptServices().FrmDWSScript && AId >= 0)
    ScriptServices().FrmDWSScript->LoadScriptByID(AId);
}
