/*
 * Tests the script-selection dialog against a real SQLite script store in a per-test home folder.
 * Prompts, modal dialogs and file requests are replaced by queues, so each test pushes answers in
 * advance and then checks what was asked and what the store holds. The editor window reaches the
 * dialog through the overridden script services, and queued steps act on it while it is "modal".
 * init builds the store, the queues, their overrides and the editor in that order, and cleanup
 * removes them in reverse before deleting the database file.
 */
#include "common/FileSizeLimit.h"
#include "common/QueuedDialogs.h"
#include "scripting/ScriptServices.h"
#include "ScriptModule_support.h"
#include "common/TestHome.h"
#include "platform/PropertyInspector.h"
#include "platform/QueuedPrompts.h"
#include "platform/SqliteDb.h"
#include "scripting/FormDWSEditor.h"
#include "scripting/FormScriptSelect.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// The editor steps a test queues for the modal editor window.
int CloseUnsaved(QDialog &)
{
  // Returning Rejected without touching the editor leaves whatever the action put in the editor
  // unsaved.
  return QDialog::Rejected;
}

// Builds an editor step that replaces the source text and saves before the editor closes; the text
// is captured by value so the step can run after the caller returns.
TQueuedDialogs::TStep TypeAndSave(const QString &AText)
{
  return [AText](QDialog &) {
    ScriptServices().FrmDWSScript->SynEditScript()->setText(AText);
    ScriptServices().FrmDWSScript->Save();
    return int(QDialog::Rejected);
  };
}

} // namespace

// Registers the step type with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// editor steps as data columns.
Q_DECLARE_METATYPE(TQueuedDialogs::TStep)

class TFormScriptSelectTest : public QObject {
  Q_OBJECT

private:
  // Supplies the folder for the database and test files; Path joins names onto it.
  TTestHome FHome;
  std::unique_ptr<TScriptBase> FStore;
  // Answers prompts in queue order and records every prompt asked; FUsePrompts installs it for as
  // long as that pointer lives.
  std::unique_ptr<TQueuedPrompts> FPrompts;
  std::unique_ptr<TPromptsOverride> FUsePrompts;
  // Supplies editor steps and file-dialog answers in order and records shown dialog names and file
  // requests; FUseDialogs installs it.
  std::unique_ptr<TQueuedDialogs> FDialogs;
  std::unique_ptr<TModalDialogsOverride> FUseDialogs;
  std::unique_ptr<TFrmDWSScript> FEditor;
  TScriptServices FServices;
  // Members initialise in declaration order, so FServices must be declared above this override
  // that takes a reference to it.
  TScriptServicesOverride FServicesUse{FServices};

  // Adds one script with a fixed author and a comment of "about " plus the caption, returning the
  // new ID; listsTheScriptsOfOneKind reads that comment back in column 3.
  std::int64_t Store(const QString &ACaption, TScriptType AType,
                     const QString &AText = QStringLiteral("text"))
  {
    TSQLScript script;
    script.Caption = ACaption;
    script.SType = AType;
    script.Script = AText;
    script.Author = QStringLiteral("Ann");
    script.Comment = QStringLiteral("about ") + ACaption;
    return FStore->AddSQLScript(script);
  }

  QString Path(const QString &AName) const { return FHome.Path() + QStringLiteral("/") + AName; }

  // Reads the text of one grid column, top row first, for whole-list comparisons.
  static QStringList Column(const TFScriptSelect &ADialog, int AColumn)
  {
    QStringList cells;
    for (int r = 0; r < ADialog.NXGrid()->rowCount(); ++r)
      cells.append(ADialog.NXGrid()->item(r, AColumn)->text());
    return cells;
  }

  static void SelectRow(TFScriptSelect &ADialog, int ARow)
  {
    ADialog.NXGrid()->selectRow(ARow);
    // Refreshes the enabled state of the actions so that it matches the new selection before the
    // test checks it or triggers an action.
    ADialog.UpdateActions();
  }

  // Keeps only prompts shown with the error icon, in the order asked, so that confirmations and
  // name requests do not count as errors.
  QStringList ErrorsShown() const
  {
    QStringList errors;
    for (const auto &asked : FPrompts->Asked())
      if (asked.Icon == TPromptIcon::Error)
        errors.append(asked.Instruction);
    return errors;
  }

private slots:
  void init()
  {
    // A fresh database file for each test makes IDs start at 1, which tests such as newScript rely
    // on when they read ID 2 directly.
    FStore = std::make_unique<TScriptBase>(Path(QStringLiteral("Scripts.db3")));
    FPrompts = std::make_unique<TQueuedPrompts>();
    FUsePrompts = std::make_unique<TPromptsOverride>(*FPrompts);
    FDialogs = std::make_unique<TQueuedDialogs>();
    FUseDialogs = std::make_unique<TModalDialogsOverride>(*FDialogs);
    // The editor keeps a pointer to the store, so cleanup resets the editor before the store.
    FEditor = std::make_unique<TFrmDWSScript>(FStore.get());
    FServices.FrmDWSScript = FEditor.get();
  }

  void cleanup()
  {
    // Cleared first so that nothing reaches the editor through the services after it is destroyed.
    FServices.FrmDWSScript = nullptr;
    FEditor.reset();
    FUseDialogs.reset();
    FDialogs.reset();
    FUsePrompts.reset();
    FPrompts.reset();
    FStore.reset();
    // Deleting the file after the store is reset gives the next test an empty store.
    QFile::remove(Path(QStringLiteral("Scripts.db3")));
  }

  // Only scripts of the requested kind are listed. Column 0 holds the row number, not the ID: C
  // has ID 3 but shows "2".
  void listsTheScriptsOfOneKind()
  {
    const auto a = Store(QStringLiteral("A"), ST_LatticeDraw);
    Store(QStringLiteral("B"), ST_ConceptsProp);
    const auto c = Store(QStringLiteral("C"), ST_LatticeDraw);
    TFScriptSelect dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select script"));
    dialog.Init(FStore.get(), ST_LatticeDraw, nullptr);
    QCOMPARE(dialog.CurId(), -1);
    QCOMPARE(Column(dialog, 0), (QStringList{"1", "2"}));
    QCOMPARE(Column(dialog, 1), (QStringList{"Draw lattice", "Draw lattice"}));
    QCOMPARE(Column(dialog, 2), (QStringList{"A", "C"}));
    QCOMPARE(Column(dialog, 3), (QStringList{"about A", "about C"}));
    QCOMPARE(dialog.ScriptIdForRow(0), int(a));
    QCOMPARE(dialog.ScriptIdForRow(1), int(c));
    // A row past the end yields -1 rather than an ID.
    QCOMPARE(dialog.ScriptIdForRow(2), -1);

    // Edit and delete stay disabled until a row is selected.
    QCOMPARE(dialog.ScriptIdForSelectedRow(), -1);
    QVERIFY(!dialog.ActScriptDel()->isEnabled());
    QVERIFY(!dialog.ActScriptEdit()->isEnabled());
    SelectRow(dialog, 1);
    QCOMPARE(dialog.ScriptIdForSelectedRow(), int(c));
    QVERIFY(dialog.ActScriptDel()->isEnabled());
    QVERIFY(dialog.ActScriptEdit()->isEnabled());

    // Init can be called again on the same dialog to switch kinds; a kind with no scripts gives an
    // empty grid.
    dialog.Init(FStore.get(), ST_ConceptsProp, nullptr);
    QCOMPARE(Column(dialog, 1), (QStringList{"Concept properties"}));
    QCOMPARE(Column(dialog, 2), (QStringList{"B"}));
    dialog.Init(FStore.get(), ST_SnapShotGen, nullptr);
    QCOMPARE(dialog.NXGrid()->rowCount(), 0);
  }

  void newScript_data()
  {
    QTest::addColumn<TQueuedDialogs::TStep>("step");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("text");
    // Even closed unsaved, the new script is stored with an empty text; clearing the caption
    // before saving is the one row where nothing is added.
    QTest::newRow("closed without saving") << TQueuedDialogs::TStep(CloseUnsaved) << true << QString();
    QTest::newRow("typed and saved") << TypeAndSave(QStringLiteral("var i := 1;")) << true << "var i := 1;";
    QTest::newRow("caption cleared") << TQueuedDialogs::TStep([](QDialog &) {
      ScriptServices().FrmDWSScript->CaptionItem()->SetText(QString());
      ScriptServices().FrmDWSScript->Save();
      return int(QDialog::Rejected);
    }) << false << QString();
  }

  void newScript()
  {
    QFETCH(TQueuedDialogs::TStep, step);
    QFETCH(bool, added);
    QFETCH(QString, text);
    // A script of another kind makes the new script get ID 2, so its default caption is expected
    // to be "Script2".
    Store(QStringLiteral("Other kind"), ST_LatticeDraw);
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_ConceptsProp, nullptr);
    // The queued step runs when the action opens the editor modally.
    FDialogs->Steps.push_back(step);
    dialog.ActScriptAdd()->trigger();
    QCOMPARE(FDialogs->Shown, (QStringList{"FrmDWSScript"}));
    QVERIFY(!FEditor->CurrentScript()); // reset afterwards
    QCOMPARE(FStore->ScriptsCount(), added ? 2 : 1);
    // The grid lists only the ConceptsProp kind, so the pre-existing LatticeDraw script never
    // shows and the new one is the only possible row.
    QCOMPARE(dialog.NXGrid()->rowCount(), added ? 1 : 0);
    if (added) {
      const auto script = FStore->SelectSQLScriptById(2);
      QCOMPARE(script->Caption, QStringLiteral("Script2"));
      QCOMPARE(script->SType, ST_ConceptsProp);
      QCOMPARE(script->Script, text);
      QCOMPARE(Column(dialog, 2), (QStringList{"Script2"}));
    }
  }

  // Saving from the editor writes caption and text to the store, but the grid keeps its old text
  // until it is filled again.
  void editWritesBackWithoutRefilling()
  {
    Store(QStringLiteral("A"), ST_LatticeDraw);
    const auto b = Store(QStringLiteral("B"), ST_LatticeDraw, QStringLiteral("old"));
    TTestModule module;
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_LatticeDraw, &module);

    // With no row selected, Edit opens no editor.
    dialog.ActScriptEdit()->trigger(); // no row: nothing
    QVERIFY(FDialogs->Shown.isEmpty());

    SelectRow(dialog, 1);
    TDMDWSBase *compilerSeen = nullptr;
    QString captionSeen;
    bool shownBefore = true;
    FEditor->show(); // open on its own after a run: it must be shown anew to be modal
    // The step records what the editor held on entry: its visibility, the compiler module and the
    // loaded caption, then renames the script and changes its text.
    FDialogs->Steps.push_back([&](QDialog &ADialog) {
      shownBefore = ADialog.isVisible();
      compilerSeen = ScriptServices().FrmDWSScript->CurrentDWS();
      captionSeen = ScriptServices().FrmDWSScript->CaptionItem()->Text();
      ScriptServices().FrmDWSScript->CaptionItem()->SetText(QStringLiteral("B2"));
      ScriptServices().FrmDWSScript->SynEditScript()->setText(QStringLiteral("new"));
      ScriptServices().FrmDWSScript->Save();
      return int(QDialog::Rejected);
    });
    dialog.ActScriptEdit()->trigger();
    // The editor is expected to be hidden before it is opened modally, although it was shown
    // above.
    QVERIFY(!shownBefore);
    // The module passed to Init is expected to reach the editor as its compiler.
    QCOMPARE(compilerSeen, &module);
    QCOMPARE(captionSeen, QStringLiteral("B"));
    QCOMPARE(FStore->GetScriptById(b), QStringLiteral("new"));
    QCOMPARE(FStore->GetScriptNameById(b), QStringLiteral("B2"));
    // Still "B", not "B2": editing does not refill the list.
    QCOMPARE(Column(dialog, 2), (QStringList{"A", "B"}));
    // After the editor closes, both the script and the compiler are expected to be detached from
    // it.
    QVERIFY(!FEditor->CurrentScript());
    QVERIFY(!FEditor->CurrentDWS());
    QCOMPARE(FStore->ScriptsCount(), 2);
  }

  void copyAsNew_data()
  {
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // The copy is stored whenever a name is given. Its text comes from the selected row only when
    // the editor saves; an empty name gives "Script" plus the new ID, here 3.
    QTest::newRow("named and saved") << true << "Copy" << 0 << true << "Copy"
                                     << "source A";
    QTest::newRow("unnamed gets a number") << true << "" << 1 << true << "Script3"
                                           << "source B";
    QTest::newRow("not saved keeps no text") << true << "Copy" << 0 << false << "Copy"
                                             << "";
    QTest::newRow("no row copies nothing") << true << "Blank" << -1 << true << "Blank"
                                           << "";
    // Cancelling the name prompt adds no script and opens no editor.
    QTest::newRow("name cancelled") << false << "" << 0 << true << ""
                                    << "";
  }

  void copyAsNew()
  {
    QFETCH(bool, named);
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(bool, save);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    Store(QStringLiteral("A"), ST_ConceptsProp, QStringLiteral("source A"));
    Store(QStringLiteral("B"), ST_ConceptsProp, QStringLiteral("source B"));
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_ConceptsProp, nullptr);
    if (row >= 0)
      SelectRow(dialog, row);
    // One prompt answer is queued: the new name, or a cancel.
    FPrompts->Push(named ? TQueuedPrompts::Text(name) : TQueuedPrompts::Cancel());
    QString shownText;
    FDialogs->Steps.push_back([&](QDialog &) {
      shownText = ScriptServices().FrmDWSScript->SynEditScript()->text();
      if (save)
        ScriptServices().FrmDWSScript->Save();
      return int(QDialog::Rejected);
    });
    dialog.ActCopyAsNew()->trigger();

    QCOMPARE(FPrompts->Asked().front().Title, QStringLiteral("Copy script"));
    QCOMPARE(FPrompts->Asked().front().Instruction, QStringLiteral("New name:"));
    QCOMPARE(FDialogs->Shown.size(), named ? 1 : 0);
    QCOMPARE(FStore->ScriptsCount(), named ? 3 : 2);
    // The copy is a line-diagram script, so a list of another kind does not show it.
    QCOMPARE(dialog.NXGrid()->rowCount(), 2);
    if (named) {
      // Rows 0 and 1 hold IDs 1 and 2 in this fresh store, so row + 1 finds the source whose text
      // the editor should have shown.
      QCOMPARE(shownText, row >= 0 ? FStore->GetScriptById(row + 1) : QString());
      const auto copy = FStore->SelectSQLScriptById(3);
      QCOMPARE(copy->Caption, caption);
      QCOMPARE(copy->Script, text);
      QCOMPARE(copy->SType, ST_LatticeDraw);
    }
    QVERIFY(!FEditor->CurrentScript());
  }

  void deleteAsksFirst_data()
  {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    // Row 1 of A, B, C is B, so the confirmation must name "B"; answering Yes leaves A and C.
    QTest::newRow("yes deletes") << 1 << int(MR_Yes) << QStringList{"A", "C"};
    QTest::newRow("no keeps") << 1 << int(MR_No) << QStringList{"A", "B", "C"};
    // MR_None marks the case where no answer is queued and no prompt may be asked.
    QTest::newRow("no row asks nothing") << -1 << int(MR_None) << QStringList{"A", "B", "C"};
  }

  void deleteAsksFirst()
  {
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    for (const char *caption : {"A", "B", "C"})
      Store(QString::fromLatin1(caption), ST_LatticeDraw);
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_LatticeDraw, nullptr);
    if (row >= 0)
      SelectRow(dialog, row);
    // An answer is queued only when a prompt is expected, so an unexpected prompt finds an empty
    // queue.
    if (answer != MR_None)
      FPrompts->Push(TQueuedPrompts::Button(TModalResult(answer)));
    dialog.ActScriptDel()->trigger();
    // Exactly one Yes/No question is asked when a row is selected, and none otherwise.
    QCOMPARE(FPrompts->Asked().size(), size_t(answer != MR_None ? 1 : 0));
    if (answer != MR_None) {
      QCOMPARE(FPrompts->Asked().front().Buttons, (std::vector<TModalResult>{MR_Yes, MR_No}));
      QVERIFY(FPrompts->Asked().front().Instruction.contains(QStringLiteral("\"B\"")));
    }
    QCOMPARE(Column(dialog, 2), left);
    QCOMPARE(FStore->ScriptsCount(), left.size());
  }

  // "IMMEDIATE": another program is writing the file; "EXCLUSIVE": it cannot even be read.
  void aStoreThatFailsIsReportedAndChangesNothing_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("lock");
    // Actions that write take an IMMEDIATE lock; export and refill only read, so they need an
    // EXCLUSIVE lock to fail.
    QTest::newRow("new script") << "ActScriptAdd"
                                << "IMMEDIATE";
    QTest::newRow("copy as new") << "ActCopyAsNew"
                                 << "IMMEDIATE";
    QTest::newRow("edit and save") << "ActScriptEdit"
                                   << "IMMEDIATE";
    QTest::newRow("delete") << "ActScriptDel"
                            << "IMMEDIATE";
    QTest::newRow("import") << "ActImport"
                            << "IMMEDIATE";
    QTest::newRow("export") << "ActExport"
                            << "EXCLUSIVE";
    QTest::newRow("refill") << "ActFillList"
                            << "EXCLUSIVE";
  }

  void aStoreThatFailsIsReportedAndChangesNothing()
  {
    QFETCH(QString, action);
    QFETCH(QString, lock);
    Store(QStringLiteral("A"), ST_LatticeDraw, QStringLiteral("source A"));
    const QString in = Path(QStringLiteral("in.json"));
    const QString out = Path(QStringLiteral("out.json"));
    QFile json(in);
    QVERIFY(json.open(QIODevice::WriteOnly));
    // A small valid JSON script that only the import row reads.
    json.write(R"({"Script":"x","Caption":"J","SType":0})");
    json.close();
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_LatticeDraw, nullptr);
    SelectRow(dialog, 0);
    // Each row queues a prompt answer, an editor step and a file answer, so whichever of them the
    // action asks for is there; unused entries are ignored.
    FPrompts->Push(action == "ActCopyAsNew" ? TQueuedPrompts::Text(QStringLiteral("Copy"))
                                            : TQueuedPrompts::Button(MR_Yes));
    FDialogs->Steps.push_back(TypeAndSave(QStringLiteral("changed")));
    // Import reads the prepared file; the other actions that ask for a file get out.json, which
    // must never appear.
    FDialogs->Files.push_back({action == "ActImport" ? in : out, ScriptFilterJson});
    {
      // A second connection to the same database file holds the lock only while the action runs.
      // The ROLLBACK and the end of this scope release it before the checks.
      TSqliteDb other(Path(QStringLiteral("Scripts.db3")).toStdString(), TSqliteDb::TOpenMode::ReadWrite);
      other.Exec(("BEGIN " + lock).toStdString());
      dialog.findChild<QAction *>(action)->trigger();
      other.Exec("ROLLBACK");
    }
    const QStringList errors = ErrorsShown();
    // At least one error must be shown, and every error must mention the lock.
    QVERIFY(!errors.isEmpty());
    for (const QString &error : errors)
      QVERIFY2(error.contains(QStringLiteral("locked")), qPrintable(error));
    // The store keeps exactly its one original script with its original text, whatever the action.
    QCOMPARE(FStore->ScriptsCount(), 1);
    QCOMPARE(FStore->GetScriptById(1), QStringLiteral("source A"));
    QVERIFY(!QFile::exists(out));
    // A new script the store refused is kept in the editor, to be saved once the store is free.
    if (action == "ActScriptAdd" || action == "ActCopyAsNew") {
      QVERIFY(FEditor->CurrentScript());
      QCOMPARE(FEditor->SynEditScript()->text(), QStringLiteral("changed"));
      QVERIFY(FEditor->SynEditScript()->isModified());
    } else {
      // For actions other than new and copy, the editor is expected to hold no script afterwards.
      QVERIFY(!FEditor->CurrentScript());
    }
    // The dialog goes on working.
    dialog.ActFillList()->trigger();
    // Refilling after the lock is gone works and still lists only A.
    QCOMPARE(Column(dialog, 2), QStringList{QStringLiteral("A")});
  }

  void chooserReturnsTheSelection_data()
  {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("expected");
    // Among the ST_LatticeTextPro scripts A (ID 1) and C (ID 3), row 1 is C, so 3 is returned. No
    // selection or Cancel gives -1.
    QTest::newRow("selected row") << 1 << false << 3;
    QTest::newRow("no row") << -1 << false << -1;
    QTest::newRow("cancelled") << 1 << true << -1;
  }

  void chooserReturnsTheSelection()
  {
    QFETCH(int, row);
    QFETCH(bool, cancel);
    QFETCH(int, expected);
    Store(QStringLiteral("A"), ST_LatticeTextPro, QStringLiteral("text A"));
    Store(QStringLiteral("skip"), ST_LatticeDraw);
    Store(QStringLiteral("C"), ST_LatticeTextPro, QStringLiteral("text C"));
    TScriptChooser chooser;
    // Routes SelectFromDialog through this chooser; it is detached again at the end of the test.
    FStore->SetChooser(&chooser);
    // A script already in the editor shows whether a cancelled or empty choice leaves it
    // untouched.
    FEditor->NewScript(ST_LatticeDraw, QStringLiteral("before"));
    FDialogs->Steps.push_back([&](QDialog &ADialog) {
      // The queued dialog must be the selection dialog; a reference dynamic_cast throws
      // std::bad_cast otherwise.
      auto &dialog = dynamic_cast<TFScriptSelect &>(ADialog);
      if (row >= 0)
        SelectRow(dialog, row);
      (cancel ? dialog.ActCancel() : dialog.ActSelect())->trigger();
      // Returning the dialog's own result passes the Select or Cancel outcome back as the modal
      // result.
      return dialog.result();
    });
    TTestModule module;
    // Only the ST_LatticeTextPro scripts are listed, so the ST_LatticeDraw "skip" script cannot be
    // chosen.
    QCOMPARE(FStore->SelectFromDialog(ST_LatticeTextPro, &module), expected);
    QCOMPARE(FDialogs->Shown, (QStringList{"FScriptSelect"}));
    // The choice is loaded into the editor; no choice leaves the editor as it was.
    QCOMPARE(FEditor->CurrentScript()->Caption,
             expected > 0 ? QStringLiteral("C") : QStringLiteral("before"));
    QCOMPARE(FEditor->SynEditScript()->text(), expected > 0 ? QStringLiteral("text C") : QString());
    FStore->SetChooser(nullptr);
  }

  void doubleClickSelects()
  {
    const auto a = Store(QStringLiteral("A"), ST_LatticeDraw);
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_LatticeDraw, nullptr);
    dialog.show();
    // The dialog must be visible and exposed before synthetic mouse events reach the grid
    // viewport.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QTableWidget *grid = dialog.NXGrid();
    const QRect cell = grid->visualItemRect(grid->item(0, 2));
    // The first synthetic press only gives the grid the mouse; a real double click starts with a click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // A single click alone must not close the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The double click accepts the dialog and sets CurId to the ID of the clicked row.
    QCOMPARE(dialog.CurId(), int(a));
  }

  void jsonExportAndImportRoundTrip()
  {
    TSQLScript original;
    original.Caption = QStringLiteral("Quoted \"one\"");
    // Quotes, a backslash, a tab, CRLF and LF line ends, a non-ASCII author and a two-line comment
    // all have to survive the JSON round trip.
    original.Script = QStringLiteral("PrintLn('a\\b');\n\tx := \"y\";\r\nend.");
    original.SType = ST_ConceptsSim;
    original.Author = QStringLiteral("Zoë");
    original.Comment = QStringLiteral("two\nlines");
    const auto id = FStore->AddSQLScript(original);
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_ConceptsSim, nullptr);
    SelectRow(dialog, 0);
    const QString file = Path(QStringLiteral("one.json"));
    FDialogs->Files.push_back({file, ScriptFilterJson});
    dialog.ActExport()->trigger();
    QVERIFY(QFile::exists(file));
    FDialogs->Files.push_back({file, ScriptFilterJson});
    dialog.ActImport()->trigger();

    // Export asks with Save set and import without; both requests offer the text and JSON filters
    // with the JSON filter, index 2, preselected.
    QCOMPARE(FDialogs->Requests.size(), 2);
    for (const TFileRequest &request : FDialogs->Requests) {
      QCOMPARE(request.Filter, QStringLiteral("txt file (*.dws);;json file (*.json)"));
      QCOMPARE(request.DefaultSuffix, QStringLiteral("json"));
      QCOMPARE(request.FilterIndex, 2);
    }
    QCOMPARE(FDialogs->Requests[0].Save, true);
    QCOMPARE(FDialogs->Requests[1].Save, false);
    QCOMPARE(dialog.NXGrid()->rowCount(), 2);
    // The imported copy is the second row and gets a newer ID.
    auto copy = FStore->SelectSQLScriptById(dialog.ScriptIdForRow(1));
    QVERIFY(copy->ID > id);
    // Giving the copy the original's ID lets every other field be compared at once.
    copy->ID = id;
    QCOMPARE(*copy, *FStore->SelectSQLScriptById(id));
    QVERIFY(ErrorsShown().isEmpty());
  }

  void sourceTextExportAndImport()
  {
    const QString text = QStringLiteral("var s := 'ä€';\nPrintLn(s);\n");
    Store(QStringLiteral("Source"), ST_LatticeTextPro, text);
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_LatticeTextPro, nullptr);
    SelectRow(dialog, 0);
    // A name with two dots shows that import drops only the last suffix: "my.layers.dws" becomes
    // the caption "my.layers".
    const QString file = Path(QStringLiteral("my.layers.dws"));
    FDialogs->Files.push_back({file, ScriptFilterText});
    dialog.ActExport()->trigger();
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The text export writes the script as plain UTF-8 bytes, with no wrapping.
    QCOMPARE(written.readAll(), text.toUtf8());

    FDialogs->Files.push_back({file, ScriptFilterText});
    dialog.ActImport()->trigger();
    QCOMPARE(Column(dialog, 2), (QStringList{"Source", "my.layers"}));
    const auto imported = FStore->SelectSQLScriptById(dialog.ScriptIdForRow(1));
    QCOMPARE(imported->Script, text);
    // The imported script takes the dialog's kind.
    QCOMPARE(imported->SType, ST_LatticeTextPro);
    QVERIFY(ErrorsShown().isEmpty());
  }

  void fileProblemsAreReported_data()
  {
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("error");
    // An empty content column writes no file. The filter column is 2 for the JSON rows and 1 for
    // the .dws rows.
    QTest::newRow("import missing json")
        << false << "absent.json" << QByteArray() << 2 << "Cannot read the script file";
    QTest::newRow("import missing text")
        << false << "absent.dws" << QByteArray() << 1 << "Cannot read the script file";
    QTest::newRow("import malformed json")
        << false << "bad.json" << QByteArray("{\"Script\": \"x\", ") << 2 << "Cannot read the script file";
    // Bytes that are not valid UTF-8 make a .dws import fail instead of loading a damaged text.
    QTest::newRow("import text not utf-8")
        << false << "latin.dws" << QByteArray("caf\xe9 = \xe9") << 1 << "Cannot read the script file";
    QTest::newRow("export json into missing folder")
        << true << "missing/one.json" << QByteArray() << 2 << "Cannot write the script file";
    QTest::newRow("export text into missing folder")
        << true << "missing/one.dws" << QByteArray() << 1 << "Cannot write the script file";
  }

  void fileProblemsAreReported()
  {
    QFETCH(bool, exporting);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, filter);
    QFETCH(QString, error);
    Store(QStringLiteral("A"), ST_LatticeDraw);
    if (!content.isEmpty()) {
      QFile out(Path(file));
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(content);
    }
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_LatticeDraw, nullptr);
    SelectRow(dialog, 0);
    FDialogs->Files.push_back({Path(file), filter});
    (exporting ? dialog.ActExport() : dialog.ActImport())->trigger();
    QCOMPARE(ErrorsShown(), QStringList{error});
    // The error details name the file, compared by its last path part only.
    QVERIFY(FPrompts->Asked().front().Content.contains(file.section(u'/', -1)));
    QCOMPARE(FStore->ScriptsCount(), 1);
    // Failed exports must not create the missing folder.
    QVERIFY(!QFile::exists(Path(QStringLiteral("missing"))));
  }

  void exportOnAFullDiskKeepsTheOldFile_data()
  {
    QTest::addColumn<int>("filter");
    QTest::newRow("json") << ScriptFilterJson;
    QTest::newRow("text") << ScriptFilterText;
  }

  void exportOnAFullDiskKeepsTheOldFile()
  {
    QFETCH(int, filter);
    // A 5000-character script cannot fit under the 1000-byte limit set below.
    Store(QStringLiteral("A"), ST_LatticeDraw, QString(5000, u'x'));
    const QString file = Path(QStringLiteral("one.txt"));
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_LatticeDraw, nullptr);
    SelectRow(dialog, 0);
    FDialogs->Files.push_back({file, filter});
    {
      // The size limit applies only inside this scope, so the checks afterwards can read files
      // normally.
      TFileSizeLimit limit(1000);
      dialog.ActExport()->trigger();
    }
    QCOMPARE(ErrorsShown(), QStringList{"Cannot write the script file"});
    // The error keeps the underlying reason in its details.
    QVERIFY(FPrompts->Asked().front().Content.contains(QStringLiteral("File too large")));
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The existing file still holds "old", so a failed export leaves it untouched.
    QCOMPARE(old.readAll(), QByteArray("old"));
    // No file matching ".one.txt*", hidden or not, may be left beside the target after the
    // failure.
    QCOMPARE(QDir(Path(QString())).entryList({QStringLiteral(".one.txt*")}, QDir::Files | QDir::Hidden),
             QStringList());
  }

  void exportNeedsASelectedScript()
  {
    Store(QStringLiteral("A"), ST_LatticeDraw);
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_LatticeDraw, nullptr);
    // A file answer is queued so that any request would be answered; the checks show none is made.
    FDialogs->Files.push_back({Path(QStringLiteral("x.json")), ScriptFilterJson});
    dialog.ActExport()->trigger();
    QCOMPARE(ErrorsShown(), QStringList{QStringLiteral("Script not selected!")});
    QVERIFY(FDialogs->Requests.isEmpty());
    QVERIFY(!QFile::exists(Path(QStringLiteral("x.json"))));
  }

  void cancelledFileDialogsChangeNothing()
  {
    Store(QStringLiteral("A"), ST_LatticeDraw);
    TFScriptSelect dialog;
    dialog.Init(FStore.get(), ST_LatticeDraw, nullptr);
    SelectRow(dialog, 0);
    // Both file requests are answered with empty paths, so import and export each see a cancelled
    // file dialog.
    FDialogs->Files = {{QString(), 2}, {QString(), 2}};
    dialog.ActImport()->trigger();
    dialog.ActExport()->trigger();
    QCOMPARE(FDialogs->Requests.size(), 2);
    QCOMPARE(FStore->ScriptsCount(), 1);
    // Cancelling adds no script and shows no prompt, not even an error.
    QVERIFY(FPrompts->Asked().empty());
  }
};

QTEST_MAIN(TFormScriptSelectTest)
#include "tst_FormScriptSelect.moc"
