/*
 * Keeps watch expressions ordered case-insensitively, with case-sensitive tie-breaking, and
 * inserts each new one after any equal entries. Editing deletes a watch and adds it again, so it
 * moves to its sorted place.
 */
#include "UDwsIdeWatchList.h"

#include "engine/PasDebugger.h"

#include <algorithm>

namespace {

bool WatchLess(const QString &A, const QString &B)
{
  const int byText = A.compare(B, Qt::CaseInsensitive);
  // For example, "abc" and "ABC" are equal when case is ignored, so code-point order decides and
  // "ABC" comes first.
  return byText != 0 ? byText < 0 : A < B;
}

} // namespace

int TDwsIdeWatchList::Add(const QString &AExpression)
{
  // upper_bound places a duplicate after the existing equal texts.
  const auto at = std::upper_bound(FExpressions.begin(), FExpressions.end(), AExpression, WatchLess);
  const auto index = at - FExpressions.begin();
  FExpressions.insert(index, AExpression);
  return static_cast<int>(index);
}

int TDwsIdeWatchList::SetExpression(int AIndex, const QString &AExpression)
{
  if (!Delete(AIndex))
    return -1;
  return Add(AExpression);
}

bool TDwsIdeWatchList::Delete(int AIndex)
{
  if (AIndex < 0 || AIndex >= Count())
    return false;
  FExpressions.removeAt(AIndex);
  return true;
}

void TDwsIdeWatchList::Assign(const QStringList &AExpressions)
{
  FExpressions = AExpressions;
  std::stable_sort(FExpressions.begin(), FExpressions.end(), WatchLess);
}

QString TDwsIdeWatchList::ValueText(const TPasDebugger *ADebugger, int AIndex) const
{
  if (!ADebugger || ADebugger->State() != TPasDebugState::Paused || AIndex < 0 || AIndex >= Count())
    return QStringLiteral("[Process not accessible]");
  return ADebugger->Evaluate(FExpressions.at(AIndex));
}
