/*
 * Tests TScintillaTextEdit, which writes into and reads from a QScintilla result editor made by
 * NewResultEditor: AppendLine adds a line, SetText replaces the whole text and Text reads it back.
 * An empty append counts as a line of its own, yet the first append into an empty editor leaves no
 * blank line above it. Once the editor is deleted, every call does nothing and Text gives an empty
 * string.
 */
#include "common/TestHome.h"
#include "scripting/ScriptTextEdit.h"

#include <Qsci/qsciscintilla.h>

#include <QtTest>

#include <memory>

class TScriptTextEditTest : public QObject {
  Q_OBJECT

private slots:
  void appendLineAddsLinesWithoutALeadingBlankOne()
  {
    std::unique_ptr<QsciScintilla> ed(NewResultEditor(nullptr));
    TScintillaTextEdit edit(ed.get());
    edit.AppendLine(QStringLiteral("first"));
    edit.AppendLine(QString());
    edit.AppendLine(QStringLiteral("third"));
    // Three appends make three lines joined by two breaks.
    QCOMPARE(edit.Text(), QStringLiteral("first\n\nthird"));
    QCOMPARE(ed->lines(), 3);
    edit.SetText(QStringLiteral("x"));
    QCOMPARE(ed->text(), QStringLiteral("x"));
  }

  // Each step: "=text" replaces the text, any other entry is a line to append.
  void emptyLinesCountAsLines_data()
  {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("an empty first line stays above the next") << QStringList{"", "a"} << "\na" << 2;
    QTest::newRow("two empty lines") << QStringList{"", ""} << "\n" << 2;
    QTest::newRow("one empty line") << QStringList{""} << "" << 1;
    QTest::newRow("after emptying the editor") << QStringList{"x", "=", "", "b"} << "\nb" << 2;
    QTest::newRow("after replacing the text") << QStringList{"=x", "", "b"} << "x\n\nb" << 3;
  }

  void emptyLinesCountAsLines()
  {
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    QFETCH(int, lines);
    std::unique_ptr<QsciScintilla> ed(NewResultEditor(nullptr));
    TScintillaTextEdit edit(ed.get());
    // A step "=" on its own empties the editor, after which the next append is again the first
    // line.
    for (const QString &step : steps)
      if (step.startsWith(u'='))
        edit.SetText(step.mid(1));
      else
        edit.AppendLine(step);
    QCOMPARE(edit.Text(), text);
    QCOMPARE(ed->lines(), lines);
  }

  void writesNothingOnceTheEditorIsGone()
  {
    auto *ed = NewResultEditor(nullptr);
    TScintillaTextEdit edit(ed);
    // The editor is deleted while the wrapper still refers to it, and the calls below must neither
    // crash nor write.
    delete ed;
    edit.AppendLine(QStringLiteral("lost"));
    edit.SetText(QStringLiteral("lost"));
    QCOMPARE(edit.Text(), QString());
  }

private:
  TTestHome FHome;
};

QTEST_MAIN(TScriptTextEditTest)
#include "tst_ScriptTextEdit.moc"
