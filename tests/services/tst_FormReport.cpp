#include "common/FileSizeLimit.h"
#include "common/QueuedDialogs.h"
#include "common/TestHome.h"
#include "platform/QueuedPrompts.h"
#include "services/FormLogs.h"
#include "services/FormReport.h"

#include <QAction>
#include <QFile>
#include <QTextEdit>
#include <QtTest>

class TFormReportTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;

private slots:
  void closeQuestion_data()
  {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("file"); // the save dialog's answer; empty cancels it
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("not modified") << false << int(MR_None) << QString() << true << false;
    QTest::newRow("Yes, saved") << true << int(MR_Yes) << QString("r.odt") << true << true;
    QTest::newRow("Yes, save dialog cancelled") << true << int(MR_Yes) << QString() << false << false;
    QTest::newRow("No") << true << int(MR_No) << QString() << true << false;
    QTest::newRow("Cancel") << true << int(MR_Cancel) << QString() << false << false;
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
    const QString path = file.isEmpty() ? QString() : FHome.Path() + "/" + file;
    files.Files.push_back(path);
    if (answer != MR_None)
      prompts.Push(TQueuedPrompts::Button(TModalResult(answer)));

    TMDIReport report;
    if (modified)
      report.GetEditor()->textCursor().insertText("findings");
    QCOMPARE(report.IsModified(), modified);
    QCOMPARE(report.close(), closes);
    QCOMPARE(prompts.Asked().size(), size_t(modified ? 1 : 0));
    QCOMPARE(!path.isEmpty() && QFile::exists(path), saved);
    QCOMPARE(report.IsModified(), modified && !saved && answer != MR_No);
  }

  void savesOpenDocumentText()
  {
    TMDIReport report;
    report.GetEditor()->setHtml("<b>bold</b> and <i>italic</i>");
    const QString path = FHome.Path() + "/report.odt";
    QVERIFY(report.SaveToFile(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray content = saved.readAll();
    QVERIFY(content.startsWith("PK"));
    QVERIFY(content.contains("application/vnd.oasis.opendocument.text"));
    QVERIFY(!report.IsModified());
    QCOMPARE(report.FileName(), path);
    QVERIFY(!report.SaveToFile(FHome.Path() + "/missing/folder/report.odt"));
    QCOMPARE(report.FileName(), path);
    QVERIFY2(report.SaveError().startsWith("Cannot write file \"" + FHome.Path() +
                                           "/missing/folder/report.odt\". "),
             qPrintable(report.SaveError()));
    QVERIFY(report.SaveError().size() > 60);
    // A save that fails midway keeps the file saved before.
    const QByteArray before = content;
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

  void titleAndClipboardAnswers()
  {
    TQueuedPrompts prompts;
    TPromptsOverride usePrompts(prompts);
    TMDIReport report;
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
    const struct {
      const char *Action;
      QKeySequence Keys;
    } keys[] = {{"RVEBold", QKeySequence::Bold},
                {"RVEItalic", QKeySequence::Italic},
                {"RVEUnderline", QKeySequence::Underline}};
    for (const auto &k : keys)
      QCOMPARE(report.EditorAction(k.Action)->shortcut(), k.Keys);

    TQueuedDialogs files;
    TModalDialogsOverride useFiles(files);
    files.Files.push_back(QString());
    QVERIFY(!report.ActSaveAsExecute());
    QCOMPARE(files.Requests.size(), 1);
    QCOMPARE(files.Requests.front().FileName, FHome.DocumentsPath() + "/Report.odt");
  }

  void formattingActsOnTheSelection()
  {
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText("plain words");
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    report.EditorAction("RVEBold")->trigger();
    report.EditorAction("RVEAlignCenter")->trigger();
    report.EditorAction("RVEBullets")->trigger();
    QTextCursor probe(editor->document());
    probe.setPosition(2);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
    probe.setPosition(8);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Normal));
    QVERIFY(probe.blockFormat().alignment() & Qt::AlignHCenter);
    QVERIFY(probe.currentList());
    report.EditorAction("RVEBullets")->trigger();
    QVERIFY(!editor->textCursor().currentList());
  }
};

QTEST_MAIN(TFormReportTest)
#include "tst_FormReport.moc"
