/*
 * Tests TEditorPage, the editor tab for one source file, with TTestHost standing in as its
 * IEditorPageHost. The host supplies the debugger, options, pop-up menu and gutter pictures, and
 * records the change and suggestion calls. The tests cover names taken from the file name, and
 * breakpoints, executable-line flags and the marked line following edits. They also cover gutter
 * clicks and pictures, line colours, saving with questions answered by TQueuedPrompts, text
 * encoding on reading and writing, Tab and indentation, and read-only files. NumberedPage writes
 * files whose lines "L1", "L2", ... make shifted line numbers easy to follow.
 */
#include "common/TestHome.h"
#include "engine/PasHost.h"
#include "platform/QueuedPrompts.h"
#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeDefs.h"
#include "scripting/ide/UDwsIdeEditorPage.h"

#include <Qsci/qsciscintilla.h>

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Picture AIndex of the test's image list: a square of its own colour.
QColor ImageColour(int AIndex)
{
  // Hues step by 37 degrees wrapped at 360, so the pictures the tests look for differ clearly:
  // index 12 gives hue 84, 13 gives 121, 14 gives 158, 15 gives 195 and 16 gives 232.
  return QColor::fromHsv((AIndex * 37) % 360, 255, 200);
}

// Records what the page asks of its host: Changes counts EditorChange calls, and Suggested keeps
// the editor text at each CodeSuggestion call.
class TTestHost final : public IEditorPageHost {
public:
  TDwsIdeDebugger &PageDebugger() override { return Debugger; }
  const TDwsIdeOptions &PageOptions() const override { return Options; }
  QMenu *EditorPagePopupMenu() override { return Menu.get(); }
  QIcon SmallImage(int AIndex) const override
  {
    QPixmap square(16, 16);
    square.fill(ImageColour(AIndex));
    return QIcon(square);
  }
  void EditorChange(TEditorPage &) override { ++Changes; }
  void CodeSuggestion(TEditorPage &APage) override { Suggested << APage.Editor()->text(); }
  // Gives the same lines whatever the unit, so tests set Executable to the lines they want.
  std::vector<int> GetBreakpointableLines(const QString &) override { return Executable; }
  bool SaveSourceDialog(QString &AFileName) override
  {
    // An empty SaveAsName acts as a cancelled dialog.
    if (SaveAsName.isEmpty())
      return false;
    AFileName = SaveAsName;
    return true;
  }

  TDwsIdeDebugger Debugger;
  TDwsIdeOptions Options;
  std::vector<int> Executable;
  QString SaveAsName;
  std::unique_ptr<QMenu> Menu;
  int Changes = 0;
  QStringList Suggested;
};

QByteArray FileBytes(const QString &AFileName)
{
  QFile file(AFileName);
  // A file that cannot be opened reads as "<missing>", so it never equals real content. Two reads
  // of the same missing file still compare equal, which saveQuestions relies on.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString &AFileName, const QByteArray &AData)
{
  QFile file(AFileName);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(AData);
}

// Lines of the unit's breakpoints, in order.
QList<int> BreakpointLines(const TDwsIdeDebugger &ADebugger, const QString &AUnit)
{
  QList<int> lines;
  for (const TIdeBreakpoint &bp : ADebugger.Breakpoints())
    if (bp.SourceName == AUnit)
      lines << bp.Line;
  return lines;
}

QList<int> ExecutableLines(const TEditorPage &APage)
{
  QList<int> lines;
  for (int line = 0; line <= APage.Editor()->lines() + 1; ++line)
    if (APage.IsExecutableLine(line))
      lines << line;
  return lines;
}

// An edit made in the editor: line and index count from 0, as the editor's own calls do.
using TEdit = std::function<void(QsciScintilla &)>;

TEdit InsertAt(const QString &AText, int ALine, int AIndex)
{
  // Captures by value, so the edit stays valid in the data table after this function returns; the
  // same holds for Then and Remove.
  return [=](QsciScintilla &AEditor) { AEditor.insertAt(AText, ALine, AIndex); };
}

TEdit Then(TEdit AFirst, TEdit ASecond)
{
  // The second edit's positions refer to the text as the first edit left it.
  return [=](QsciScintilla &AEditor) {
    AFirst(AEditor);
    ASecond(AEditor);
  };
}

TEdit Remove(int ALineFrom, int AIndexFrom, int ALineTo, int AIndexTo)
{
  return [=](QsciScintilla &AEditor) {
    AEditor.setSelection(ALineFrom, AIndexFrom, ALineTo, AIndexTo);
    AEditor.removeSelectedText();
  };
}

} // namespace

// Lets QTest::addColumn and QFETCH keep a TEdit in the data table.
Q_DECLARE_METATYPE(TEdit)

class TEditorPageTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  std::unique_ptr<TQueuedPrompts> FPrompts;
  std::unique_ptr<TPromptsOverride> FUsePrompts;

  QString Path(const QString &AName) const { return FHome.Path() + u'/' + AName; }

  // A page on a file of ALines lines "L1", "L2", ...
  std::unique_ptr<TEditorPage> NumberedPage(TTestHost &AHost, int ALines, const QString &AName = "Unit1.pas")
  {
    QStringList lines;
    for (int i = 1; i <= ALines; ++i)
      lines << QStringLiteral("L%1").arg(i);
    WriteBytes(Path(AName), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return std::make_unique<TEditorPage>(AHost, Path(AName), true);
  }

private slots:
  void init()
  {
    FPrompts = std::make_unique<TQueuedPrompts>();
    FUsePrompts = std::make_unique<TPromptsOverride>(*FPrompts);
  }
  void cleanup()
  {
    FUsePrompts.reset();
    FPrompts.reset();
  }

  // Per the rows, a ".dws" extension of any case makes the project source, with " *" after the
  // caption and "*MainModule*" as the unit; other files drop only their last extension.
  void captionFollowsFileName_data()
  {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("projectSource");
    QTest::newRow("project source") << "/s/Main.dws"
                                    << "Main *"
                                    << "*MainModule*" << true;
    QTest::newRow("capital extension") << "/s/MAIN.DWS"
                                       << "MAIN *"
                                       << "*MainModule*" << true;
    QTest::newRow("unit") << "/s/Unit1.pas"
                          << "Unit1"
                          << "Unit1" << false;
    QTest::newRow("two dots") << "/s/a.b.inc"
                              << "a.b"
                              << "a.b" << false;
    QTest::newRow("no extension") << "/s/README"
                                  << "README"
                                  << "README" << false;
  }
  void captionFollowsFileName()
  {
    QFETCH(QString, file);
    TTestHost host;
    TEditorPage page(host, file, true);
    QFETCH(QString, caption);
    QFETCH(QString, unit);
    QFETCH(bool, projectSource);
    QCOMPARE(page.Caption(), caption);
    QCOMPARE(page.UnitName(), unit);
    QCOMPARE(page.IsProjectSourcefile(), projectSource);
    QCOMPARE(page.toolTip(), file);
    QCOMPARE(page.Editor()->text(), QString()); // a missing file gives an empty page
  }

  void breakpointsAndFlagsFollowEdits_data()
  {
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<TEdit>("edit");
    QTest::addColumn<QList<int>>("after");
    const QList<int> marks{3, 5, 8};
    QTest::newRow("line break at the end of line 2") << marks << InsertAt("\n", 1, 2) << QList<int>{4, 6, 9};
    QTest::newRow("two lines above a breakpoint")
        << marks << InsertAt("a\nb\n", 2, 0) << QList<int>{5, 7, 10};
    // Breaking "L3" after its first character leaves the mark on the part before the break; only
    // the lines below move.
    QTest::newRow("line break inside a marked line") << marks << InsertAt("\n", 2, 1) << QList<int>{3, 6, 9};
    QTest::newRow("text without line break") << marks << InsertAt("xyz", 2, 0) << marks;
    QTest::newRow("below the last mark") << marks << InsertAt("\n\n", 9, 0) << marks;
    QTest::newRow("marked line deleted") << marks << Remove(4, 0, 5, 0) << QList<int>{3, 7};
    QTest::newRow("three lines with two marks") << marks << Remove(2, 0, 5, 0) << QList<int>{5};
    QTest::newRow("first line deleted") << marks << Remove(0, 0, 1, 0) << QList<int>{2, 4, 7};
    QTest::newRow("line joined onto the one above takes its mark along")
        << marks << Remove(3, 2, 4, 0) << QList<int>{3, 4, 7};
    QTest::newRow("line joined onto a marked line") << marks << Remove(2, 2, 3, 0) << QList<int>{3, 4, 7};
    QTest::newRow("blank line joined onto a line") << marks << Then(Remove(4, 0, 4, 2), Remove(3, 2, 4, 0))
                                                  << QList<int>{3, 7};
    // A break right after the indentation moves the mark down with the text, just like a break at
    // the line start.
    QTest::newRow("Home and Enter on an indented marked line")
        << marks << Then(InsertAt("  ", 2, 0), InsertAt("\n", 2, 2)) << QList<int>{4, 6, 9};
    QTest::newRow("line break in the indentation") << marks << Then(InsertAt("    ", 2, 0), InsertAt("\n", 2, 2))
                                                  << QList<int>{4, 6, 9};
    QTest::newRow("marks on lines 1 and 2, line 1 deleted")
        << QList<int>{1, 2} << Remove(0, 0, 1, 0) << QList<int>{1};
    // Removing everything through the end of "L10" deletes every marked line, so no mark remains
    // and the current line becomes -1.
    QTest::newRow("everything") << marks << Remove(0, 0, 9, 3) << QList<int>{};
  }
  void breakpointsAndFlagsFollowEdits()
  {
    QFETCH(QList<int>, before);
    QFETCH(TEdit, edit);
    QFETCH(QList<int>, after);
    TTestHost host;
    auto page = NumberedPage(host, 10);
    // The executable lines equal the breakpoint lines, so one list after the edit checks both.
    host.Executable.assign(before.begin(), before.end());
    page->ShowExecutableLines();
    for (int line : before)
      page->AddBreakpoint(line, true);
    host.Debugger.AddBreakpoint(QStringLiteral("Other"), 5, true);
    page->MarkCurrentLine(before.last(), 1); // the marked line follows like the last breakpoint

    edit(*page->Editor());

    QCOMPARE(BreakpointLines(host.Debugger, page->UnitName()), after);
    QCOMPARE(ExecutableLines(*page), after);
    QCOMPARE(BreakpointLines(host.Debugger, QStringLiteral("Other")), QList<int>{5});
    QCOMPARE(page->CurrentLine(), after.isEmpty() ? -1 : after.last());
    // Line colours must be set on exactly the lines that still carry a mark.
    for (int line = 1; line <= page->Editor()->lines(); ++line) {
      const bool coloured = page->Editor()->markersAtLine(line - 1) != 0;
      QCOMPARE(coloured, after.contains(line));
    }
  }

  void typedLinesMoveTheMarkedLine()
  {
    TTestHost host;
    auto page = NumberedPage(host, 5);
    page->resize(400, 300);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    page->AddBreakpoint(4, true);
    page->Editor()->setFocus();
    page->Editor()->setCursorPosition(1, 0);
    QTest::keyClick(page->Editor(), Qt::Key_Return);
    QTest::keyClick(page->Editor(), Qt::Key_Return);
    QCOMPARE(BreakpointLines(host.Debugger, page->UnitName()), QList<int>{6});
    page->Editor()->setCursorPosition(4, 0);
    // Line index 4 now holds "L3". Backspace at its start joins it onto "L2" above, so the
    // breakpoint goes back from 6 to 5.
    QTest::keyClick(page->Editor(), Qt::Key_Backspace);
    QCOMPARE(BreakpointLines(host.Debugger, page->UnitName()), QList<int>{5});
  }

  void executableFlagsCoverTheLastLine()
  {
    TTestHost host;
    auto page = NumberedPage(host, 10);
    host.Executable = {0, 1, 10, 11, -3};
    page->ShowExecutableLines();
    QCOMPARE(ExecutableLines(*page), (QList<int>{1, 10}));
    // ResetExecutableLines clears every flag.
    page->ResetExecutableLines();
    QCOMPARE(ExecutableLines(*page), QList<int>{});
  }

  void gutterClickTogglesBreakpoint()
  {
    TTestHost host;
    auto page = NumberedPage(host, 1, QStringLiteral("One.dws"));
    page->resize(400, 300);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    auto *gutter = page->findChild<QWidget *>(QStringLiteral("gutter"));
    QVERIFY(gutter);
    QCOMPARE(gutter->width(), TEditorPage::GutterWidth);
    const int lh = int(page->Editor()->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    // Half a text line down is the middle of row 1.
    const QPoint row1(10, lh / 2);

    QTest::mouseClick(gutter, Qt::LeftButton, {}, row1);
    QCOMPARE(page->BreakpointState(1), 1);
    // The file is a project source, so its breakpoint is kept under IdeMainModule rather than
    // under the file's name.
    QCOMPARE(BreakpointLines(host.Debugger, IdeMainModule), QList<int>{1});
    // A right click on a row with a breakpoint removes it.
    QTest::mouseClick(gutter, Qt::RightButton, {}, row1);
    QCOMPARE(page->BreakpointState(1), 0);
    QTest::mouseClick(gutter, Qt::LeftButton, {}, QPoint(10, lh * 3 + lh / 2)); // below the last line
    QVERIFY(host.Debugger.Breakpoints().empty());

    // A left click on a disabled breakpoint removes it rather than enabling it.
    page->AddBreakpoint(1, false);
    QCOMPARE(page->BreakpointState(1), 2);
    QTest::mouseClick(gutter, Qt::LeftButton, {}, row1);
    QCOMPARE(page->BreakpointState(1), 0);
  }

  void gutterShowsPictureByState_data()
  {
    QTest::addColumn<int>("breakpoint"); // 0 none, 1 enabled, 2 disabled
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<int>("image");
    QTest::addColumn<bool>("built"); // the executable lines are known
    QTest::newRow("plain line") << 0 << false << false << -1 << true;
    QTest::newRow("executable") << 0 << true << false << 13 << true;
    QTest::newRow("breakpoint on executable") << 1 << true << false << 12 << true;
    QTest::newRow("breakpoint elsewhere") << 1 << false << false << 14 << true;
    // Before ShowExecutableLines has run, an enabled breakpoint gets the same picture as one on an
    // executable line, not the picture for a breakpoint elsewhere.
    QTest::newRow("breakpoint before a build") << 1 << false << false << 12 << false;
    QTest::newRow("disabled breakpoint") << 2 << true << false << 14 << true;
    QTest::newRow("disabled breakpoint before a build") << 2 << false << false << 14 << false;
    QTest::newRow("marked, not paused") << 0 << false << true << 13 << true;
    QTest::newRow("marked with breakpoint") << 1 << true << true << 15 << true;
    QTest::newRow("marked with disabled breakpoint") << 2 << false << true << 15 << true;
  }
  void gutterShowsPictureByState()
  {
    QFETCH(int, breakpoint);
    QFETCH(int, image);
    QFETCH(bool, executable);
    QFETCH(bool, marked);
    QFETCH(bool, built);
    TTestHost host;
    auto page = NumberedPage(host, 12);
    page->resize(400, 400);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const int line = 3;
    if (executable)
      host.Executable = {line};
    if (built)
      page->ShowExecutableLines();
    if (breakpoint != 0)
      page->AddBreakpoint(line, breakpoint == 1);
    if (marked)
      page->MarkCurrentLine(line, 1);
    // Checks the index the page chooses before looking at what it drew.
    QCOMPARE(page->GutterImage(line), image);

    auto *gutter = page->findChild<QWidget *>(QStringLiteral("gutter"));
    const int lh = int(page->Editor()->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    const QImage shot = gutter->grab().toImage();
    // The grabbed image is in device pixels, so the logical point in the middle of row 3 is scaled
    // by the device pixel ratio.
    const QColor at = shot.pixelColor(QPoint(4 + 8, (line - 1) * lh + lh / 2) * shot.devicePixelRatio());
    // Each picture has its own hue from ImageColour, so the pixel's colour tells which picture was
    // drawn; a plain line must show none of the pictures 12 to 14.
    if (image >= 0)
      QCOMPARE(at.rgb(), ImageColour(image).rgb());
    else
      QVERIFY(at.rgb() != ImageColour(12).rgb() && at.rgb() != ImageColour(13).rgb() &&
              at.rgb() != ImageColour(14).rgb());
  }

  void lineColoursMarkBreakpointsAndMarkedLine()
  {
    TTestHost host;
    auto page = NumberedPage(host, 6);
    page->AddBreakpoint(2, true);
    page->AddBreakpoint(3, false);
    page->AddBreakpoint(4, true);
    page->MarkCurrentLine(4, 1);
    const auto markers = [&](int ALine) { return page->Editor()->markersAtLine(ALine - 1); };
    QCOMPARE(markers(2), 1u << 1); // enabled breakpoint
    QCOMPARE(markers(3), 0u);      // disabled: no colour
    QCOMPARE(markers(4), 1u << 2); // the marked line wins
    // Coloured lines are written in black over the highlighter's colours.
    const auto black = [&](int ALine) {
      // Index 1 lies inside each line's text, so the indicator is read on a character of that
      // line.
      const long pos = page->Editor()->positionFromLineIndex(ALine - 1, 1);
      return page->Editor()->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, 8, pos) != 0;
    };
    QCOMPARE((QList<bool>{black(1), black(2), black(3), black(4)}), (QList<bool>{false, true, false, true}));
    int line = 0, index = 0;
    page->Editor()->getCursorPosition(&line, &index);
    QCOMPARE(line, 3);
    page->MarkCurrentLine(-1, 1);
    QCOMPARE(markers(4), 1u << 1);
    QCOMPARE(page->CurrentLine(), -1);
  }

  void rightClickMovesCaretAndOpensTheMenu()
  {
    TTestHost host;
    host.Menu = std::make_unique<QMenu>();
    host.Menu->addAction(QStringLiteral("Pages..."));
    auto page = NumberedPage(host, 5);
    page->resize(400, 300);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QsciScintilla &editor = *page->Editor();
    const int lh = int(editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    // Just right of the gutter, halfway down row 4.
    const QPoint at(TEditorPage::GutterWidth + 5, 3 * lh + lh / 2); // start of line 4
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor.viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor.viewport(), &event);
    int line = 0, index = 0;
    editor.getCursorPosition(&line, &index);
    QCOMPARE(line, 3);
    // The menu must open without blocking, since this check runs as soon as sendEvent returns; by
    // then the caret has already moved to the clicked line.
    QVERIFY(host.Menu->isVisible());
    host.Menu->hide();
  }

  void pausedRunColoursTheMarkedLine()
  {
    const QString name = Path(QStringLiteral("Paused.dws"));
    const QString source = QStringLiteral("var i: Integer;\nbegin\n  i := 1;\n  i := 2;\nend.");
    WriteBytes(name, source.toUtf8());
    TTestHost host;
    TEditorPage page(host, name, true);
    page.AddBreakpoint(3, true);
    TPasEngine engine;
    auto program = engine.Compile(source);
    QVERIFY2(!program->HasErrors(), qPrintable(program->MessagesText()));
    const auto markers = [&](int ALine) { return page.Editor()->markersAtLine(ALine - 1); };
    int stops = 0;
    QList<int> seen;
    // Runs at every state change, but only pauses matter; each pause resumes, so BeginDebug can
    // finish.
    connect(&host.Debugger, &TDwsIdeDebugger::StateChanged, this, [&](TPasDebugState AState) {
      if (AState != TPasDebugState::Paused)
        return;
      // Only the first pause records anything; later pauses just resume.
      if (stops++ == 0) {
        page.MarkCurrentLine(3, 1);
        seen << page.GutterImage(3) << int(markers(3));
        page.MarkCurrentLine(4, 1);
        seen << page.GutterImage(4) << int(markers(4)) << int(markers(3));
      }
      host.Debugger.Resume();
    });
    // The checks below run after BeginDebug returns, so the run is over by then.
    host.Debugger.BeginDebug(program, {});
    QVERIFY(stops > 0);
    // Marked breakpoint line; marked line while paused in its own colour; the breakpoint's
    // colour comes back when the mark moves on.
    QCOMPARE(seen, (QList<int>{15, 1 << 3, 16, 1 << 3, 1 << 1}));
    // Once the run is over the marked line takes the colour of a line shown while not paused.
    QCOMPARE(page.GutterImage(4), 13);
    QCOMPARE(markers(4), 1u << 2);
  }

  void keyPressRemovesMarkAndFullStopAsksForSuggestions()
  {
    TTestHost host;
    auto page = NumberedPage(host, 3);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    page->Editor()->setFocus();
    // The expected text below shows that keys typed next land at the end of "L2".
    page->MarkCurrentLine(2, 3);
    QTest::keyClick(page->Editor(), Qt::Key_X);
    // Any typed key removes the mark.
    QCOMPARE(page->CurrentLine(), -1);
    QVERIFY(host.Suggested.isEmpty());
    QTest::keyClick(page->Editor(), '.');
    // The suggestion call may come after keyClick returns, so the comparison is retried. The text
    // handed over already holds the full stop.
    QTRY_COMPARE(host.Suggested.size(), 1);
    QCOMPARE(host.Suggested.front(), QStringLiteral("L1\nL2x.\nL3"));
    // Typing counts as an edit and reaches the host through EditorChange.
    QVERIFY(host.Changes > 0);
  }

  void saveQuestions_data()
  {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<int>("answer"); // MR_None: no question expected
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("modifiedAfter");
    const int saved = int(TSaveResult::Saved), notSaved = int(TSaveResult::NotSaved),
              abandoned = int(TSaveResult::Abandoned);
    const QString changed = QStringLiteral("File \"u.pas\" has changed. Save it now?");
    QTest::newRow("yes") << "u.pas" << true << true << int(MR_Yes) << changed << saved << true << false;
    // Answering No leaves the file as it was but still clears the modified flag; only Cancel keeps
    // the page modified.
    QTest::newRow("no") << "u.pas" << true << true << int(MR_No) << changed << notSaved << false << false;
    QTest::newRow("cancel") << "u.pas" << true << true << int(MR_Cancel) << changed << abandoned << false
                            << true;
    QTest::newRow("without prompt") << "u.pas" << true << false << int(MR_None) << "" << saved << true
                                    << false;
    QTest::newRow("new unit asks") << "u.pas" << false << true << int(MR_No) << changed << notSaved << false
                                   << false;
    // A new project source is written without asking, while a new unit still asks.
    QTest::newRow("new project source saved at once")
        << "p.dws" << false << true << int(MR_None) << "" << saved << true << false;
    QTest::newRow("existing project source asks")
        << "p.dws" << true << true << int(MR_Yes) << "File \"p.dws\" has changed. Save it now?" << saved
        << true << false;
  }
  void saveQuestions()
  {
    QFETCH(QString, file);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, exists);
    QFETCH(bool, prompt);
    QFETCH(int, result);
    QFETCH(bool, written);
    QFETCH(bool, modifiedAfter);
    const QString name = Path(file);
    // All rows share the single home directory of the test object, so the file written by a
    // previous row is removed first.
    QFile::remove(name);
    if (exists)
      WriteBytes(name, "old\r\n");
    const QByteArray before = FileBytes(name);
    TTestHost host;
    TEditorPage page(host, name, true);
    page.Editor()->setText(QStringLiteral("new"));
    QVERIFY(page.IsModified());
    if (answer != MR_None)
      FPrompts->Push(TQueuedPrompts::Button(TModalResult(answer)));

    QCOMPARE(int(page.SaveIfModified(prompt)), result);

    // No question went without a queued answer, and no queued answer was left over.
    QCOMPARE(FPrompts->Unanswered(), 0);
    QCOMPARE(FPrompts->Pending(), size_t(0));
    QCOMPARE(FPrompts->Asked().size(), size_t(answer != MR_None ? 1 : 0));
    if (answer != MR_None) {
      QCOMPARE(FPrompts->Asked().front().Title, QStringLiteral("Confirm"));
      QCOMPARE(FPrompts->Asked().front().Instruction, question);
    }
    // Saving writes "new" with a CRLF after the last line.
    QCOMPARE(FileBytes(name), written ? QByteArray("new\r\n") : before);
    QCOMPARE(page.IsModified(), modifiedAfter);
  }

  void overwriteQuestion_data()
  {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("yes") << int(MR_Yes) << int(TSaveResult::Saved) << QByteArray("new\r\n");
    QTest::newRow("no") << int(MR_No) << int(TSaveResult::NotSaved) << QByteArray("old\r\n");
    QTest::newRow("cancel") << int(MR_Cancel) << int(TSaveResult::Abandoned) << QByteArray("old\r\n");
  }
  void overwriteQuestion()
  {
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(QByteArray, content);
    const QString name = Path(QStringLiteral("o.pas"));
    WriteBytes(name, "old\r\n");
    TTestHost host;
    TEditorPage page(host, name, true);
    page.Editor()->setText(QStringLiteral("new"));
    FPrompts->Push(TQueuedPrompts::Button(TModalResult(answer)));
    // Saving over an existing file with true asks before overwriting and names the full path. No
    // and Cancel both keep the old content and differ only in the result.
    QCOMPARE(int(page.SaveToFile(true)), result);
    QCOMPARE(FPrompts->Asked().front().Instruction,
             QStringLiteral("File \"%1\" already exists. Overwrite it?").arg(name));
    QCOMPARE(FileBytes(name), content);
  }

  void saveAsRenamesThePage()
  {
    TTestHost host;
    TEditorPage page(host, Path(QStringLiteral("a.pas")), false);
    page.Editor()->setText(QStringLiteral("x"));
    // With SaveAsName empty, the host's dialog reports a cancel.
    QCOMPARE(page.SaveAs(), TSaveResult::Abandoned); // dialog cancelled
    QVERIFY(!QFile::exists(Path(QStringLiteral("a.pas"))));
    host.SaveAsName = Path(QStringLiteral("Renamed.dws"));
    QCOMPARE(page.SaveAs(), TSaveResult::Saved);
    // Renaming to a ".dws" file turns the page into the project source, hence the " *" in the
    // caption.
    QCOMPARE(page.Caption(), QStringLiteral("Renamed *"));
    QCOMPARE(FileBytes(host.SaveAsName), QByteArray("x\r\n"));
    QVERIFY(!page.IsModified());
  }

  void textFilesAreUtf8WithCrLf()
  {
    const QString name = Path(QStringLiteral("utf.pas"));
    TTestHost host;
    {
      // The page sits in its own scope, so it is destroyed before the file is read back.
      TEditorPage page(host, name, false);
      page.Editor()->setText(QStringLiteral("Grüße ✓\n\nzwei"));
      QCOMPARE(page.SaveToFile(false), TSaveResult::Saved);
    }
    // Line breaks are written as CRLF, and a CRLF follows the last line.
    QCOMPARE(FileBytes(name), QByteArray("Gr\xC3\xBC\xC3\x9F"
                                         "e \xE2\x9C\x93\r\n\r\nzwei\r\n"));
    host.Changes = 0;
    TEditorPage again(host, name, true);
    QCOMPARE(again.Editor()->text(), QStringLiteral("Grüße ✓\n\nzwei"));
    QVERIFY(!again.IsModified());
    // Loading the file makes no EditorChange call and leaves the page unmodified.
    QCOMPARE(host.Changes, 0); // loading is no edit
  }

  void savedLinesLoseTrailingBlanks()
  {
    const QString name = Path(QStringLiteral("blanks.pas"));
    TTestHost host;
    TEditorPage page(host, name, false);
    // Saving strips trailing blanks and tabs from each line: the tab-only line becomes empty,
    // while the leading indentation of "x := 1;" stays.
    page.Editor()->setText(QStringLiteral("begin  \n\t\n  x := 1;\t \nend."));
    QCOMPARE(page.SaveToFile(false), TSaveResult::Saved);
    QCOMPARE(FileBytes(name), QByteArray("begin\r\n\r\n  x := 1;\r\nend.\r\n"));
  }

  void smartTabColumns_data()
  {
    QTest::addColumn<QString>("above");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("target");
    // In "var  name: Integer;" the words start at columns 0, 5 and 11. From column 0 the next
    // start is 5, and from 6, inside "name", it is 11; with no start further right the result is
    // -1.
    QTest::newRow("to the next word") << QStringLiteral("var  name: Integer;") << 0 << 5;
    QTest::newRow("from inside a word") << QStringLiteral("var  name: Integer;") << 6 << 11;
    QTest::newRow("from blanks") << QStringLiteral("a    b") << 2 << 5;
    QTest::newRow("past the last word") << QStringLiteral("var  name") << 5 << -1;
    QTest::newRow("past the line's end") << QStringLiteral("ab") << 7 << -1;
    QTest::newRow("empty line") << QString() << 0 << -1;
  }

  void smartTabColumns()
  {
    QFETCH(QString, above);
    QFETCH(int, col);
    QFETCH(int, target);
    QCOMPARE(SmartTabColumn(above, col), target);
  }

  void tabLinesUpWithTheWordsAbove()
  {
    TTestHost host;
    TEditorPage page(host, Path(QStringLiteral("tab.pas")), false);
    QsciScintilla *editor = page.Editor();
    // The line right above the caret is empty, yet the Tab stops come from "var  name: Integer;",
    // the line above that has text.
    editor->setText(QStringLiteral("var  name: Integer;\n\n"));
    editor->setCursorPosition(2, 0);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->text(2), QStringLiteral("     "));
    QTest::keyClick(editor, Qt::Key_Tab);
    // The second Tab goes on to the next word start, column 11, filling the gap with blanks.
    QCOMPARE(editor->text(2), QStringLiteral("           "));
    int line = 0, col = 0;
    editor->getCursorPosition(&line, &col);
    QCOMPARE(col, 11);
  }

  // A new line keeps the indentation of the line above and nothing more: no keyword of the line
  // above moves what is typed next.
  void typedLinesKeepTheIndentAbove_data()
  {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");
    QTest::newRow("after a one-line loop") << "while True do x := 1;" << "end." << "end.";
    QTest::newRow("record field") << "type TPoint = record" << "X, Y: Float;" << "X, Y: Float;";
    // Only the indentation of the line above is copied: "b := 2;" gets the two blanks of "  a :=
    // 1;".
    QTest::newRow("indented line") << "  a := 1;" << "b := 2;" << "  b := 2;";
  }

  void typedLinesKeepTheIndentAbove()
  {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    TTestHost host;
    host.Options = DefaultIdeOptions(6);
    TEditorPage page(host, Path(QStringLiteral("indent.pas")), false);
    QsciScintilla *editor = page.Editor();
    QVERIFY(editor->lexer());
    // keyClicks types the line key by key, as a user would.
    QTest::keyClicks(editor, first);
    // Styled as painting on screen would style it, so that its keywords are known.
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, second);
    // The first line keeps its text and ends in the break typed by Return.
    QCOMPARE(editor->text(0), first + u'\n');
    QCOMPARE(editor->text(1), expected);
  }

  void readTextFileHonoursByteOrderMarks_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Each row writes the bytes and expects the text shown: a byte order mark picks the encoding
    // and is dropped, CRLF and a lone CR both become LF, and an empty file gives an empty string.
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF\xC3\xA4\r\nb") << QStringLiteral("ä\nb");
    QTest::newRow("utf-16 le") << QByteArray("\xFF\xFE"
                                             "a\0\r\0\n\0\xE4\0",
                                             10)
                               << QStringLiteral("a\nä");
    QTest::newRow("utf-16 be") << QByteArray("\xFE\xFF\0a\0\n\0\xE4", 8) << QStringLiteral("a\nä");
    QTest::newRow("8-bit bytes") << QByteArray("caf\xE9\r\n") << QStringLiteral("café");
    QTest::newRow("lone CR") << QByteArray("a\rb\n") << QStringLiteral("a\nb");
    QTest::newRow("empty") << QByteArray() << QString();
  }
  void readTextFileHonoursByteOrderMarks()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString name = Path(QStringLiteral("bom.txt"));
    WriteBytes(name, bytes);
    QCOMPARE(ReadTextFile(name), text);
  }

  void readOnlyFollowsTheFile()
  {
    const QString name = Path(QStringLiteral("ro.pas"));
    WriteBytes(name, "x\r\n");
    // Only read permission is left, so the file is read-only when the page opens it.
    QFile::setPermissions(name, QFile::ReadOwner | QFile::ReadUser);
    TTestHost host;
    TEditorPage page(host, name, true);
    QVERIFY(page.IsReadOnly());
    // SetIsReadOnly also changes the file's write permission, as the next checks show in both
    // directions.
    page.SetIsReadOnly(false);
    QVERIFY(!page.IsReadOnly());
    QVERIFY(QFile::permissions(name) & QFile::WriteOwner);
    page.SetIsReadOnly(true);
    QVERIFY(!(QFile::permissions(name) & QFile::WriteOwner));

    // Saving over a read-only file fails with a message and keeps the page modified.
    page.Editor()->setReadOnly(false);
    page.Editor()->setText(QStringLiteral("y"));
    // The failure message takes one answer, OK.
    FPrompts->Push(TQueuedPrompts::Button(MR_OK));
    QCOMPARE(page.SaveToFile(false), TSaveResult::Abandoned);
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QVERIFY(FPrompts->Asked().front().Instruction.contains(name));
    QVERIFY(page.IsModified());
    QCOMPARE(FileBytes(name), QByteArray("x\r\n"));
  }
};

QTEST_MAIN(TEditorPageTest)
#include "tst_UDwsIdeEditorPage.moc"
