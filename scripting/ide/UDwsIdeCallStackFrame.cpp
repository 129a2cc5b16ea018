/*
 * Shows the debugger's call stack as read-only text, one line per frame, under a title. Redraw
 * asks the debugger, reached through the IDE interface, for its stack and rebuilds the whole text
 * each time it is called.
 */
#include "scripting/ide/UDwsIdeCallStackFrame.h"

#include "scripting/ide/UDwsIdeDefs.h"
#include "scripting/ide/UDwsIdeFrameParts.h"
#include "scripting/ide/UDwsIdeDebugger.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

QString CallFrameText(const TPasCallFrame &AFrame)
{
  const QString name = AFrame.Routine.isEmpty() ? QStringLiteral("Main program") : AFrame.Routine;
  // The file is left out when it is empty or is the main module, so only frames in other units
  // name it.
  if (AFrame.Pos.File.isEmpty() || AFrame.Pos.File == IdeMainModule)
    return QStringLiteral("%1 (line %2)").arg(name, QString::number(AFrame.Pos.Line));
  return QStringLiteral("%1 (%2, line %3)").arg(name, AFrame.Pos.File, QString::number(AFrame.Pos.Line));
}

TDwsIdeCallStackFrame::TDwsIdeCallStackFrame(IDwsIde &ADwsIde, QWidget *AParent)
  : QWidget(AParent), FDwsIde(ADwsIde)
{
  setObjectName(QStringLiteral("DwsIdeCallStackFrame"));
  FTitle = MakeFrameTitle(QStringLiteral("Call Stack"), this);
  FMemo = new QPlainTextEdit(this);
  FMemo->setObjectName(QStringLiteral("memCallStack"));
  FMemo->setReadOnly(true);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FTitle);
  layout->addWidget(FMemo, 1);
}

void TDwsIdeCallStackFrame::Redraw()
{
  QStringList lines;
  const TDwsIdeDebugger &debugger = FDwsIde.DwsIde_GetDebugger();
  // Outside a pause no lines are gathered, and setting the empty text clears the memo.
  if (debugger.IsPaused())
    for (const TPasCallFrame &frame : debugger.CallStack())
      lines << CallFrameText(frame);
  FMemo->setPlainText(lines.join(u'\n'));
}
