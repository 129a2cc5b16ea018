/*
 * Checks how a report takes in large content. TMDIReport::InsertInSteps must give the same HTML
 * and caret as one insertFragment of the same document, report progress through a TKXFeedback, and
 * take every step back when stopped. A large paste must arrive whole and undo in one step. The
 * last test exports a table with merged, multi-paragraph and nested cells to ODT, converts it to
 * UTF-8 text with LibreOffice, and compares the text; it is skipped when soffice is not on the
 * path. FHome gives each run a directory for the exported and converted files.
 */
#include "common/TestHome.h"
#include "core/KXFeedback.h"
#include "services/FormReport.h"
#include "services/ReportTables.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextTable>
#include <QtTest>

namespace {

// A document of AParagraphs numbered paragraphs, every tenth bold, with a table after the first.
void FillLarge(QTextDocument &ADoc, int AParagraphs)
{
  QTextCursor cursor(&ADoc);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  for (int i = 0; i < AParagraphs; ++i) {
    if (i > 0)
      cursor.insertBlock();
    cursor.insertText(QStringLiteral("paragraph %1").arg(i), i % 10 == 0 ? bold : QTextCharFormat());
    if (i == 0) {
      QTextTable *table = InsertReportTable(cursor, 2, 2);
      table->cellAt(1, 1).firstCursorPosition().insertText("in a table");
      // Moving to the end puts the remaining paragraphs after the table, whatever cell the cursor
      // was left in.
      cursor.movePosition(QTextCursor::End);
    }
  }
}

} // namespace

class TFormReportContentTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;

private slots:
  void insertsLargeContentInSteps_data()
  {
    QTest::addColumn<int>("stopAfter"); // steps before Stop is asked; -1 never
    QTest::newRow("to the end") << -1;
    QTest::newRow("stopped after the first step") << 1;
    QTest::newRow("stopped after the last step but one") << 2;
  }

  void insertsLargeContentInSteps()
  {
    QFETCH(int, stopAfter);
    QTextDocument content;
    // 5000 paragraphs make the content large enough to go in over several steps; the progress
    // checks below expect three.
    FillLarge(content, 5000);
    const QString before = "first\nlast";

    // The same content inserted with one insertFragment at the same caret gives the HTML and caret
    // position that the stepped insertion must match.
    TMDIReport oneGo;
    oneGo.GetEditor()->setPlainText(before);
    QTextCursor at = oneGo.GetEditor()->textCursor();
    // Position 3 falls inside "first", between "fir" and "st", so the insertion splits a paragraph
    // instead of starting at an edge.
    at.setPosition(3);
    oneGo.GetEditor()->setTextCursor(at);
    oneGo.GetEditor()->textCursor().insertFragment(QTextDocumentFragment(&content));

    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText(before);
    QTextCursor caret(editor->document());
    caret.setPosition(3);
    editor->setTextCursor(caret);
    std::vector<int> progress;
    TKXFeedback feedback;
    // Each call is stored as ACurrent * 100 + AMaximum, so 103 means step 1 of 3 and 303 means
    // step 3 of 3. Cancelling inside the callback once stopAfter calls are recorded stops the
    // insertion at that step.
    feedback.SetProgressProc([&](int32_t ACurrent, int32_t AMaximum) {
      progress.push_back(ACurrent * 100 + AMaximum);
      if (stopAfter >= 0 && int(progress.size()) >= stopAfter)
        feedback.Cancel();
    });
    const bool done = report.InsertInSteps(content, &feedback);
    QCOMPARE(done, stopAfter < 0);
    QCOMPARE(progress.front(), 103);
    if (!done) {
      // A stop takes back every step: the report is as it was.
      QCOMPARE(editor->toPlainText(), before);
      // No progress is reported after the cancel, so the count equals the steps allowed, 1 or 2.
      QCOMPARE(int(progress.size()), stopAfter);
      return;
    }
    QCOMPARE(progress.back(), 303);
    QCOMPARE(editor->toHtml(), oneGo.GetEditor()->toHtml());
    QCOMPARE(editor->textCursor().position(), oneGo.GetEditor()->textCursor().position());
    // One undo takes the whole insertion back.
    editor->undo();
    QCOMPARE(editor->toPlainText(), before);
  }

  void largePasteGoesInSteps()
  {
    QTextDocument content;
    FillLarge(content, 8000);
    // The clipboard takes ownership of the mime data, so it is not deleted here; the HTML carries
    // the table that the find below must land in.
    auto *data = new QMimeData;
    data->setHtml(content.toHtml());
    data->setText(content.toPlainText());
    QApplication::clipboard()->setMimeData(data);
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->paste();
    QCOMPARE(editor->document()->blockCount(), content.blockCount());
    QCOMPARE(editor->toPlainText(), content.toPlainText());
    // A non-null currentTable at "in a table" shows that the table came through the paste as a
    // table, not as plain text.
    QVERIFY(editor->document()->find("in a table").currentTable());
    editor->undo();
    QCOMPARE(editor->toPlainText(), QString());
  }

  void odtKeepsCellsOfSeveralParagraphs()
  {
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
      QSKIP("LibreOffice (soffice) is not installed");
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    QTextCursor cursor = editor->textCursor();
    cursor.insertText("Before the table");
    QTextTable *table = InsertReportTable(cursor, 3, 3);
    // Merging cell (1,0) over two rows covers (2,0), so none of the fills below writes to row 2,
    // column 0.
    table->mergeCells(1, 0, 2, 1);
    auto fill = [&](int ARow, int AColumn, const QStringList &AParagraphs) {
      QTextCursor in = table->cellAt(ARow, AColumn).firstCursorPosition();
      for (int i = 0; i < AParagraphs.size(); ++i) {
        if (i > 0)
          in.insertBlock();
        in.insertText(AParagraphs[i]);
      }
    };
    fill(0, 0, {"A1 first", "A1 second"});
    fill(0, 1, {"B1"});
    fill(0, 2, {"C1 one", "C1 two", "C1 three"});
    fill(1, 0, {"tall cell"});
    fill(1, 1, {"B2"});
    fill(1, 2, {"C2"});
    fill(2, 1, {"B3 first", "B3 second"});
    fill(2, 2, {"C3"});
    QTextCursor nested = table->cellAt(2, 2).lastCursorPosition();
    nested.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText("nested");
    editor->moveCursor(QTextCursor::End);
    editor->textCursor().insertText("After the table");

    const QString odt = FHome.Path() + "/cells.odt";
    QVERIFY2(report.ExportToOdt(odt), qPrintable(report.SaveError()));
    // A UserInstallation profile under FHome keeps the headless conversion from using the user's
    // own LibreOffice profile. The converted file is written next to the ODT as cells.txt.
    QProcess convert;
    convert.start(soffice, {"-env:UserInstallation=file://" + FHome.Path() + "/lo-profile", "--headless",
                            "--convert-to", "txt:Text (encoded):UTF8", "--outdir", FHome.Path(), odt});
    QVERIFY(convert.waitForFinished(120000));
    QFile text(FHome.Path() + "/cells.txt");
    QVERIFY2(text.open(QIODevice::ReadOnly), convert.readAllStandardError().constData());
    // The byte-order mark is removed, and lines are trimmed and emptied ones dropped, so only the
    // cell and paragraph texts are compared.
    QStringList lines = QString::fromUtf8(text.readAll()).remove(QChar(0xfeff)).split('\n');
    for (QString &line : lines)
      line = line.trimmed();
    lines.removeAll(QString());
    // Cells in reading order, each with all its paragraphs.
    QCOMPARE(lines, QStringList({"Before the table", "A1 first", "A1 second", "B1", "C1 one", "C1 two",
                                 "C1 three", "tall cell", "B2", "C2", "B3 first", "B3 second", "C3", "nested",
                                 "After the table"}));
  }
};

QTEST_MAIN(TFormReportContentTest)
#include "tst_FormReportContent.moc"
