/*
 * Tests the search-and-replace service TDMSynSearch on a QScintilla editor and on a QPlainTextEdit
 * without any real dialog or message box. Each test queues dialog results in TQueuedDialogs and
 * button answers in TQueuedPrompts, and the override objects make the service's dialogs and
 * prompts take their answers from these queues. Afterwards the tests check the service's fields
 * (search text, regex flag, histories), the editor's caret, selection and text, and which prompts
 * were asked. init builds each queue before its override, and cleanup tears them down in reverse
 * order.
 */
#include "common/QueuedDialogs.h"
#include "platform/QueuedPrompts.h"
#include "scripting/KXSynEditSearchTools.h"
#include "scripting/dlgReplaceText.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

// The search service against a QScintilla editor and a plain text editor, with the dialogs and
// prompts answered by the test.
class TSynSearchTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<TQueuedPrompts> FPrompts;
  // FUsePrompts and FUseDialogs are built on references to the queues declared just before them,
  // so cleanup resets each override before its queue and neither ever points at a destroyed queue.
  std::unique_ptr<TPromptsOverride> FUsePrompts;
  std::unique_ptr<TQueuedDialogs> FDialogs;
  std::unique_ptr<TModalDialogsOverride> FUseDialogs;

  static QString Selected(QsciScintilla &AEditor) { return AEditor.selectedText(); }

  // Queues "OK" on the search dialog after AFill has set its fields.
  void AnswerDialog(std::function<void(TTextSearchDialog &)> AFill)
  {
    FDialogs->PushResult(QDialog::Accepted, [AFill](QDialog &ADialog) {
      // dynamic_cast to a reference throws std::bad_cast when the dialog shown is of another type,
      // so a test fails at once if the service opens the wrong dialog.
      auto &dialog = dynamic_cast<TTextSearchDialog &>(ADialog);
      AFill(dialog);
      dialog.accept(); // moves the texts to the top of their lists, as OK does
    });
  }

  // Counts only prompts whose instruction is exactly "Text not found"; error prompts such as the
  // regex message are left out, so a test can compare the number of not-found warnings on their
  // own.
  int Warnings() const
  {
    int n = 0;
    for (const auto &asked : FPrompts->Asked())
      n += asked.Instruction == QStringLiteral("Text not found") ? 1 : 0;
    return n;
  }

private slots:
  // QtTest runs init before every test function, so each test starts with empty queues and answers
  // left over by one test cannot reach the next.
  void init()
  {
    FPrompts = std::make_unique<TQueuedPrompts>();
    FUsePrompts = std::make_unique<TPromptsOverride>(*FPrompts);
    FDialogs = std::make_unique<TQueuedDialogs>();
    FUseDialogs = std::make_unique<TModalDialogsOverride>(*FDialogs);
  }
  void cleanup()
  {
    FUseDialogs.reset();
    FDialogs.reset();
    FUsePrompts.reset();
    FPrompts.reset();
  }

  // A new TDMSynSearch has no search text from a dialog: searching returns 0 matches and raises
  // the not-found warning exactly once.
  void findNextBeforeAnySearchSaysNotFound()
  {
    TDMSynSearch search;
    QPlainTextEdit editor(QStringLiteral("some text"));
    QCOMPARE(search.DoSearchReplaceText(&editor, false, false), 0);
    QCOMPARE(Warnings(), 1);
  }

  void firstSearchCoversTheWholeTextThenGoesOnFromTheCaret()
  {
    TDMSynSearch search;
    QsciScintilla editor;
    editor.setText(QStringLiteral("alpha beta\nalpha gamma ÄÖ alpha"));
    editor.setCursorPosition(1, 3); // past the first two matches
    // The search text is upper case while the matches are lower case, so the dialog's default
    // options must find them without regard to case.
    AnswerDialog([](TTextSearchDialog &d) { d.SetSearchText(QStringLiteral("ALPHA")); });
    search.ShowSearchReplaceDialog(&editor, false);
    QCOMPARE(FDialogs->Shown, QStringList{QStringLiteral("TextSearchDialog")});
    int line = 0, index = 0;
    editor.getCursorPosition(&line, &index);
    QCOMPARE(line, 0); // the whole text: the first match, not the one after the caret
    QCOMPARE(Selected(editor), QStringLiteral("alpha"));
    // An accepted dialog turns SearchFromCaret on, so later searches start from the caret and not
    // from the start of the text.
    QVERIFY(search.SearchFromCaret());
    QCOMPARE(search.DoSearchReplaceText(&editor, false, false), 1);
    editor.getCursorPosition(&line, &index);
    QCOMPARE(line, 1);
    QCOMPARE(index, 5);
    QCOMPARE(search.DoSearchReplaceText(&editor, false, false), 1); // past the non-ASCII letters
    QCOMPARE(Selected(editor), QStringLiteral("alpha"));
    editor.getCursorPosition(&line, &index);
    // The last "alpha" ends at character 20 of "alpha gamma ÄÖ alpha" (5 + 1 + 5 + 1 + 2 + 1 + 5),
    // which the test compares as a QString length.
    QCOMPARE(index, int(QStringLiteral("alpha gamma ÄÖ alpha").size()));
    QCOMPARE(search.DoSearchReplaceText(&editor, false, true), 1); // backward: not the same again
    editor.getCursorPosition(&line, &index);
    QCOMPARE(line, 1);
    QCOMPARE(index, 5);
    QCOMPARE(search.DoSearchReplaceText(&editor, false, false), 1);
    // Going forward again from the end of the last match finds nothing: the call returns 0 and
    // adds the single not-found warning counted next.
    QCOMPARE(search.DoSearchReplaceText(&editor, false, false), 0);
    QCOMPARE(Warnings(), 1);
    QVERIFY(!editor.hasSelectedText()); // collapsed at the end of the last match
  }

  // Eleven accepted dialogs push t0 to t10, and only the newest ten stay, newest first. Entering
  // "T5" then puts it on top and drops the older "t5", because duplicates are matched without
  // case.
  void historyKeepsTenMostRecentWithoutCaseDuplicates()
  {
    TDMSynSearch search;
    QPlainTextEdit editor(QStringLiteral("x"));
    for (int i = 0; i < 11; ++i) {
      AnswerDialog([i](TTextSearchDialog &d) { d.SetSearchText(QStringLiteral("t%1").arg(i)); });
      search.ShowSearchReplaceDialog(&editor, false);
    }
    // The history is one string with its entries joined by "\r\n".
    QStringList history = search.gsSearchTextHistory.split(QStringLiteral("\r\n"));
    QCOMPARE(history.size(), 10);
    QCOMPARE(history.first(), QStringLiteral("t10"));
    QVERIFY(!history.contains(QStringLiteral("t0")));
    AnswerDialog([](TTextSearchDialog &d) { d.SetSearchText(QStringLiteral("T5")); });
    search.ShowSearchReplaceDialog(&editor, false);
    history = search.gsSearchTextHistory.split(QStringLiteral("\r\n"));
    QCOMPARE(history.first(), QStringLiteral("T5"));
    QCOMPARE(history.count(QStringLiteral("t5")) + history.count(QStringLiteral("T5")), 1);
  }

  void cancelKeepsTheState()
  {
    TDMSynSearch search;
    search.gsSearchText = QStringLiteral("kept");
    search.gbSearchRegex = true;
    QPlainTextEdit editor(QStringLiteral("kept"));
    // The callback changes the fields but never accepts, and the queued result is Rejected, so
    // nothing from the dialog may reach the service.
    FDialogs->PushResult(QDialog::Rejected, [](QDialog &ADialog) {
      auto &d = dynamic_cast<TTextSearchDialog &>(ADialog);
      QVERIFY(d.SearchRegularExpression()); // opens with the last choices
      d.SetSearchText(QStringLiteral("other"));
      d.SetSearchRegularExpression(false);
    });
    search.ShowSearchReplaceDialog(&editor, false);
    QCOMPARE(search.gsSearchText, QStringLiteral("kept"));
    QVERIFY(search.gbSearchRegex);
    QVERIFY(!search.SearchFromCaret());
  }

  void badRegularExpressionIsReportedAndMovesNothing()
  {
    TDMSynSearch search;
    QPlainTextEdit editor(QStringLiteral("a(b"));
    search.gsSearchText = QStringLiteral("a(b");
    search.gbSearchRegex = true;
    // "a(b" has an unclosed group, so it cannot be compiled as a regular expression. The call
    // returns 0, and the only prompt is the error, with no not-found warning after it.
    QCOMPARE(search.DoSearchReplaceText(&editor, false, false), 0);
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked()[0].Icon, TPromptIcon::Error);
    QVERIFY(FPrompts->Asked()[0].Instruction.startsWith(QStringLiteral("Invalid regular expression")));
  }

  void replaceAsksForEachMatchUntilAll()
  {
    TDMSynSearch search;
    QPlainTextEdit editor(QStringLiteral("cat cat cat cat"));
    // Answers are used in order: No skips the first "cat", Yes replaces the second, and All
    // replaces the third and fourth without another question, giving "cat dog dog dog".
    FPrompts->Push(TQueuedPrompts::Button(MR_No));
    FPrompts->Push(TQueuedPrompts::Button(MR_Yes));
    FPrompts->Push(TQueuedPrompts::Button(MR_All));
    FDialogs->PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      auto &d = dynamic_cast<TTextReplaceDialog &>(ADialog);
      d.SetSearchText(QStringLiteral("cat"));
      d.SetReplaceText(QStringLiteral("dog"));
      d.accept();
    });
    search.ShowSearchReplaceDialog(&editor, true);
    QCOMPARE(FDialogs->Shown, QStringList{QStringLiteral("TextReplaceDialog")});
    QCOMPARE(editor.toPlainText(), QStringLiteral("cat dog dog dog"));
    QCOMPARE(search.gsReplaceTextHistory, QStringLiteral("dog"));
    QCOMPARE(FPrompts->Asked().at(0).Title, QStringLiteral("Replace text"));
    // Pending is 0, so all three queued answers were used.
    QCOMPARE(FPrompts->Pending(), size_t(0));
  }

  // Tab walks each dialog top to bottom: the replacement comes right after the search text.
  void tabFollowsTheDialogsLayout_data()
  {
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("order");
    const QStringList rest{"cbSearchCaseSensitive", "cbSearchWholeWords", "cbSearchFromCursor",
                           "cbSearchSelectedOnly", "cbRegularExpression"};
    QTest::newRow("search") << false << QStringList{"cbSearchText"} + rest;
    QTest::newRow("replace") << true << QStringList{"cbSearchText", "cbReplaceText"} + rest;
  }

  void tabFollowsTheDialogsLayout()
  {
    QFETCH(bool, replace);
    QFETCH(QStringList, order);
    // Both dialogs are held through a TTextSearchDialog pointer, which compiles only because
    // TTextReplaceDialog derives from it.
    std::unique_ptr<TTextSearchDialog> dialog =
        replace ? std::make_unique<TTextReplaceDialog>() : std::make_unique<TTextSearchDialog>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto *first = dialog->findChild<QWidget *>(order.first());
    first->setFocus();
    // The owner of the focus: an editable combo box gives it to its line edit.
    const auto focusedName = [&] {
      // Walks up from the focus widget to the first ancestor named in the order. If none is found,
      // the empty string makes the final comparison fail.
      for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && order.contains(w->objectName()))
          return w->objectName();
      return QString();
    };
    QStringList visited{focusedName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << focusedName();
    }
    QCOMPARE(visited, order);
  }

  // The regular expression "^" matches an empty string at the start of each line. The count of 2
  // and the resulting text show that each line start is replaced once and the search then ends,
  // instead of matching the same place again.
  void replaceWithAnEmptyMatchEnds()
  {
    TDMSynSearch search;
    QPlainTextEdit editor(QStringLiteral("ab\ncd"));
    search.gsSearchText = QStringLiteral("^");
    search.gsReplaceText = QStringLiteral("> ");
    search.gbSearchRegex = true;
    // One All, given at the first question, covers both lines.
    FPrompts->Push(TQueuedPrompts::Button(MR_All));
    QCOMPARE(search.DoSearchReplaceText(&editor, true, false), 2);
    QCOMPARE(editor.toPlainText(), QStringLiteral("> ab\n> cd"));
  }
};

QTEST_MAIN(TSynSearchTest)
#include "tst_KXSynEditSearchTools.moc"
