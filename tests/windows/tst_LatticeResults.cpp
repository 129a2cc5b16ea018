/*
 * Checks the report and result helpers of a lattice window: the context matrix table, text and
 * pictures appended to a report editor, rule and implication lines written to a file or a tab's
 * text, and text set into a QScintilla result editor. File output goes through TResultJob, which
 * opens its file with OpenFile and replaces the target only on CommitFile; the tests compare the
 * line-by-line callbacks with the block writer and check that failures keep the old file. Lattices
 * come from text rows, and the default locale returns to C after each test.
 */
#include "common/ContextRows.h"
#include "common/FileSizeLimit.h"
#include "common/TestHome.h"
#include "core/KXBigFCA.h"
#include "core/KXFCAUtils.h"
#include "core/KXFeedback.h"
#include "services/ReportStyles.h"
#include "windows/LatticeResults.h"

#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QtTest>

#include <memory>
#include <random>

namespace {

// Loads the rows, with optional attribute names, and generates the concepts.
std::unique_ptr<TKXLattice> LatticeOf(const QStringList &ARows, const QStringList &ANames = {})
{
  auto lat = std::make_unique<TKXLattice>();
  lat->LoadAsContext(ContextFromRows(ARows, ANames));
  lat->Generate();
  return lat;
}

QColor Background(const QTextTableCell &ACell)
{
  return ACell.format().background().color();
}

bool WriteAll(const QString &APath, const QByteArray &AData)
{
  QFile file(APath);
  // True only when every byte was written.
  return file.open(QIODevice::WriteOnly) && file.write(AData) == AData.size();
}

QByteArray ReadAll(const QString &APath)
{
  QFile file(APath);
  // Gives a marker text when the file cannot be opened, so a comparison fails instead of matching
  // an empty file.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TLatticeResultsTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  QTemporaryDir FDir;

private slots:
  // Some tests set the default locale; this restores C for the next one.
  void cleanup() { QLocale::setDefault(QLocale::c()); }

  void contextMatrixTable_data()
  {
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("2 objects x 3 attributes") << QStringList{"X.X", ".XX"};
    QTest::newRow("an object without attributes") << QStringList{"..", "XX", "X."};
    QTest::newRow("no objects, no attributes") << QStringList{};
  }

  void contextMatrixTable()
  {
    QFETCH(QStringList, rows);
    TKXContext con = ContextFromRows(rows, {});
    const int m = con.ObjsCount(), n = con.AttrsCount();
    QTextEdit editor;
    editor.setPlainText("Before");
    QTextTable *table = AddContextMatrixTable(&editor, con, "My lattice");
    QVERIFY(table);
    QCOMPARE(editor.document()->firstBlock().text(), QString("Before"));
    // One caption row and one header row come before the objects, and one label column before the
    // attributes; the empty context still gives a 2 by 1 table.
    QCOMPARE(table->rows(), m + 2);
    QCOMPARE(table->columns(), n + 1);
    QCOMPARE(table->format().headerRowCount(), 2);
    QCOMPARE(table->format().property(QTextFormat::UserProperty).toString(), QString("Context matrix"));

    const QTextTableCell caption = table->cellAt(0, 0);
    QCOMPARE(caption.columnSpan(), n + 1);
    QCOMPARE(caption.firstCursorPosition().block().text(), QString("My lattice"));
    QCOMPARE(Background(caption), QColor(192, 192, 192));
    QCOMPARE(caption.firstCursorPosition().charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(caption.firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);

    // Expected cells: attribute numbers across header row 1 and object numbers down column 0 in
    // green, X in blue where the object has the attribute, empty unfilled cells elsewhere; for
    // rows X.X and .XX, cell (2, 1) reads rows[0][0] and holds X.
    for (int r = 1; r < m + 2; ++r)
      for (int c = 0; c <= n; ++c) {
        const QTextTableCell cell = table->cellAt(r, c);
        QString text;
        QColor colour(Qt::black);
        if (r == 1 && c > 0)
          text = QString::number(c), colour = QColor(119, 240, 192);
        else if (r > 1 && c == 0)
          text = QString::number(r - 1), colour = QColor(119, 240, 192);
        else if (r > 1 && rows[r - 2][c - 1] == 'X')
          text = "X", colour = QColor(166, 202, 240);
        const QString where = QStringLiteral("cell (%1, %2)").arg(r).arg(c);
        QVERIFY2(cell.firstCursorPosition().block().text() == text, qPrintable(where));
        // The report's own "Centered Paragraph", so that its Styles panel names it.
        QVERIFY2(text.isEmpty() || ReportParaStyleOf(cell.firstCursorPosition().blockFormat()) == 1,
                 qPrintable(where));
        if (text.isEmpty())
          QVERIFY2(cell.format().background().style() == Qt::NoBrush, qPrintable(where));
        else
          QVERIFY2(Background(cell) == colour, qPrintable(where));
      }

    // A paragraph with one blank follows the table.
    const QTextBlock last = editor.document()->lastBlock();
    QCOMPARE(last.text(), QString(" "));
    QCOMPARE(ReportParaStyleOf(last.blockFormat()), 1);
    // The blank paragraph lies outside the table.
    QVERIFY(!table->cellAt(last.position()).isValid());
  }

  void appendedTextContinuesTheLastParagraph()
  {
    QTextEdit editor;
    QTextCursor cursor(editor.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("Head", bold);
    // The cursor is moved to the start, yet the text still goes to the end of the document.
    editor.moveCursor(QTextCursor::Start);
    AppendReportText(&editor, "<a/>\r\n<b/>");
    // CRLF becomes a single paragraph break, and the first line joins the Head paragraph.
    QCOMPARE(editor.toPlainText(), QString("Head<a/>\n<b/>"));
    QCOMPARE(editor.document()->blockCount(), 2);
    QTextCursor end(editor.document());
    end.movePosition(QTextCursor::End);
    // The appended text takes the bold format of the text it continues.
    QCOMPARE(end.charFormat().fontWeight(), int(QFont::Bold));
    // Empty text changes nothing.
    AppendReportText(&editor, QString());
    QCOMPARE(editor.toPlainText(), QString("Head<a/>\n<b/>"));
  }

  void picturesUnderOneNameStayApart()
  {
    QTextEdit editor;
    QImage red(300, 150, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    // 300 dots per inch given in dots per metre, so 300 pixels make one printed inch.
    red.setDotsPerMeterX(int(std::lround(300 / 0.0254)));
    red.setDotsPerMeterY(int(std::lround(300 / 0.0254)));
    QImage blue = red;
    blue.fill(Qt::blue);
    const QString first = AppendReportPicture(&editor, red, "FCA Lattice");
    const QString second = AppendReportPicture(&editor, blue, "FCA Lattice");
    QCOMPARE(first, QString("FCA Lattice"));
    // A second picture under the same name gets another name, so the first resource is not
    // replaced.
    QVERIFY(second != first);
    QTextDocument *doc = editor.document();
    QCOMPARE(doc->resource(QTextDocument::ImageResource, QUrl(first)).value<QImage>().pixelColor(0, 0),
             QColor(Qt::red));
    QCOMPARE(doc->resource(QTextDocument::ImageResource, QUrl(second)).value<QImage>().pixelColor(0, 0),
             QColor(Qt::blue));
    // Both continue the one paragraph, on the baseline, at their printed size on the screen.
    QCOMPARE(doc->blockCount(), 1);
    QTextCursor at(doc);
    at.setPosition(1);
    const QTextImageFormat format = at.charFormat().toImageFormat();
    QCOMPARE(format.name(), first);
    QCOMPARE(format.verticalAlignment(), QTextCharFormat::AlignBaseline);
    // One inch at 300 dpi is drawn as one logical inch of the editor: 300 pixels times logicalDpiX
    // over 300.
    QCOMPARE(qRound(format.width()), qRound(300.0 * editor.logicalDpiX() / 300.0));

    // A picture wider than the text is shrunk to the text width, proportions kept.
    QImage wide(3000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::white);
    wide.setDotsPerMeterX(int(std::lround(96 / 0.0254)));
    wide.setDotsPerMeterY(int(std::lround(96 / 0.0254)));
    editor.setLineWrapMode(QTextEdit::FixedPixelWidth);
    editor.setLineWrapColumnOrWidth(700);
    AppendReportPicture(&editor, wide, "Wide");
    at.movePosition(QTextCursor::End);
    const QTextImageFormat fitted = at.charFormat().toImageFormat();
    QCOMPARE(fitted.name(), QString("Wide"));
    // 3000 by 1000 pixels at 96 dpi are wider than 700 pixels minus the two document margins, so
    // the width is cut to that and the height to a third of it.
    QCOMPARE(fitted.width(), 700 - 2 * doc->documentMargin());
    QCOMPARE(fitted.height(), fitted.width() / 3);
  }

  void ruleLinesToFile_data()
  {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("indices");
    QTest::addColumn<QByteArray>("expected");
    // Each rule ends in CRLF and the file's older, longer content must be gone. Of the objects
    // with both attributes and with b alone, b holds in both, so the rule from b to both
    // attributes has support and confidence 0.5, printed with the locale's decimal sign and, with
    // indices, as 1-based numbers.
    QTest::newRow("names, decimal point") << QLocale::c() << false
                                          << QByteArray("{b} -> {gr\xc3\xb6\xc3\x9f"
                                                        "e, b}  (supp: 0.5000, conf: 0.5000)\r\n");
    QTest::newRow("indices, decimal comma")
        << QLocale(QLocale::German) << true << QByteArray("{2} -> {1, 2}  (supp: 0,5000, conf: 0,5000)\r\n");
  }

  void ruleLinesToFile()
  {
    QFETCH(QLocale, locale);
    QFETCH(bool, indices);
    QFETCH(QByteArray, expected);
    QLocale::setDefault(locale);
    const auto lat = LatticeOf({"XX", ".X"}, {QString::fromUtf8("größe"), "b"});
    const QString path = FDir.filePath("rules.txt");
    QVERIFY(WriteAll(path, "an older and longer text that must go\r\n\r\n\r\n\r\n\r\n"));
    TResultJob job(*lat, indices);
    QVERIFY(job.OpenFile(path));
    WalkAssociationRules(
        *lat, [&](const TKXConcept &U, const TKXConcept &L) { job.WriteRuleToFile(U, L); }, 1);
    QVERIFY(job.CommitFile());
    QCOMPARE(ReadAll(path), expected);
  }

  void rulesInBlocksAreTheLinesOneByOne()
  {
    // The threaded rule lines give the file and the tab text the one-by-one callbacks give, with
    // progress on the way.
    QStringList rows;
    // A fixed seed gives the same 300 by 24 context, about 30 percent filled, on every run.
    std::mt19937 rng(5);
    for (int o = 0; o < 300; o++) {
      QString row;
      for (int a = 0; a < 24; a++)
        row += rng() % 10 < 3 ? 'X' : '.';
      rows << row;
    }
    const auto lat = LatticeOf(rows);
    for (bool indices : {false, true}) {
      TResultJob lines(*lat, indices), blocks(*lat, indices);
      const QString linesPath = FDir.filePath("lines.txt"), blocksPath = FDir.filePath("blocks.txt");
      QVERIFY(lines.OpenFile(linesPath));
      QVERIFY(blocks.OpenFile(blocksPath));
      WalkAssociationRules(
          *lat, [&](const TKXConcept &U, const TKXConcept &L) { lines.WriteRuleToFile(U, L); }, 2);
      int32_t progress = -1, maximum = 0;
      const TKXFeedback feedback([&](int32_t ACurrent, int32_t AMaximum) {
        progress = ACurrent;
        maximum = AMaximum;
      });
      // The feedback keeps only the last progress call, which must lie within the line count and
      // the reported maximum.
      blocks.WriteRules(2, &feedback);
      QVERIFY(lines.CommitFile());
      QVERIFY(blocks.CommitFile());
      // The context is large enough to give more than 4096 rule lines.
      QVERIFY(lines.LineCount() > 4096);
      QCOMPARE(blocks.LineCount(), lines.LineCount());
      QVERIFY(progress > 0 && progress <= blocks.LineCount() && blocks.LineCount() <= maximum);
      QCOMPARE(ReadAll(blocksPath), ReadAll(linesPath));

      TResultJob tabLines(*lat, indices), tabBlocks(*lat, indices);
      WalkAssociationRules(
          *lat, [&](const TKXConcept &U, const TKXConcept &L) { tabLines.AddRuleToTab(U, L); }, 2);
      tabBlocks.WriteRules(2);
      QCOMPARE(tabBlocks.LineCount(), tabLines.LineCount());
      // The same must hold for rule lines collected into tab text.
      QVERIFY(tabBlocks.TabText() == tabLines.TabText());
    }
  }

  void implicationLinesToTab()
  {
    // Objects share b, and a brings b: {} -> {b} is always found last.
    const auto lat = LatticeOf({"XX", ".X"}, {"a", "b"});
    for (bool indices : {false, true}) {
      TResultJob job(*lat, indices);
      ApproxImplicationBasis(
          lat->FormalContext(), [&](const TImplication &I) { job.AddImplicationToTab(I); }, 1000);
      const QStringList lines = QString::fromStdString(job.TabText()).split('\n');
      const QStringList allowed =
          indices ? QStringList{"{1} -> {1,2}", "{} -> {2}"} : QStringList{"{a} -> {a, b}", "{} -> {b}"};
      // Only the last line's place is fixed; the others may come in any order but must be allowed,
      // which also rules out a trailing newline, since it would split off an empty line.
      QCOMPARE(lines.back(), allowed.back());
      for (const QString &line : lines)
        QVERIFY2(allowed.contains(line), qPrintable(line));
      // LineCount counts exactly the lines of the tab text.
      QCOMPARE(job.LineCount(), qint64(lines.size()));
    }
  }

  void unfinishedFileKeepsTheOldOne()
  {
    const auto lat = LatticeOf({"XX", ".X"}, {"a", "b"});
    const QString path = FDir.filePath("kept.txt");
    QVERIFY(WriteAll(path, "old\r\n"));
    {
      TResultJob job(*lat, false);
      QVERIFY(job.OpenFile(path));
      WalkAssociationRules(
          *lat, [&](const TKXConcept &U, const TKXConcept &L) { job.WriteRuleToFile(U, L); }, 0);
      // Left without committing, as when the walk throws.
    }
    // A job destroyed without CommitFile leaves the old content in place.
    QCOMPARE(ReadAll(path), QByteArray("old\r\n"));

    // A disk that fills while the lines are written.
    {
      const auto many = LatticeOf({"XX.X", ".XX.", "X.XX", "XXX."}, {"a", "b", "c", "d"});
      TResultJob job(*many, false);
      QVERIFY(job.OpenFile(path));
      // With the file size capped at 40 bytes the walk must stop by throwing runtime_error, and
      // CommitFile then fails with the limit's message.
      TFileSizeLimit limit(40);
      bool stopped = false;
      try {
        WalkAssociationRules(
            *many, [&](const TKXConcept &U, const TKXConcept &L) { job.WriteRuleToFile(U, L); }, 0);
      } catch (const std::runtime_error &) {
        stopped = true;
      }
      QVERIFY(stopped);
      QVERIFY(!job.CommitFile());
      QCOMPARE(job.ErrorString(), QString("File too large"));
    }
    QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
    // No hidden file starting with .kept.txt is left in the folder.
    QCOMPARE(QDir(FDir.path()).entryList({".kept.txt*"}, QDir::Files | QDir::Hidden), QStringList());

    TResultJob nowhere(*lat, false);
    // Opening in a missing folder fails with an error and creates no folders.
    QVERIFY(!nowhere.OpenFile(FDir.filePath("missing/folder/rules.txt")));
    QVERIFY(!nowhere.ErrorString().isEmpty());
    QVERIFY(!QFile::exists(FDir.filePath("missing")));
  }

  void editorTextInOneStep()
  {
    std::unique_ptr<QsciScintilla> editor(new QsciScintilla);
    editor->setUtf8(true);
    editor->setText("to be replaced");
    // The text is passed as UTF-8 bytes and must arrive decoded, as three lines.
    SetResultEditorText(editor.get(), "{gr\xc3\xb6\xc3\x9f"
                                      "e} -> {}\n{a} -> {b}\n{}");
    QCOMPARE(editor->lines(), 3);
    QCOMPARE(editor->text(), QString::fromUtf8("{größe} -> {}\n{a} -> {b}\n{}"));
    // Setting the text leaves nothing to undo.
    QVERIFY(!editor->isUndoAvailable());
    // Empty text clears the editor.
    SetResultEditorText(editor.get(), "");
    QCOMPARE(editor->text(), QString());
  }
};

QTEST_MAIN(TLatticeResultsTest)
#include "tst_LatticeResults.moc"
