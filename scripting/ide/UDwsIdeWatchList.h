#pragma once

#include <QString>
#include <QStringList>

class TPasDebugger;

// The user's watch expressions, kept sorted by text (letter case first ignored, then compared);
// equal texts may appear more than once. Indexes are positions in that order.
class TDwsIdeWatchList {
public:
  int Count() const { return static_cast<int>(FExpressions.size()); }
  const QString &Expression(int AIndex) const { return FExpressions.at(AIndex); }
  const QStringList &Expressions() const { return FExpressions; }

  int Add(const QString &AExpression); // the new watch's index
  // Gives watch AIndex a new text; its new index. An index out of range changes nothing (-1).
  int SetExpression(int AIndex, const QString &AExpression);
  bool Delete(int AIndex); // false for an index out of range
  void Assign(const QStringList &AExpressions);
  void Clear() { FExpressions.clear(); }

  // The watch's value in the debugger's paused run: strings quoted, a failed evaluation as the
  // message and the exception class; "[Process not accessible]" without a paused run.
  QString ValueText(const TPasDebugger *ADebugger, int AIndex) const;

private:
  QStringList FExpressions;
};
