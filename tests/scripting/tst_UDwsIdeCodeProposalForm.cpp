/*
 * Tests TDwsIdeCodeProposalForm, the pop-up list of code suggestions, together with the helpers
 * MatchesPrefix and InsertAtCaret. In the key tests the pop-up opens over a real, active
 * QScintilla editor and every key goes to the editor, not to the pop-up. The tests then check that
 * focus stayed in the editor, which entries remain, the caption with the typed filter, whether the
 * pop-up closed and what text reached the editor. A choice arrives through the SelectItem signal,
 * which the test connects to InsertAtCaret. Further tests cover choosing by double click,
 * placement below or above the caret, and reopening while the pop-up is shown.
 */
#include "common/TestHome.h"
#include "scripting/ide/UDwsIdeCodeProposalForm.h"

#include <Qsci/qsciscintilla.h>

#include <QListWidget>
#include <QScreen>
#include <QtTest>

namespace {

// In code-proposal mode the first field picks a category label shown before a tab; the rows expect
// 8 to give Procedure, 7 Function, 16 Variable and 99 Unknown. The second field is the name a
// choice inserts, and the third is the text listed.
const TDwsIdeSuggestions Suggestions = {
    {8, QStringLiteral("WriteLn"), QStringLiteral("procedure WriteLn(s: String)")},
    {7, QStringLiteral("write"), QStringLiteral("function write: Integer")},
    {16, QStringLiteral("Width"), QStringLiteral("Width: Integer")},
    {16, QStringLiteral("X1"), QStringLiteral("X1: Float")},
    {99, QStringLiteral("Odd"), QStringLiteral("Odd")},
};

// The texts of the list's rows from top to bottom, as the pop-up shows them after filtering.
QStringList Entries(const QListWidget &AList)
{
  QStringList entries;
  for (int i = 0; i < AList.count(); ++i)
    entries << AList.item(i)->text();
  return entries;
}

const QMap<QString, Qt::Key> NamedKeys = {{"Backspace", Qt::Key_Backspace},
                                          {"Left", Qt::Key_Left},
                                          {"Right", Qt::Key_Right},
                                          {"Escape", Qt::Key_Escape},
                                          {"Space", Qt::Key_Space},
                                          {"Tab", Qt::Key_Tab},
                                          {"Return", Qt::Key_Return},
                                          {"Enter", Qt::Key_Enter},
                                          {"Down", Qt::Key_Down},
                                          {"End", Qt::Key_End},
                                          {"Up", Qt::Key_Up},
                                          {"Shift", Qt::Key_Shift},
                                          {"F5", Qt::Key_F5},
                                          {"Period", Qt::Key_Period}};

// A key by name, or a single letter or digit ("w" is the W key, as typed without Shift).
void Press(QWidget *ATarget, const QString &AName)
{
  // Names found in NamedKeys are sent as their keys; anything else uses only its first character.
  if (NamedKeys.contains(AName)) {
    QTest::keyClick(ATarget, NamedKeys[AName]);
    return;
  }
  const QChar c = AName.at(0);
  // Qt::Key values for A to Z and 0 to 9 equal the upper-case character codes, so upper-casing
  // gives the key. With no modifier the typed text is lower case, hence lines such as "  wr" in
  // the rows.
  QTest::keyClick(ATarget, static_cast<Qt::Key>(c.toUpper().unicode()), Qt::NoModifier);
}

// An editor in a shown, active window with the caret on line 2 after two blanks.
struct TEditorWindow {
  TEditorWindow()
  {
    // The middle line holds two blanks and the caret goes after them, which is why every expected
    // editor line in the rows starts with two blanks.
    Editor.setText(QStringLiteral("begin\n  \nend."));
    Editor.resize(400, 300);
    Editor.show();
    Editor.activateWindow();
    Editor.setFocus();
    Editor.setCursorPosition(1, 2);
  }
  QsciScintilla Editor;
};

} // namespace

class TDwsIdeCodeProposalFormTest : public QObject {
  Q_OBJECT

private slots:
  // Per the rows, only ASCII letters are compared without case: "é" and "É" differ, and a code
  // shorter than the prefix never matches.
  void matchesPrefixIgnoresAsciiCaseOnly_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("matches");
    QTest::newRow("empty prefix") << "Abc"
                                  << "" << true;
    QTest::newRow("same case") << "WriteLn"
                               << "Wr" << true;
    QTest::newRow("other case") << "write"
                                << "WR" << true;
    QTest::newRow("digits") << "X1"
                            << "x1" << true;
    QTest::newRow("whole code") << "Odd"
                                << "ODD" << true;
    QTest::newRow("code shorter than prefix") << "Od"
                                              << "ODD" << false;
    QTest::newRow("different letter") << "Width"
                                      << "WR" << false;
    QTest::newRow("letters beyond a to z keep their case")
        << QString::fromUtf8("\u00e9t\u00e9") << QString::fromUtf8("\u00c9") << false;
  }

  void matchesPrefixIgnoresAsciiCaseOnly()
  {
    QFETCH(QString, code);
    QFETCH(QString, prefix);
    QFETCH(bool, matches);
    QCOMPARE(MatchesPrefix(code, prefix), matches);
  }

  // Keys typed into the editor while the pop-up is open: the text always reaches the editor
  // and the list follows the word left of the caret.
  void keysDriveThePopup_data()
  {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typedBefore");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("editorLine");

    const QStringList all{"procedure WriteLn(s: String)", "function write: Integer", "Width: Integer",
                          "X1: Float", "Odd"};
    const QStringList w{"procedure WriteLn(s: String)", "function write: Integer", "Width: Integer"};
    // The mode is stored in an int column and cast back to TCodeSuggestionMode in the test.
    const int ac = int(csAutoComplete);
    QTest::newRow("opened: every entry, plain caption")
        << ac << "" << QStringList{} << true << "Code Proposal" << all << "  ";
    QTest::newRow("W and r are typed and keep both, case ignored")
        << ac << "" << QStringList{"w", "r"} << true << "Code Proposal \"wr\""
        << QStringList{"procedure WriteLn(s: String)", "function write: Integer"} << "  wr";
    QTest::newRow("digits are typed and filter too")
        << ac << "" << QStringList{"x", "1"} << true << "Code Proposal \"x1\"" << QStringList{"X1: Float"}
        << "  x1";
    QTest::newRow("nothing matches: typed, closed")
        << ac << "" << QStringList{"q"} << false << "Code Proposal \"q\"" << QStringList{} << "  q";
    QTest::newRow("Backspace takes the last character")
        << ac << "" << QStringList{"w", "r", "Backspace"} << true << "Code Proposal \"w\"" << w << "  w";
    // Backspace with nothing typed removes one of the two blanks, which lies before the word's
    // start, so the pop-up closes with its full list.
    QTest::newRow("Backspace before the word's start closes")
        << ac << "" << QStringList{"Backspace"} << false << "Code Proposal" << all << " ";
    // Left puts the caret between "w" and "i", so the filter becomes "w" while the editor keeps
    // "wi".
    QTest::newRow("Left: the filter is the word left of the caret")
        << ac << "" << QStringList{"w", "i", "Left"} << true << "Code Proposal \"w\"" << w << "  wi";
    QTest::newRow("Shift alone changes nothing")
        << ac << "" << QStringList{"Shift", "o"} << true << "Code Proposal \"o\"" << QStringList{"Odd"} << "  o";
    QTest::newRow("code proposal shows the category")
        << int(csCodeProposal) << "" << QStringList{"w", "i"} << true << "Code Proposal \"wi\""
        << QStringList{"Variable\tWidth: Integer"} << "  wi";
    QTest::newRow("unknown category") << int(csCodeProposal) << "" << QStringList{"o"} << true
                                      << "Code Proposal \"o\"" << QStringList{"Unknown\tOdd"} << "  o";
    QTest::newRow("Escape closes and types nothing")
        << ac << "" << QStringList{"w", "Escape"} << false << "Code Proposal \"w\"" << w << "  w";
    QTest::newRow("Space closes and is typed")
        << ac << "" << QStringList{"Space"} << false << "Code Proposal" << all << "   ";
    QTest::newRow("a full stop closes and is typed")
        << ac << "" << QStringList{"x", "Period"} << false << "Code Proposal \"x\""
        << QStringList{"X1: Float"} << "  x.";
    QTest::newRow("Right closes") << ac << "" << QStringList{"Right"} << false << "Code Proposal" << all << "  ";
    QTest::newRow("a function key closes")
        << ac << "" << QStringList{"F5"} << false << "Code Proposal" << all << "  ";
    // The typed "wi" is gone and the chosen name stands in its place.
    QTest::newRow("Enter puts the name in place of the typed word")
        << ac << "" << QStringList{"w", "i", "Return"} << false << "Code Proposal \"wi\""
        << QStringList{"Width: Integer"} << "  Width";
    // The first entry starts selected and Down moves to the second, so "write" replaces "w".
    QTest::newRow("the chosen row is the selected one")
        << int(csCodeProposal) << "" << QStringList{"w", "Down", "Enter"} << false << "Code Proposal \"w\""
        << QStringList{"Procedure\tprocedure WriteLn(s: String)", "Function\tfunction write: Integer",
                       "Variable\tWidth: Integer"}
        << "  write";
    QTest::newRow("End moves to the last entry")
        << ac << "" << QStringList{"End", "Return"} << false << "Code Proposal" << all << "  Odd";
    // "q" matches nothing and closes the pop-up, so Return goes to the editor and breaks the line.
    QTest::newRow("Enter once closed is typed")
        << ac << "" << QStringList{"q", "Return"} << false << "Code Proposal \"q\"" << QStringList{}
        << "  q\n";
    QTest::newRow("opened after a half-typed word: it is the filter")
        << ac << "Wi" << QStringList{} << true << "Code Proposal \"Wi\"" << QStringList{"Width: Integer"}
        << "  Wi";
    // The half-typed "wR" plus "i" form the filter "wRi", matched without case against two
    // entries. Return picks the first, which replaces all three letters.
    QTest::newRow("the chosen name replaces the half-typed word")
        << ac << "wR" << QStringList{"i", "Return"} << false << "Code Proposal \"wRi\""
        << QStringList{"procedure WriteLn(s: String)", "function write: Integer"} << "  WriteLn";
  }

  void keysDriveThePopup()
  {
    QFETCH(int, mode);
    QFETCH(QString, typedBefore);
    QFETCH(QStringList, keys);
    QFETCH(bool, visible);
    QFETCH(QString, caption);
    QFETCH(QStringList, entries);
    QFETCH(QString, editorLine);

    TEditorWindow window;
    QVERIFY(QTest::qWaitForWindowActive(&window.Editor));
    // Text typed before opening is the word left of the caret, which the pop-up takes as its first
    // filter.
    InsertAtCaret(window.Editor, typedBefore);
    TDwsIdeCodeProposalForm form;
    // The form only signals the choice; inserting it is up to the receiver, here InsertAtCaret on
    // the editor.
    connect(&form, &TDwsIdeCodeProposalForm::SelectItem, &form,
            [&](const QString &AText) { InsertAtCaret(window.Editor, AText); });
    form.OpenAtCaret(window.Editor, static_cast<TCodeSuggestionMode>(mode), Suggestions);
    QVERIFY(form.isVisible());
    // Opening the pop-up must leave keyboard focus in the editor, as the keys below are sent
    // there.
    QCOMPARE(QApplication::focusWidget(), &window.Editor);
    for (const QString &key : keys)
      Press(&window.Editor, key);
    QCOMPARE(form.isVisible(), visible);
    QCOMPARE(form.windowTitle(), caption);
    QCOMPARE(Entries(*form.ListBox1()), entries);
    QCOMPARE(window.Editor.text(), QStringLiteral("begin\n%1\nend.").arg(editorLine));
    QCOMPARE(QApplication::focusWidget(), &window.Editor);
  }

  void insertAtCaretMovesTheCaretAndMarksModified()
  {
    QsciScintilla editor;
    editor.setText(QStringLiteral("ab\ncd"));
    editor.setModified(false);
    editor.setCursorPosition(1, 1);
    // Inserting three characters at (1, 1) leaves the caret at index 1 + 3 = 4 on the same line.
    InsertAtCaret(editor, QStringLiteral("XYZ"));
    QCOMPARE(editor.text(), QStringLiteral("ab\ncXYZd"));
    int line = 0, index = 0;
    editor.getCursorPosition(&line, &index);
    QCOMPARE(line, 1);
    QCOMPARE(index, 4);
    QVERIFY(editor.isModified());
  }

  void doubleClickChooses()
  {
    TDwsIdeCodeProposalForm form;
    QSignalSpy chosen(&form, &TDwsIdeCodeProposalForm::SelectItem);
    form.Open(QPoint(10, 10), csCodeProposal, Suggestions);
    QListWidget *list = form.ListBox1();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Row 2 holds "Width", the third suggestion, because nothing has filtered the list.
    const QRect rect = list->visualItemRect(list->item(2));
    // Press and release select the row first, and the double click then chooses it.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(chosen.count(), 1);
    // The signal carries the name "Width", not the listed text with its category.
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("Width"));
    QVERIFY(!form.isVisible());
  }

  void placedBelowOrAboveTheCaret_data()
  {
    QTest::addColumn<int>("fromBottom");
    QTest::addColumn<bool>("above");
    QTest::newRow("room below") << 400 << false;
    QTest::newRow("just fits below") << 314 << false;
    QTest::newRow("one pixel short") << 313 << true;
    QTest::newRow("near the bottom") << 30 << true;
  }

  void placedBelowOrAboveTheCaret()
  {
    QFETCH(int, fromBottom);
    QFETCH(bool, above);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TDwsIdeCodeProposalForm form;
    const int height = form.height();
    QCOMPARE(height, 314);
    // screen.bottom() + 1 is the first row below the screen, so the caret sits fromBottom pixels
    // above the screen's lower edge.
    const QPoint caret(screen.left() + 50, screen.bottom() + 1 - fromBottom);
    form.Open(caret, csAutoComplete, Suggestions);
    // The form goes 20 pixels below the caret when the distance from the caret to the screen
    // bottom is at least its height of 314; otherwise it ends 20 pixels above the caret. The
    // offset is not part of that test, since the row with exactly 314 still opens below.
    QCOMPARE(form.pos(), QPoint(caret.x(), above ? caret.y() - height - 20 : caret.y() + 20));
  }

  void reopeningWhileShownKeepsTheListUntilTheFilterChanges()
  {
    TDwsIdeCodeProposalForm form;
    form.Open(QPoint(10, 10), csAutoComplete, Suggestions);
    // Opened again while still shown: the new single suggestion and mode are taken in, but the
    // shown list keeps its five rows.
    form.Open(QPoint(10, 10), csCodeProposal,
              {{16, QStringLiteral("Other"), QStringLiteral("Other: Integer")}});
    QCOMPARE(form.ListBox1()->count(), int(Suggestions.size()));
    // Typing changes the filter, which rebuilds the list from the latest suggestions and mode: "O"
    // matches "Other", shown with its category.
    QTest::keyClick(&form, Qt::Key_O);
    QCOMPARE(Entries(*form.ListBox1()), QStringList{"Variable\tOther: Integer"});
    // Once hidden, opening again starts with an empty filter and the full new list.
    form.hide();
    form.Open(QPoint(10, 10), csAutoComplete, Suggestions);
    QCOMPARE(form.SearchString(), QString());
    QCOMPARE(form.ListBox1()->count(), int(Suggestions.size()));
  }

private:
  TTestHome FHome;
};

QTEST_MAIN(TDwsIdeCodeProposalFormTest)
#include "tst_UDwsIdeCodeProposalForm.moc"
