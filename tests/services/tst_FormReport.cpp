/*
 * Exercises TMDIReport, the rich-text report window: closing with unsaved edits, saving as
 * OpenDocument or HTML, and reopening with formats, tables, images and page margins intact. It
 * also covers captions and titles, formatting actions, the font, paragraph, symbol, link and table
 * dialogs, printing, and menus. Prompts and modal dialogs are replaced by queued answers through
 * TPromptsOverride and TModalDialogsOverride, each in force while its guard lives. Each test
 * therefore pushes its answers before the call that asks. FHome supplies the folder for every file
 * written and the documents path Save As starts in.
 */
#include "common/CloseQuestion.h"
#include "common/FileSizeLimit.h"
#include "common/QueuedDialogs.h"
#include "common/TestHome.h"
#include "platform/QueuedPrompts.h"
#include "services/FormLogs.h"
#include "services/FormReport.h"
#include "services/ReportDialogs.h"
#include "services/ReportDocument.h"
#include "services/ReportStyles.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

class TFormReportTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;

private slots:
  void closeQuestion_data()
  {
    // The shared close rows gain the file the save dialog answers with: a name when the row
    // expects a save, empty otherwise. One extra row answers Yes and then cancels the dialog, so
    // the window stays open and nothing is saved.
    AddCloseQuestionColumns();
    QTest::addColumn<QString>("file"); // the save dialog's answer; empty cancels it
    AddCommonCloseRows([](QTestData &ARow, const TCloseCase &ACase) {
      ARow << (ACase.Saved ? QString("r.odt") : QString());
    });
    AddCloseRow({"Yes, save dialog cancelled", true, MR_Yes, false, false}) << QString();
  }

  void closeQuestion()
  {
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(QString, file);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    TQueuedPrompts prompts;
    TPromptsOverride usePrompts(prompts);
    TQueuedDialogs files;
    TModalDialogsOverride useFiles(files);
    // An empty answer stays empty so the dialog cancels; any other name is placed under the test
    // folder.
    const QString path = file.isEmpty() ? QString() : FHome.Path() + "/" + file;
    files.Files.push_back(path);
    // The close prompt is consumed only when there is something to save, which the count of asked
    // prompts checks below.
    QueueCloseAnswer(prompts, answer);

    TMDIReport report;
    if (modified)
      report.GetEditor()->textCursor().insertText("findings");
    QCOMPARE(report.IsModified(), modified);
    QCOMPARE(report.close(), closes);
    QCOMPARE(prompts.Asked().size(), size_t(modified ? 1 : 0));
    QCOMPARE(!path.isEmpty() && QFile::exists(path), saved);
    // The report stays modified only with edits, no save and an answer other than No. Yes followed
    // by a cancelled dialog stays modified, while No drops the flag.
    QCOMPARE(report.IsModified(), modified && !saved && answer != MR_No);
  }

  void savesOpenDocumentText()
  {
    TMDIReport report;
    report.GetEditor()->setHtml("<b>bold</b> and <i>italic</i>");
    const QString path = FHome.Path() + "/report.odt";
    // Export and save use the same path, and the file read below holds whatever the last export
    // wrote.
    QVERIFY(report.ExportToOdt(path));
    QVERIFY(report.SaveToFile(path));
    QVERIFY(report.ExportToOdt(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray content = saved.readAll();
    // OpenDocument files are ZIP archives, so they begin with "PK" and carry the text mimetype.
    QVERIFY(content.startsWith("PK"));
    QVERIFY(content.contains("application/vnd.oasis.opendocument.text"));
    QVERIFY(!report.IsModified());
    QCOMPARE(report.FileName(), path);
    // Saving into a folder that does not exist fails and keeps the old FileName. The message
    // starts with the path and runs past 60 characters, so a reason follows it.
    QVERIFY(!report.SaveToFile(FHome.Path() + "/missing/folder/report.odt"));
    QCOMPARE(report.FileName(), path);
    QVERIFY2(report.SaveError().startsWith("Cannot write file \"" + FHome.Path() +
                                           "/missing/folder/report.odt\". "),
             qPrintable(report.SaveError()));
    QVERIFY(report.SaveError().size() > 60);
    // A save that fails midway keeps the file saved before.
    const QByteArray before = content;
    // TFileSizeLimit limits the size of written files until its scope ends, so 20000 extra
    // characters cannot be saved. The earlier bytes must remain on disk and the report stays
    // modified.
    report.GetEditor()->textCursor().insertText(QString(20000, 'x'));
    {
      TFileSizeLimit limit(200);
      QVERIFY(!report.SaveToFile(path));
    }
    QVERIFY2(report.SaveError().contains("File too large"), qPrintable(report.SaveError()));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
    QVERIFY(report.IsModified());
  }

  void roundTripKeepsEveryKindOfContent()
  {
    TMDIReport report;
    QTextDocument *doc = report.GetEditor()->document();
    QTextCursor cursor(doc);
    // One document is built with each kind of content the HTML file has to carry: log text styles
    // by index, a centred paragraph, a link, a bordered table with a merged cell, a report
    // paragraph style, custom margins with a hanging indent, and an image.
    cursor.insertText("12:00:01", LogTextStyle(2));
    cursor.insertText(" Lattice built", LogTextStyle(0));
    cursor.insertBlock(LogParaStyle(1), LogTextStyle(1));
    cursor.insertText("Rules");
    QTextCharFormat link = LogTextStyle(4);
    link.setAnchorHref("https://example.org/c1");
    cursor.insertBlock(LogParaStyle(0), LogTextStyle(3));
    cursor.insertText("{a, b} ==> {c}");
    cursor.insertText(" concept 1", link);
    cursor.insertBlock();
    QTextTableFormat tableFormat;
    tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    QTextTable *table = cursor.insertTable(2, 3, tableFormat);
    // Cells fill row by row, with i/3 as row and i%3 as column. For i=4 that is row 1, column 1,
    // holding "X", which is then merged with column 2 into a span of 2.
    const char *cells[] = {"", "m1", "m2", "g1", "X", ""};
    for (int i = 0; i < 6; ++i)
      table->cellAt(i / 3, i % 3).firstCursorPosition().insertText(cells[i]);
    table->mergeCells(1, 1, 1, 2);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock(ReportParaStyle(2));
    cursor.insertText("begin end");
    QTextBlockFormat indented;
    indented.setLeftMargin(40);
    indented.setTextIndent(-20);
    indented.setRightMargin(15);
    cursor.insertBlock(indented);
    cursor.insertText("Indented ");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(5, 7, qRgb(200, 10, 20));
    // The image exists only as a document resource, so the round trip has to carry its pixels. One
    // pixel is set red to tell a real copy from a blank image.
    doc->addResource(QTextDocument::ImageResource, QUrl("Line diagram"), picture);
    QTextImageFormat image;
    image.setName("Line diagram");
    image.setWidth(40);
    image.setHeight(30);
    cursor.insertImage(image);

    // Uneven margins, one of them fractional, check that all four values survive the file.
    report.SetPageMargins(QMarginsF(25, 15, 30.5, 10));
    const QString path = FHome.Path() + "/findings.html";
    QVERIFY(report.SaveToFile(path));
    TMDIReport reopened;
    QVERIFY(reopened.OpenFile(path));
    QCOMPARE(reopened.PageMargins(), QMarginsF(25, 15, 30.5, 10));
    // The caption joins the title and the file name with " - ".
    QCOMPARE(reopened.Title(), QString("findings"));
    QCOMPARE(reopened.windowTitle(), QString("findings - findings.html"));
    QCOMPARE(reopened.FileName(), path);
    QVERIFY(!reopened.IsModified());
    // Opening the file puts it at the head of the recent-files list.
    QCOMPARE(ReportRecentFiles().value(0), path);
    QTextDocument *back = reopened.GetEditor()->document();
    QCOMPARE(back->toPlainText(), doc->toPlainText());

    const struct {
      const char *Text;
      QTextCharFormat Style;
    } runs[] = {{"12:00:01", LogTextStyle(2)},
                {"Lattice", LogTextStyle(0)},
                {"Rules", LogTextStyle(1)},
                {"==>", LogTextStyle(3)},
                {"concept", link}};
    for (const auto &run : runs) {
      QTextCursor probe = back->find(run.Text);
      QVERIFY2(!probe.isNull(), run.Text);
      const QTextCharFormat got = probe.charFormat();
      QCOMPARE(got.fontWeight(), run.Style.fontWeight());
      QCOMPARE(got.fontItalic(), run.Style.fontItalic());
      QCOMPARE(got.fontUnderline(), run.Style.fontUnderline());
      QCOMPARE(got.foreground().color(), run.Style.foreground().color());
      // Every run must come back at 10 points, whatever style it had.
      QCOMPARE(got.fontPointSize(), 10.0);
      QCOMPARE(got.anchorHref(), run.Style.anchorHref());
    }
    // The paragraph made with LogParaStyle(1) must come back centred.
    QVERIFY(back->find("Rules").blockFormat().alignment() & Qt::AlignHCenter);

    QTextCursor inTable = back->find("m2");
    QTextTable *tableBack = inTable.currentTable();
    QVERIFY(tableBack);
    QCOMPARE(tableBack->rows(), 2);
    QCOMPARE(tableBack->columns(), 3);
    QCOMPARE(tableBack->cellAt(1, 1).firstCursorPosition().block().text(), QString("X"));
    QCOMPARE(tableBack->cellAt(1, 1).columnSpan(), 2);
    QCOMPARE(ReportParaStyleOf(back->find("begin").blockFormat()), 2);
    const QTextBlockFormat indentedBack = back->find("Indented").blockFormat();
    QCOMPARE(indentedBack.leftMargin(), 40.0);
    QCOMPARE(indentedBack.textIndent(), -20.0);
    QCOMPARE(indentedBack.rightMargin(), 15.0);

    QImage found;
    // Walks every fragment of every block to find the image, then looks its name up as a resource
    // of the reopened document.
    for (QTextBlock block = back->begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) {
          const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
          QCOMPARE(f.width(), 40.0);
          found = back->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
        }
    QCOMPARE(found.size(), picture.size());
    QCOMPARE(found.pixel(5, 7), picture.pixel(5, 7));

    // A file that cannot be read leaves the open report as it was.
    QVERIFY(!reopened.OpenFile(FHome.Path() + "/none.html"));
    // SaveError also reports open failures and names the file.
    QVERIFY(reopened.SaveError().contains("none.html"));
    QCOMPARE(back->toPlainText(), doc->toPlainText());
  }

  // Saving pictures lets the window go on painting (events other than the user's are handled
  // meanwhile), and every picture comes back, one shown twice too.
  void savingPicturesLetsTheWindowPaint()
  {
    TMDIReport report;
    QTextDocument *doc = report.GetEditor()->document();
    const QRgb colours[] = {qRgb(200, 10, 20), qRgb(10, 20, 200)};
    for (int i = 0; i < 2; ++i) {
      QImage picture(1200, 1600, QImage::Format_RGB32);
      picture.fill(Qt::white);
      // The two pictures differ only in a coloured square shifted 50 pixels. Pixel (160,200) lies
      // inside both squares (x 100 to 400 and 150 to 450), so it reads red for Diagram 0 and blue
      // for Diagram 1.
      QPainter(&picture).fillRect(100 + 50 * i, 100, 300, 300, QColor(colours[i]));
      doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("Diagram %1").arg(i)), picture);
    }
    QTextCursor cursor(doc);
    // Diagram 0 is used twice, so both of its places must come back as the same picture.
    for (const char *name : {"Diagram 0", "Diagram 1", "Diagram 0"}) {
      QTextImageFormat image;
      image.setName(name);
      image.setWidth(120);
      image.setHeight(160);
      cursor.insertImage(image);
      cursor.insertText(" ");
    }
    int ticks = 0;
    QTimer ticking;
    connect(&ticking, &QTimer::timeout, this, [&] { ++ticks; });
    // A zero-interval timer fires only when the event loop runs, so a tick count above zero shows
    // events were handled during the save.
    ticking.start(0);
    const QString path = FHome.Path() + "/pictures.html";
    QVERIFY(report.SaveToFile(path));
    ticking.stop();
    QVERIFY(ticks > 0);
    QVERIFY(!report.IsModified());

    TMDIReport reopened;
    QVERIFY(reopened.OpenFile(path));
    const QTextDocument *back = reopened.GetEditor()->document();
    QList<QRgb> shown;
    for (QTextBlock block = back->begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) {
          const QString name = it.fragment().charFormat().toImageFormat().name();
          const QImage picture = back->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
          QCOMPARE(picture.size(), QSize(1200, 1600));
          shown.append(picture.pixel(160, 200));
        }
    // Order matters: the pictures must come back as red, blue, red, as inserted.
    QCOMPARE(shown, (QList<QRgb>{colours[0], colours[1], colours[0]}));
  }

  void pageMarginsInTheFile_data()
  {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QMarginsF>("margins");
    // The four values map in order to left, top, right and bottom. A missing tag, or content that
    // is not exactly four non-negative numbers, falls back to 20 on every side.
    const QMarginsF fallback(20, 20, 20, 20);
    QTest::newRow("given") << QByteArray("<meta name=\"page-margins\" content=\"10,12.5,0,30\" />")
                           << QMarginsF(10, 12.5, 0, 30);
    QTest::newRow("none") << QByteArray() << fallback;
    QTest::newRow("three values") << QByteArray("<meta name=\"page-margins\" content=\"10,12,0\" />")
                                  << fallback;
    QTest::newRow("negative") << QByteArray("<meta name=\"page-margins\" content=\"-5,10,10,10\" />")
                              << fallback;
    QTest::newRow("not a number") << QByteArray("<meta name=\"page-margins\" content=\"nan,10,10,10\" />")
                                  << fallback;
    QTest::newRow("five values") << QByteArray("<meta name=\"page-margins\" content=\"1,2,3,4,5\" />")
                                 << fallback;
  }

  void pageMarginsInTheFile()
  {
    QFETCH(QByteArray, head);
    QFETCH(QMarginsF, margins);
    TReportDocument doc;
    QMarginsF read;
    // ReportFromHtml fills doc and writes the margins it found through the pointer; the body text
    // must load in every case.
    ReportFromHtml("<html><head>" + head + "</head><body><p>text</p></body></html>", doc, &read);
    QCOMPARE(read, margins);
    QCOMPARE(doc.toPlainText(), QString("text"));
  }

  void titleAndClipboardAnswers()
  {
    TQueuedPrompts prompts;
    TPromptsOverride usePrompts(prompts);
    TMDIReport report;
    // A cancelled prompt leaves the default title.
    prompts.Push(TQueuedPrompts::Cancel());
    report.ActSetTitleExecute();
    QCOMPARE(report.windowTitle(), QString("Report"));
    prompts.Push(TQueuedPrompts::Text("Lattice notes"));
    report.ActSetTitleExecute();
    QCOMPARE(prompts.Asked().back().Title, QString("New report title"));
    QCOMPARE(report.windowTitle(), QString("Lattice notes"));
    QVERIFY(report.IsSupportClipboard());
    QVERIFY(report.IsSupportDelete());
    QVERIFY(!report.IsSupportPaste());
  }

  void styleKeysAndWhereSavingStarts()
  {
    TMDIReport report;
    // Each tooltip is the caption followed by its key sequence in brackets.
    const struct {
      const char *Action;
      QKeySequence Keys;
      const char *Tip;
    } keys[] = {{"RVEBold", QKeySequence::Bold, "Bold (Ctrl+B)"},
                {"RVEItalic", QKeySequence::Italic, "Italic (Ctrl+I)"},
                {"RVEUnderline", QKeySequence::Underline, "Underline (Ctrl+U)"},
                {"RVEFilervActionSave1", QKeySequence::Save, "Save (Ctrl+S)"},
                {"RVEEditrvActionCut1", QKeySequence::Cut, "Cut (Ctrl+X)"}};
    for (const auto &k : keys) {
      QCOMPARE(report.Action(k.Action)->shortcut(), k.Keys);
      QCOMPARE(report.Action(k.Action)->toolTip(), QString(k.Tip));
    }

    TQueuedDialogs files;
    TModalDialogsOverride useFiles(files);
    // An empty answer cancels Save As, so the call returns false. Only the proposed name is
    // checked: the title "Report" plus ".html" in the documents folder.
    files.Files.push_back(QString());
    QVERIFY(!report.ActSaveAsExecute());
    QCOMPARE(files.Requests.size(), 1);
    QCOMPARE(files.Requests.front().FileName, FHome.DocumentsPath() + "/Report.html");
  }

  void formattingActsOnTheSelection()
  {
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText("plain words");
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    // Selects "plain", positions 0 to 5. Bold must cover position 2 but not 8, in "words", while
    // alignment and bullets apply to the whole paragraph.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    report.Action("RVEBold")->trigger();
    report.Action("RVEAlignCenter")->trigger();
    report.Action("RVEBullets")->trigger();
    QTextCursor probe(editor->document());
    probe.setPosition(2);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
    probe.setPosition(8);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Normal));
    QVERIFY(probe.blockFormat().alignment() & Qt::AlignHCenter);
    QVERIFY(probe.currentList());
    // Triggering bullets again on a listed paragraph removes the list.
    report.Action("RVEBullets")->trigger();
    QVERIFY(!editor->textCursor().currentList());
  }
  void captionShowsFileAndModifiedMark()
  {
    TMDIReport report;
    QCOMPARE(report.windowTitle(), QString("Report"));
    report.GetEditor()->textCursor().insertText("x");
    // " *" marks unsaved edits; a successful save replaces it with " - " and the file name.
    QCOMPARE(report.windowTitle(), QString("Report *"));
    const QString path = FHome.Path() + "/notes.html";
    QVERIFY(report.SaveToFile(path));
    QCOMPARE(report.windowTitle(), QString("Report - notes.html"));
    TQueuedPrompts prompts;
    TPromptsOverride usePrompts(prompts);
    prompts.Push(TQueuedPrompts::Text("Findings"));
    report.Rename_UI();
    // Rename_UI offers the current title as the prompt's starting text.
    QCOMPARE(prompts.Asked().back().Text, QString("Report"));
    QCOMPARE(report.windowTitle(), QString("Findings - notes.html"));
    // Undoing past the save changes the document again, so the mark returns.
    report.GetEditor()->undo();
    QCOMPARE(report.windowTitle(), QString("Findings - notes.html *"));
    // A failed save keeps the mark.
    QVERIFY(!report.SaveToFile(FHome.Path() + "/missing/notes.html"));
    QCOMPARE(report.windowTitle(), QString("Findings - notes.html *"));
  }

  void failedOpenKeepsTheReport_data()
  {
    QTest::addColumn<QString>("file"); // below the test folder, or a device
    QTest::addColumn<QByteArray>("content");
    // Rows cover an empty file, binary bytes, HTML cut off inside the head, a missing path, a FIFO
    // made by the test and a character device; every one must fail to open.
    QTest::newRow("empty") << "/bad.html" << QByteArray();
    QTest::newRow("binary") << "/bad.html" << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10);
    QTest::newRow("cut short") << "/bad.html" << QByteArray("<html><head><meta name=\"qrichtext\" content=\"1\" />");
    QTest::newRow("missing") << "/none.html" << QByteArray();
    QTest::newRow("FIFO") << "/pipe.html" << QByteArray();
    // Paths under /dev/ are used as they stand; all others are placed under the test folder.
    QTest::newRow("device") << "/dev/zero" << QByteArray();
  }

  void failedOpenKeepsTheReport()
  {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    const QString first = FHome.Path() + "/first.html";
    {
      // The writer is scoped so its file is saved and the window is gone before the report under
      // test opens it.
      TMDIReport writer;
      writer.GetEditor()->textCursor().insertText("kept text");
      QVERIFY(writer.SaveToFile(first));
    }
    TMDIReport report;
    const QTextDocument *initial = report.GetEditor()->document();
    // Default font and text option are taken before any open, to compare with the document the
    // open installs.
    const QFont font = initial->defaultFont();
    const QTextOption option = initial->defaultTextOption();
    QVERIFY(report.OpenFile(first));
    // The opened document keeps the editor's settings and is followed like the first one.
    const QTextDocument *opened = report.GetEditor()->document();
    QCOMPARE(opened->defaultFont(), font);
    QCOMPARE(opened->defaultTextOption().tabStopDistance(), option.tabStopDistance());
    QCOMPARE(opened->defaultTextOption().textDirection(), option.textDirection());
    report.GetEditor()->textCursor().insertText("more ");
    QVERIFY(report.IsModified());
    const QString caption = report.windowTitle();
    QCOMPARE(caption, QString("first - first.html *"));

    const QString path = file.startsWith("/dev/") ? file : FHome.Path() + file;
    if (file == "/bad.html") {
      QFile bad(path);
      QVERIFY(bad.open(QIODevice::WriteOnly));
      bad.write(content);
    } else if (file == "/pipe.html") {
      // mkfifo makes a named pipe at the path with no writer; the open must still return false.
      QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    QVERIFY(!report.OpenFile(path));
    QVERIFY2(report.SaveError().contains(path), qPrintable(report.SaveError()));
    // The same document object stays in the editor, and the unsaved edit, file name, title,
    // caption and modified flag are all unchanged.
    QCOMPARE(report.GetEditor()->document(), opened);
    QCOMPARE(report.GetEditor()->toPlainText(), QString("more kept text"));
    QCOMPARE(report.FileName(), first);
    QCOMPARE(report.Title(), QString("first"));
    QCOMPARE(report.windowTitle(), caption);
    QVERIFY(report.IsModified());
    // /dev/zero is a system device and is left alone; the other paths are removed so the next row
    // starts clean.
    if (file != "/dev/zero")
      QFile::remove(path);
  }

  void logEntriesStartTheirOwnParagraph_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<QStringList>("blocks");
    // Each row puts the caret in "Findings" at a position, and the entries split the text there.
    // At 4 the blocks become "Find", the two entries, then "ings".
    const QString one = "2016-03-04, 09:05:07.0042 first";
    const QString two = "2016-03-04, 09:05:08.0001 second";
    QTest::newRow("empty report") << QString() << 0 << QStringList({one, two});
    QTest::newRow("after text") << "Findings" << 8 << QStringList({"Findings", one, two});
    QTest::newRow("inside text") << "Findings" << 4 << QStringList({"Find", one, two, "ings"});
    QTest::newRow("before text") << "Findings" << 0 << QStringList({one, two, "Findings"});
  }

  void logEntriesStartTheirOwnParagraph()
  {
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(QStringList, blocks);
    TFrmLogs logs;
    // Each stamp is followed by its text, giving the log two entries. Selecting all makes the log
    // cursor carry both.
    logs.AppendTimeStamp("2016-03-04, 09:05:07.0042 ");
    logs.AppendText("first");
    logs.AppendTimeStamp("2016-03-04, 09:05:08.0001 ");
    logs.AppendText("second");
    logs.RVViewLog()->selectAll();

    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText(text);
    QTextCursor cursor = editor->textCursor();
    // The caret's paragraph is centred, as the one after a context matrix is.
    cursor.setBlockFormat(ReportParaStyle(1));
    cursor.setPosition(at);
    editor->setTextCursor(cursor);
    // The log view's cursor, with its selection, is what the report inserts at its own caret.
    report.InsertParagraphs(logs.RVViewLog()->textCursor());
    QStringList got;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
      got.append(block.text());
      // Each entry keeps the log's paragraph format; the text around keeps its own.
      const bool entry = block.text().startsWith("2016");
      const QTextBlockFormat expected = entry ? LogParaStyle(2) : ReportParaStyle(1);
      // Only left margin and alignment are compared, enough to tell the log's paragraph style from
      // the centred report one.
      QVERIFY2(block.blockFormat().leftMargin() == expected.leftMargin() &&
                   block.blockFormat().alignment() == expected.alignment(),
               qPrintable(block.text()));
    }
    QCOMPARE(got, blocks);
    // The stamps keep their style, and one undo takes the entries out again.
    QCOMPARE(editor->document()->find("09:05:08").charFormat().fontWeight(), int(QFont::Bold));
    // A single undo reverts the whole insertion, leaving the original text.
    editor->undo();
    QCOMPARE(editor->toPlainText(), text);
  }

  void printsThroughThePrintDialog()
  {
    TQueuedDialogs dialogs;
    TModalDialogsOverride useDialogs(dialogs);
    TMDIReport report;
    QTextCursor cursor = report.GetEditor()->textCursor();
    // 150 lines are enough for more than one page, which the page counts below rely on.
    for (int i = 0; i < 150; ++i)
      cursor.insertText(QStringLiteral("Rule %1\n").arg(i));
    const QString pdf = FHome.Path() + "/printed.pdf";
    // The queued callback runs on the dialog before it is accepted and sends the output to a PDF
    // file instead of a printer.
    dialogs.PushResult(QDialog::Accepted, [&](QDialog &ADialog) {
      auto &print = static_cast<QPrintDialog &>(ADialog);
      print.printer()->setOutputFormat(QPrinter::PdfFormat);
      print.printer()->setOutputFileName(pdf);
    });
    QVERIFY(report.ActPrintExecute());
    QCOMPARE(dialogs.Shown, QStringList({"PrintDialog"}));
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QByteArray whole = printed.readAll();
    QVERIFY(whole.startsWith("%PDF"));
    printed.close();
    // No result is queued for this call, and it is expected to return false.
    QVERIFY(!report.ActPrintExecute());
    // A page range chosen in the dialog prints those pages only.
    dialogs.PushResult(QDialog::Accepted, [&](QDialog &ADialog) {
      QPrinter *printer = static_cast<QPrintDialog &>(ADialog).printer();
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(pdf);
      printer->setPrintRange(QPrinter::PageRange);
      printer->setFromTo(2, 2);
    });
    QVERIFY(report.ActPrintExecute());
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QByteArray one = printed.readAll();
    // "/Type /Page" followed by a newline is counted as the marker of one page, so the full print
    // has several and the range 2 to 2 has exactly one.
    QVERIFY(whole.count("/Type /Page\n") > 1);
    QCOMPARE(one.count("/Type /Page\n"), 1);

    int pages = 0;
    dialogs.PushResult(QDialog::Rejected, [&](QDialog &ADialog) {
      auto *view = ADialog.findChild<QPrintPreviewWidget *>();
      QVERIFY(view);
      // The preview is rendered inside the callback, before the rejected dialog closes, so its
      // page count can still be read.
      view->updatePreview();
      pages = view->pageCount();
    });
    report.ActPrintPreviewExecute();
    QCOMPARE(dialogs.Shown.back(), QString("PrintPreviewDialog"));
    QVERIFY(pages >= 2);
  }

  void menuBarHoldsTheActions_data()
  {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("actions");
    // Each row lists object names the menu must contain; the menu may hold other actions too.
    QTest::newRow("File") << "File"
                          << QStringList({"RVEFilervActionOpen1", "RVEFilervActionSave1",
                                          "RVEFilervActionSaveAs1", "RVEFilervActionPrintPreview1",
                                          "RVEFilervActionPrint1"});
    QTest::newRow("Edit") << "Edit"
                          << QStringList({"RVEEditrvActionUndo1", "RVEEditrvActionCut1",
                                          "RVEEditrvActionCopy1", "RVEEditrvActionPaste1",
                                          "RVEEditrvActionSelectAll1"});
    QTest::newRow("Format") << "Format"
                            << QStringList({"RVEFont", "RVEParagraph", "RVEClearFormat", "RVEListStyle",
                                            "ActShowAllStyles"});
    QTest::newRow("Table") << "Table"
                           << QStringList({"RVEInsertTable", "RVETableInsertRowsBelow", "RVETableDeleteCols",
                                           "RVETableCellMerge", "RVETableCellSplit"});
    QTest::newRow("Insert") << "Insert"
                            << QStringList({"RVEInsertPicture", "RVEInsertSymbol", "RVEInsertHyperlink"});
  }

  void menuBarHoldsTheActions()
  {
    QFETCH(QString, menu);
    QFETCH(QStringList, actions);
    TMDIReport report;
    QMenu *found = report.MenuNamed(menu);
    QVERIFY(found);
    QStringList names;
    for (QAction *action : found->actions())
      names.append(action->objectName());
    for (const QString &name : actions)
      QVERIFY2(names.contains(name), qPrintable(name));
  }

  void dialogsChangeTheSelection()
  {
    TQueuedDialogs dialogs;
    TModalDialogsOverride useDialogs(dialogs);
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText("alpha beta");
    QTextCursor word(editor->document());
    word.setPosition(0);
    word.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(word);

    dialogs.PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      // The font is set to 14 points. Only the selected "alpha" at 0 to 5 changes, while "beta"
      // keeps the 10-point size.
      QFont font("Liberation Mono");
      font.setPointSize(14);
      static_cast<QFontDialog &>(ADialog).setCurrentFont(font);
    });
    report.ActFontExecute();
    QTextCursor probe(editor->document());
    probe.setPosition(2);
    QCOMPARE(probe.charFormat().fontPointSize(), 14.0);
    probe.setPosition(8);
    QCOMPARE(probe.charFormat().fontPointSize(), 10.0);

    // cm is pixels per centimetre at the editor's logical DPI. The dialog takes centimetres and
    // the block stores rounded pixels: left indent 1 gives round(cm), first line -2 comes back as
    // -round(cm), and space after 0.5 gives round(0.5*cm). Alignment index 2 is right.
    const double cm = editor->logicalDpiX() / 2.54;
    dialogs.PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      auto &paragraph = static_cast<TReportParagraphDialog &>(ADialog);
      paragraph.Alignment->setCurrentIndex(2);
      paragraph.LeftIndent->setValue(1);
      paragraph.FirstLine->setValue(-2);
      paragraph.SpaceAfter->setValue(0.5);
    });
    report.ActParagraphExecute();
    const QTextBlockFormat block = editor->document()->begin().blockFormat();
    QVERIFY(block.alignment() & Qt::AlignRight);
    QCOMPARE(block.leftMargin(), std::round(cm));
    QCOMPARE(block.textIndent(), -std::round(cm));
    QCOMPARE(block.bottomMargin(), std::round(0.5 * cm));

    // A cancelled dialog changes nothing.
    const QString before = editor->toHtml();
    report.ActFontExecute();
    report.ActParagraphExecute();
    QCOMPARE(editor->toHtml(), before);
    // Every dialog is recorded by name when shown, the cancelled ones included.
    QCOMPARE(dialogs.Shown, QStringList({"FontDialog", "ParagraphDialog", "FontDialog", "ParagraphDialog"}));
  }

  void insertsSymbolsLinksAndTables()
  {
    TQueuedDialogs dialogs;
    TModalDialogsOverride useDialogs(dialogs);
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText("see ");
    editor->moveCursor(QTextCursor::End);

    dialogs.PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      // The symbol must be selectable in the dialog; accepting inserts it at the caret.
      QVERIFY(static_cast<TReportSymbolDialog &>(ADialog).Select("\u2286"));
    });
    report.ActInsertSymbolExecute();
    QCOMPARE(editor->toPlainText(), QString("see \u2286"));

    dialogs.PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      auto &link = static_cast<TReportLinkDialog &>(ADialog);
      link.Text->setText(" the lattice");
      link.Target->setText("example.org/lattice");
    });
    report.ActInsertHyperlinkExecute();
    QCOMPARE(editor->toPlainText(), QString("see \u2286 the lattice"));
    const QTextCharFormat linked = editor->document()->find("lattice").charFormat();
    QCOMPARE(linked.anchorHref(), QString("http://example.org/lattice"));
    // Style index 4 is the link style, the same index LogTextStyle used for the link in the round
    // trip.
    QCOMPARE(ReportTextStyleOf(linked), 4);
    // Text typed right after the link must not carry its address.
    editor->textCursor().insertText(" next");
    QVERIFY(editor->document()->find("next").charFormat().anchorHref().isEmpty());

    // An empty address takes the link off the selection.
    QTextCursor select = editor->document()->find("the lattice");
    editor->setTextCursor(select);
    dialogs.PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      // Opening the dialog on a linked selection shows the existing address.
      QCOMPARE(static_cast<TReportLinkDialog &>(ADialog).Target->text(),
               QString("http://example.org/lattice"));
      static_cast<TReportLinkDialog &>(ADialog).Target->clear();
    });
    report.ActInsertHyperlinkExecute();
    QVERIFY(editor->document()->find("lattice").charFormat().anchorHref().isEmpty());

    editor->moveCursor(QTextCursor::End);
    dialogs.PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      auto &table = static_cast<TReportTableDialog &>(ADialog);
      // After the table is inserted the caret sits inside it, so the row action that follows acts
      // on that table.
      table.Rows->setValue(2);
      table.Columns->setValue(4);
    });
    report.ActInsertTableExecute();
    QTextTable *table = editor->textCursor().currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 4);
    report.Action("RVETableInsertRowsBelow")->trigger();
    QCOMPARE(table->rows(), 3);
  }

  void listStyleChoice()
  {
    TQueuedPrompts prompts;
    TPromptsOverride usePrompts(prompts);
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText("one");
    // Index 7 in the list of styles gives lower Roman. A cancel leaves the list in place, and
    // index 0 removes it.
    prompts.Push(TQueuedPrompts::Index(7));
    report.ActListStyleExecute();
    QVERIFY(editor->textCursor().currentList());
    QCOMPARE(editor->textCursor().currentList()->format().style(), QTextListFormat::ListLowerRoman);
    prompts.Push(TQueuedPrompts::Cancel());
    report.ActListStyleExecute();
    QVERIFY(editor->textCursor().currentList());
    prompts.Push(TQueuedPrompts::Index(0));
    report.ActListStyleExecute();
    QVERIFY(!editor->textCursor().currentList());
  }
};

QTEST_MAIN(TFormReportTest)
#include "tst_FormReport.moc"
