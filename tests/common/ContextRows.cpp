/*
 * Builds contexts from rows of 'X' characters, with one object per row and one attribute per
 * column, and draws contexts back the same way.
 */
#include "common/ContextRows.h"

TKXContext ContextFromRows(const std::vector<std::string> &ARows, int32_t AAttrs)
{
  TKXContext con;
  // Negative AAttrs takes the first row's length, or 0 with no rows: {"X.X", "X"} gives 2 objects,
  // 3 attributes, and set cells (0,0), (0,2), (1,0).
  const int32_t attrs = AAttrs >= 0 ? AAttrs : ARows.empty() ? 0 : int32_t(ARows[0].size());
  con.GenerateStdObjsAttrs(int32_t(ARows.size()), attrs);
  for (size_t i = 0; i < ARows.size(); ++i)
    for (size_t j = 0; j < ARows[i].size() && int32_t(j) < attrs; ++j)
      if (ARows[i][j] == 'X')
        con.SetElem(int32_t(i), int32_t(j), true);
  return con;
}

TKXContext ContextFromRows(const QStringList &ARows, const QStringList &AAttrNames)
{
  std::vector<std::string> rows;
  for (const QString &row : ARows)
    rows.push_back(row.toStdString());
  // With no rows the names set the attribute count; otherwise the first row does, and surplus
  // names are dropped.
  TKXContext con = ContextFromRows(rows, ARows.isEmpty() ? int32_t(AAttrNames.size()) : -1);
  for (int32_t j = 0; j < int32_t(AAttrNames.size()) && j < con.AttrsCount(); ++j)
    con.Attributes()[size_t(j)]->SetName(AAttrNames[j].toStdString());
  return con;
}

QStringList Rows(const TKXContextBase &ACon)
{
  QStringList rows;
  for (int32_t r = 0; r < ACon.ObjsCount(); ++r) {
    QString row;
    for (int32_t c = 0; c < ACon.AttrsCount(); ++c)
      row += ACon.GetElem(r, c) ? 'X' : '.';
    rows.append(row);
  }
  return rows;
}
