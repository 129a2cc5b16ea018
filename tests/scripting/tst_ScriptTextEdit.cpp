#include "common/TestHome.h"
#include "scripting/ScriptTextEdit.h"

#include <Qsci/qsciscintilla.h>

#include <QtTest>

#include <memory>

class TScriptTextEditTest : public QObject
{
  Q_OBJECT

private slots:
  void appendLineAddsLinesWithoutALeadingBlankOne()
  {
    std::unique_ptr<QsciScintilla> ed(NewResultEditor(nullptr));
    TScintillaTextEdit edit(ed.get());
    edit.AppendLine(QStringLiteral("first"));
    edit.AppendLine(QString());
    edit.AppendLine(QStringLiteral("third"));
    QCOMPARE(edit.Text(), QStringLiteral("first\n\nthird"));
    QCOMPARE(ed->lines(), 3);
    edit.SetText(QStringLiteral("x"));
    QCOMPARE(ed->text(), QStringLiteral("x"));
  }

  void writesNothingOnceTheEditorIsGone()
  {
    auto *ed = NewResultEditor(nullptr);
    TScintillaTextEdit edit(ed);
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
