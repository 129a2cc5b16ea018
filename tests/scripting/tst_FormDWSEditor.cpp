/*
 * Qt Test cases for the script editor window, run against a fresh SQLite script store in a test
 * home folder, with every question answered from a queue. The editor loads scripts by ID into the
 * source editor and property items, and saves them back. NewScript names unsaved scripts after the
 * largest stored ID, and Compile needs a script module attached. Closing or replacing a modified
 * script asks whether to save. A save the store refuses keeps the window open and the text
 * modified. Other tests check the caret label, indentation and tab handling while typing.
 */
#include "ScriptModule_support.h"
#include "common/CloseQuestion.h"
#include "common/TestHome.h"
#include "platform/PropertyInspector.h"
#include "platform/QueuedPrompts.h"
#include "platform/SqliteDb.h"
#include "scripting/FormDWSEditor.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QtTest>

#include <memory>

class TFormDWSEditorTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  std::unique_ptr<TScriptBase> FStore;
  // Every question is answered from here, so none can open a modal loop.
  std::unique_ptr<TQueuedPrompts> FPrompts;
  // While alive, it routes every question to FPrompts; cleanup destroys it before the queue it
  // refers to.
  std::unique_ptr<TPromptsOverride> FUsePrompts;

  // Adds a record with a fixed author and a two-line comment, and returns the new ID.
  std::int64_t Store(const QString &ACaption, const QString &AText, TScriptType AType = ST_LatticeDraw)
  {
    TSQLScript script;
    script.Caption = ACaption;
    script.Script = AText;
    script.SType = AType;
    script.Author = QStringLiteral("Ann");
    script.Comment = QStringLiteral("first line\nsecond line");
    return FStore->AddSQLScript(script);
  }

private slots:
  // Each test gets a new store; cleanup closes it and deletes the file, so IDs start from 1 again.
  void init()
  {
    FStore = std::make_unique<TScriptBase>(FHome.Path() + QStringLiteral("/Scripts.db3"));
    FPrompts = std::make_unique<TQueuedPrompts>();
    FUsePrompts = std::make_unique<TPromptsOverride>(*FPrompts);
  }
  void cleanup()
  {
    FUsePrompts.reset();
    FPrompts.reset();
    FStore.reset();
    QFile::remove(FHome.Path() + QStringLiteral("/Scripts.db3"));
  }

  // The editor holds its main-window area as an embedded child, not as a separate top-level
  // window.
  void editorPartsShowInsideTheWindow()
  {
    TFrmDWSScript editor(FStore.get());
    editor.show();
    auto *area = editor.findChild<QMainWindow *>();
    QVERIFY(area);
    QVERIFY(!area->isWindow());
    QVERIFY(area->isVisible());
    QVERIFY(editor.findChild<QsciScintilla *>(QStringLiteral("SynEditScript"))->isVisible());
  }

  // A new line keeps the indentation above; a keyword such as "do" on a finished line adds none.
  void typedLinesKeepTheIndentAbove()
  {
    TFrmDWSScript editor(FStore.get());
    QsciScintilla *text = editor.SynEditScript();
    QTest::keyClicks(text, QStringLiteral("  while True do x := 1;"));
    // Styles the whole text (0 to -1), so Return sees the line styled as it would be after a
    // paint.
    text->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1); // as painting would
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("end."));
    // The new line copies the two-space indent above and adds none for "do".
    QCOMPARE(text->text(1), QStringLiteral("  end."));
  }

  void titleAndScriptKinds()
  {
    TFrmDWSScript editor(FStore.get());
    QCOMPARE(editor.windowTitle(), QStringLiteral("Script editor"));
    // The choices follow the TScriptType order; later tests compare ItemIndex with an enum value
    // directly.
    QCOMPARE(editor.TypeItem()->Choices(),
             (QStringList{"Draw lattice", "Concept similarity", "Concept properties", "Snapshot generator",
                          "Lattice text properties"}));
  }

  void loadShowsTheScriptAndSaveWritesItBack()
  {
    const auto id = Store(QStringLiteral("Layers"), QStringLiteral("var i := 1;"), ST_ConceptsProp);
    TFrmDWSScript editor(FStore.get());
    editor.MsgEdit()->SetText(QStringLiteral("old messages"));
    // Loading fills the source text and the property items, clears the message memo and leaves the
    // text unmodified.
    editor.LoadScriptByID(int(id));
    QCOMPARE(editor.SynEditScript()->text(), QStringLiteral("var i := 1;"));
    QVERIFY(!editor.SynEditScript()->isModified());
    QCOMPARE(editor.CaptionItem()->Text(), QStringLiteral("Layers"));
    QCOMPARE(editor.AuthorItem()->Text(), QStringLiteral("Ann"));
    QCOMPARE(editor.CommentItem()->Text(), QStringLiteral("first line\nsecond line"));
    QCOMPARE(editor.TypeItem()->ItemIndex(), int(ST_ConceptsProp));
    QCOMPARE(editor.SynMemoMsg()->text(), QString());

    editor.SynEditScript()->setText(QStringLiteral("var j := 2;"));
    editor.CaptionItem()->SetText(QStringLiteral("Layers 2"));
    editor.AuthorItem()->SetText(QStringLiteral("Bob"));
    editor.CommentItem()->SetText(QStringLiteral("changed"));
    editor.TypeItem()->SetItemIndex(int(ST_LatticeTextPro));
    QVERIFY(editor.SynEditScript()->isModified());
    // Saving writes the text and every property back and clears the modified flag.
    editor.ActSave()->trigger();
    QVERIFY(!editor.SynEditScript()->isModified());
    const auto stored = FStore->SelectSQLScriptById(id);
    QCOMPARE(stored->Script, QStringLiteral("var j := 2;"));
    QCOMPARE(stored->Caption, QStringLiteral("Layers 2"));
    QCOMPARE(stored->Author, QStringLiteral("Bob"));
    QCOMPARE(stored->Comment, QStringLiteral("changed"));
    QCOMPARE(stored->SType, ST_LatticeTextPro);
    QCOMPARE(*editor.CurrentScript(), *stored);

    // After ResetScript there is no current script, and a save adds no record.
    editor.ResetScript();
    QVERIFY(!editor.CurrentScript());
    QCOMPARE(editor.SynEditScript()->text(), QString());
    editor.ActSave()->trigger(); // nothing to save
    QCOMPARE(FStore->ScriptsCount(), 1);
  }

  void aKindTheListDoesNotOfferSurvivesSaving()
  {
    const auto id = Store(QStringLiteral("Odd"), QStringLiteral("x"), ST_Unknown);
    TFrmDWSScript editor(FStore.get());
    editor.LoadScriptByID(int(id));
    // ST_Unknown has no entry, so no item is selected. Saving still keeps the stored kind.
    QCOMPARE(editor.TypeItem()->ItemIndex(), -1);
    editor.Save();
    QCOMPARE(FStore->SelectSQLScriptById(id)->SType, ST_Unknown);
  }

  // Rows give the caption passed in, how many scripts to store, whether to delete the largest ID,
  // and the expected caption. An empty caption yields "Script" plus the largest ID + 1: three
  // stored gives Script4, and Script3 once ID 3 is deleted.
  void newScript_data()
  {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("deleteLast");
    QTest::addColumn<QString>("expected");
    QTest::newRow("given caption") << "Mine" << 2 << 0 << "Mine";
    QTest::newRow("empty store") << "" << 0 << 0 << "Script1";
    QTest::newRow("numbered after the largest id") << "" << 3 << 0 << "Script4";
    QTest::newRow("largest id deleted") << "" << 3 << 1 << "Script3";
  }

  void newScript()
  {
    QFETCH(QString, caption);
    QFETCH(int, stored);
    QFETCH(int, deleteLast);
    QFETCH(QString, expected);
    for (int i = 0; i < stored; ++i)
      Store(QStringLiteral("s%1").arg(i), QStringLiteral("text"));
    if (deleteLast)
      FStore->DeleteSQLScriptById(FStore->MaxScriptID());
    TFrmDWSScript editor(FStore.get());
    // No answer is queued, so replacing this unmodified script must not ask a question.
    editor.LoadScriptByID(1);
    editor.NewScript(ST_SnapShotGen, caption);
    QVERIFY(editor.CurrentScript());
    // ID 0 marks a script the store does not hold yet.
    QCOMPARE(editor.CurrentScript()->ID, 0);
    QCOMPARE(editor.CurrentScript()->Caption, expected);
    QCOMPARE(editor.CaptionItem()->Text(), expected);
    QCOMPARE(editor.TypeItem()->ItemIndex(), int(ST_SnapShotGen));
    QCOMPARE(editor.SynEditScript()->text(), QString());
    QCOMPARE(editor.CommentItem()->Text(), QString());

    // The first save adds the new record; later ones write that row, adding none.
    for (const QString &text : {QStringLiteral("new text"), QStringLiteral("newer text")}) {
      editor.SynEditScript()->setText(text);
      QVERIFY(editor.Save());
      // The count shows one added row across both saves, and the current ID becomes the row's ID.
      QCOMPARE(FStore->ScriptsCount(), stored - deleteLast + 1);
      QCOMPARE(editor.CurrentScript()->ID, FStore->MaxScriptID());
      QCOMPARE(FStore->GetScriptById(editor.CurrentScript()->ID), text);
      QCOMPARE(FStore->GetScriptNameById(editor.CurrentScript()->ID), expected);
    }
  }

  void compileNeedsAModuleAndReportsIntoTheMemo()
  {
    TFrmDWSScript editor(FStore.get());
    TTestModule module;
    module.Init(editor.MsgEdit());
    editor.NewScript(ST_LatticeDraw, QStringLiteral("c"));
    editor.show();
    // Compile stays disabled until a module is attached.
    QVERIFY(!editor.ActCompile()->isEnabled());
    editor.SetCurrentDWS(&module);
    QVERIFY(editor.ActCompile()->isEnabled());

    editor.SynEditScript()->setText(QStringLiteral("var i : Integer;\ni := ;"));
    editor.ActCompile()->trigger();
    const QString errors = editor.SynMemoMsg()->text();
    QVERIFY2(errors.contains(QStringLiteral("Error")), qPrintable(errors));
    // The error text names the line, 2, where the assignment lacks a value.
    QVERIFY2(errors.contains(QStringLiteral("2")), qPrintable(errors));

    editor.SynEditScript()->setText(QStringLiteral("var i : Integer;\ni := 3;"));
    editor.ActCompile()->trigger();
    QCOMPARE(editor.SynMemoMsg()->text(), QStringLiteral("Successful compile"));
    QVERIFY(editor.SynMemoMsg()->isReadOnly());

    // A run writes into the memo as well, and loading another script empties it.
    module.ExecuteScript(QStringLiteral("PrintLn('out');"));
    QVERIFY(editor.SynMemoMsg()->text().contains(QStringLiteral("out\nElapsed Time: ")));
    // The compiled text counts as modified, so NewScript asks; No drops the changes.
    FPrompts->Push(TQueuedPrompts::Button(MR_No));
    editor.NewScript(ST_LatticeDraw, QStringLiteral("d"));
    QCOMPARE(editor.SynMemoMsg()->text(), QString());

    editor.SetCurrentDWS(nullptr);
    editor.hide();
    editor.show();
    QVERIFY(!editor.ActCompile()->isEnabled());
    // Without a module, Compile leaves the memo empty.
    editor.Compile(); // no module: nothing happens
    QCOMPARE(editor.SynMemoMsg()->text(), QString());
    editor.hide();
  }

  void closeQuestion_data()
  {
    // Shared close rows plus two extra columns. The text is changed only when the row says
    // modified, the caption only when inspectorOnly is set, and the window is closed by Escape
    // instead of the action when byEscape is set.
    AddCloseQuestionColumns();
    QTest::addColumn<bool>("inspectorOnly");
    QTest::addColumn<bool>("byEscape");
    AddCommonCloseRows([](QTestData &ARow, const TCloseCase &) { ARow << false << false; });
    AddCloseRow({"inspector changes ask nothing", false, MR_None, true, false}) << true << false;
    AddCloseRow({"escape asks as well", true, MR_Cancel, false, false}) << false << true;
    AddCloseRow({"escape and yes", true, MR_Yes, true, true}) << false << true;
  }

  void closeQuestion()
  {
    QFETCH(bool, modified);
    QFETCH(bool, inspectorOnly);
    QFETCH(int, answer);
    QFETCH(bool, byEscape);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    const auto id = Store(QStringLiteral("Keep"), QStringLiteral("old"));
    TQueuedPrompts &prompts = *FPrompts;
    QueueCloseAnswer(prompts, answer);

    TFrmDWSScript editor(FStore.get());
    editor.LoadScriptByID(int(id));
    editor.show();
    if (modified)
      editor.SynEditScript()->setText(QStringLiteral("new"));
    if (inspectorOnly)
      editor.CaptionItem()->SetText(QStringLiteral("Renamed"));
    if (byEscape)
      QTest::keyClick(&editor, Qt::Key_Escape);
    else
      editor.ActClose()->trigger();

    QCOMPARE(editor.isVisible(), !closes);
    // Only a changed source text asks. A caption changed in the inspector alone closes without a
    // question, and the check below shows the new caption is not saved.
    QCOMPARE(prompts.Asked().size(), size_t(modified ? 1 : 0));
    if (modified) {
      const auto &asked = prompts.Asked().front();
      QCOMPARE(asked.Instruction, QStringLiteral("Script has been modified"));
      QCOMPARE(asked.Title, QStringLiteral("Script Editor"));
      QCOMPARE(asked.Content, QStringLiteral("Do you want to save changes?"));
      // Closing offers Yes, No and Cancel.
      QCOMPARE(asked.Buttons, (std::vector<TModalResult>{MR_Yes, MR_No, MR_Cancel}));
    }
    QCOMPARE(FStore->GetScriptById(id), saved ? QStringLiteral("new") : QStringLiteral("old"));
    QCOMPARE(FStore->GetScriptNameById(id), QStringLiteral("Keep"));
    editor.hide();
  }

  // "new": a script typed into the editor that the store has never held.
  void aSaveTheStoreRefusesKeepsTheChanges_data()
  {
    QTest::addColumn<bool>("byClosing");
    QTest::addColumn<bool>("fresh");
    QTest::newRow("save") << false << false;
    QTest::newRow("close, yes") << true << false;
    QTest::newRow("new, save") << false << true;
    QTest::newRow("new, close, yes") << true << true;
  }

  void aSaveTheStoreRefusesKeepsTheChanges()
  {
    QFETCH(bool, byClosing);
    QFETCH(bool, fresh);
    const auto stored = Store(QStringLiteral("Keep"), QStringLiteral("old"));
    TFrmDWSScript editor(FStore.get());
    if (fresh)
      editor.NewScript(ST_LatticeDraw, QStringLiteral("Fresh"));
    else
      editor.LoadScriptByID(int(stored));
    editor.show();
    editor.SynEditScript()->setText(QStringLiteral("new"));
    {
      // Another program writes to the file: this one cannot.
      TSqliteDb other((FHome.Path() + QStringLiteral("/Scripts.db3")).toStdString(),
                      TSqliteDb::TOpenMode::ReadWrite);
      // BEGIN IMMEDIATE takes SQLite's write lock on the file, so the editor's save fails as
      // locked until the rollback.
      other.Exec("BEGIN IMMEDIATE");
      if (byClosing) {
        FPrompts->Push(TQueuedPrompts::Button(MR_Yes));
        editor.ActClose()->trigger();
      } else {
        editor.ActSave()->trigger();
      }
      other.Exec("ROLLBACK");
    }
    QCOMPARE(FStore->GetScriptById(stored), QStringLiteral("old"));
    // Even for a new script, the failed save adds no row.
    QCOMPARE(FStore->ScriptsCount(), 1);
    QVERIFY(editor.isVisible());
    QVERIFY(editor.SynEditScript()->isModified());
    // The error prompt is the last question asked; a close also asks the save question first.
    QVERIFY(!FPrompts->Asked().empty());
    const auto &error = FPrompts->Asked().back();
    QCOMPARE(error.Icon, TPromptIcon::Error);
    QVERIFY2(error.Instruction.contains(QStringLiteral("locked")), qPrintable(error.Instruction));

    // Once the store takes it, the same close saves and closes.
    FPrompts->Push(TQueuedPrompts::Button(MR_Yes));
    editor.ActClose()->trigger();
    QVERIFY(!editor.isVisible());
    // A new script that finally saves gets the next largest ID.
    const auto id = fresh ? FStore->MaxScriptID() : stored;
    QCOMPARE(FStore->ScriptsCount(), fresh ? 2 : 1);
    QCOMPARE(FStore->GetScriptById(id), QStringLiteral("new"));
    QCOMPARE(FStore->GetScriptNameById(id), fresh ? QStringLiteral("Fresh") : QStringLiteral("Keep"));
  }

  void replacingAModifiedScriptOffersToSaveIt_data()
  {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("byNew");
    QTest::addColumn<int>("answer");
    QTest::newRow("load, yes saves") << true << false << int(MR_Yes);
    QTest::newRow("load, no drops") << true << false << int(MR_No);
    QTest::newRow("new, yes saves") << true << true << int(MR_Yes);
    QTest::newRow("unmodified asks nothing") << false << false << int(MR_None);
  }

  void replacingAModifiedScriptOffersToSaveIt()
  {
    QFETCH(bool, modified);
    QFETCH(bool, byNew);
    QFETCH(int, answer);
    const auto first = Store(QStringLiteral("First"), QStringLiteral("old"));
    const auto second = Store(QStringLiteral("Second"), QStringLiteral("other"));
    TQueuedPrompts &prompts = *FPrompts;
    // An answer is queued only where a question is expected.
    if (answer != MR_None)
      prompts.Push(TQueuedPrompts::Button(TModalResult(answer)));
    TFrmDWSScript editor(FStore.get());
    editor.LoadScriptByID(int(first));
    if (modified)
      editor.SynEditScript()->setText(QStringLiteral("typed"));
    if (byNew)
      editor.NewScript(ST_LatticeDraw, QString());
    else
      editor.LoadScriptByID(int(second));

    QCOMPARE(prompts.Asked().size(), size_t(modified ? 1 : 0));
    if (modified)
      QCOMPARE(prompts.Asked().front().Buttons, (std::vector<TModalResult>{MR_Yes, MR_No}));
    QCOMPARE(FStore->GetScriptById(first),
             answer == MR_Yes ? QStringLiteral("typed") : QStringLiteral("old"));
    // Either way the replacing text is shown unmodified, and it is empty for a new script.
    QCOMPARE(editor.SynEditScript()->text(), byNew ? QString() : QStringLiteral("other"));
    QVERIFY(!editor.SynEditScript()->isModified());
  }

  void caretLabelFollowsTheSourceEditor()
  {
    TFrmDWSScript editor(FStore.get());
    editor.NewScript(ST_LatticeDraw, QStringLiteral("c"));
    QsciScintilla *source = editor.SynEditScript();
    source->setText(QStringLiteral("begin\n  äöü := 1;\nend"));
    source->setCursorPosition(1, 2);
    // The label shows "line, column" counted from 1, but only while the source editor has focus.
    QCOMPARE(editor.LIEdit()->text(), QString()); // not entered yet

    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(source, &in);
    QCOMPARE(editor.LIEdit()->text(), QStringLiteral("2, 3"));
    // Columns count characters, not bytes of the UTF-8 text.
    source->setCursorPosition(1, 5);
    QCOMPARE(editor.LIEdit()->text(), QStringLiteral("2, 6"));
    source->setCursorPosition(2, 0);
    QCOMPARE(editor.LIEdit()->text(), QStringLiteral("3, 1"));

    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(source, &out);
    QCOMPARE(editor.LIEdit()->text(), QString());
    source->setCursorPosition(0, 1);
    // After focus leaves, caret moves no longer update the label.
    QCOMPARE(editor.LIEdit()->text(), QString());
  }

  void typingKeepsIndentAndTurnsTabsIntoSpaces()
  {
    TFrmDWSScript editor(FStore.get());
    editor.NewScript(ST_LatticeDraw, QStringLiteral("c"));
    editor.show();
    QsciScintilla *source = editor.SynEditScript();
    source->setFocus();
    source->setText(QStringLiteral("  begin"));
    source->setCursorPosition(0, 7);
    QTest::keyClick(source, Qt::Key_Return);
    // The Tab press must insert spaces; the new line starts with the two spaces copied from "
    // begin".
    QTest::keyClick(source, Qt::Key_Tab);
    QTest::keyClicks(source, QStringLiteral("x"));
    QVERIFY2(!source->text().contains(u'\t'), qPrintable(source->text()));
    QVERIFY2(source->text().startsWith(QStringLiteral("  begin\n  ")), qPrintable(source->text()));
    QVERIFY(source->isModified());
    editor.hide();
  }
};

// Creates the application object and runs each private slot, with init and cleanup around every
// test. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TFormDWSEditorTest)
#include "tst_FormDWSEditor.moc"
