/*
 * Falls back to QTextEdit's own insertion unless a set handler returns true.
 */
#include "services/ReportEditor.h"

#include <QMimeData>

void TReportEditor::insertFromMimeData(const QMimeData *ASource)
{
  if (ASource && FInsertHandler && FInsertHandler(*ASource))
    return;
  QTextEdit::insertFromMimeData(ASource);
}
