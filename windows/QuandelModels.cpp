/*
 * Two Qt table models for the query and concept windows. TQueryRulesModel reads rules from a
 * TXMLRules it only references and keeps its own tick per row in FTicked; its row count is the
 * size of FTicked, so the grid is empty until Reload runs and keeps that size until the next
 * Reload. TNodeMembersModel copies a set's members on Fill and keeps a parallel check flag per
 * member. Member texts come from the FTextOf callback each time a view asks, which is why Refresh
 * re-signals every cell. Views change ticks and checks only through setData on the check column.
 */
#include "windows/QuandelModels.h"

#include "windows/KXXMLRules.h"

#include <QFont>

TQueryRulesModel::TQueryRulesModel(const TXMLRules &ARules, QObject *AParent)
  : QAbstractTableModel(AParent), FRules(ARules)
{}

void TQueryRulesModel::Reload()
{
  // The reset has to bracket the rebuild so views drop every cached index before FTicked changes
  // size.
  beginResetModel();
  // FTicked is resized to the rule count and zeroed, then each rule's IsInQuery is copied. For
  // example, three rules with only the second in the query give {0, 1, 0}.
  FTicked.assign(size_t(FRules.Count()), 0);
  for (int i = 0; i < FRules.Count(); ++i)
    FTicked[size_t(i)] = FRules.GetRule(i)->IsInQuery;
  endResetModel();
}

int TQueryRulesModel::IndexInQuery(int ARow) const
{
  const TXMLRule *rule = FRules.GetRule(ARow);
  // The +1 lets 0 mean "not in the query": a rule at query position 0 shows 1. SetTicked and flags
  // both use 0 here as the gate, and a row with no rule also gives 0.
  return rule && rule->IsInQuery ? rule->IndexInQuery + 1 : 0;
}

bool TQueryRulesModel::IsTicked(int ARow) const
{
  return ARow >= 0 && ARow < int(FTicked.size()) && FTicked[size_t(ARow)];
}

bool TQueryRulesModel::SetTicked(int ARow, bool AValue)
{
  // Out-of-range rows and rules outside the query are refused. That is the same gate flags uses to
  // disable the check box.
  if (ARow < 0 || ARow >= int(FTicked.size()) || IndexInQuery(ARow) <= 0)
    return false;
  // The signals are sent only on a real change. The result is true even when the tick was already
  // AValue, so true means accepted, not changed.
  if (bool(FTicked[size_t(ARow)]) != AValue) {
    FTicked[size_t(ARow)] = AValue;
    emit dataChanged(index(ARow, ColQuery), index(ARow, ColQuery));
    emit TicksChanged();
  }
  return true;
}

int TQueryRulesModel::rowCount(const QModelIndex &AParent) const
{
  // This is a flat table: a valid parent would be a cell, and cells have no children.
  return AParent.isValid() ? 0 : int(FTicked.size());
}

int TQueryRulesModel::columnCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : ColCount;
}

QVariant TQueryRulesModel::data(const QModelIndex &AIndex, int ARole) const
{
  const TXMLRule *rule = FRules.GetRule(AIndex.row());
  // Both bounds are checked because the rule count can differ from FTicked until the next Reload.
  if (!rule || AIndex.row() >= int(FTicked.size()))
    return {};
  // Only the Query column has a check state, and it comes from the model's own ticks, not from the
  // rule.
  if (ARole == Qt::CheckStateRole && AIndex.column() == ColQuery)
    return IsTicked(AIndex.row()) ? Qt::Checked : Qt::Unchecked;
  // Tooltips get the same text as the display, so a long rule text can still be read.
  if (ARole != Qt::DisplayRole && ARole != Qt::ToolTipRole)
    return {};
  switch (AIndex.column()) {
  case ColIndex: return IndexInQuery(AIndex.row());
  case ColId: return rule->id;
  case ColType:
    // An RType outside RuleTypeNames shows as an empty text rather than indexing out of range.
    return rule->RType >= 0 && rule->RType < RuleTypeNames.size() ? RuleTypeNames[rule->RType] : QString();
  case ColName: return rule->Name;
  case ColRule: return rule->RContent;
  default: return {};
  }
}

bool TQueryRulesModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
  if (ARole != Qt::CheckStateRole || AIndex.column() != ColQuery)
    return false;
  // Any value other than Qt::Checked unticks the row. SetTicked still refuses rows outside the
  // query.
  return SetTicked(AIndex.row(), AValue.toInt() == Qt::Checked);
}

QVariant TQueryRulesModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  if (ARole != Qt::DisplayRole)
    return {};
  if (AOrientation == Qt::Vertical)
    return ASection + 1;
  // The captions must stay in the order of the column enum, since ASection indexes them directly.
  static const char *const captions[ColCount] = {"Index in Query", "Query", "id", "Type", "Name", "Rule"};
  return ASection >= 0 && ASection < ColCount ? QString(captions[ASection]) : QVariant();
}

Qt::ItemFlags TQueryRulesModel::flags(const QModelIndex &AIndex) const
{
  Qt::ItemFlags result = QAbstractTableModel::flags(AIndex);
  if (AIndex.column() == ColQuery) {
    result |= Qt::ItemIsUserCheckable;
    // Disabling keeps views from offering a tick that SetTicked would refuse anyway.
    if (IndexInQuery(AIndex.row()) <= 0)
      result &= ~Qt::ItemIsEnabled;
  }
  return result;
}

TNodeMembersModel::TNodeMembersModel(const QString &ACaption, TTextOf ATextOf, QObject *AParent)
  : QAbstractTableModel(AParent), FCaption(ACaption), FTextOf(std::move(ATextOf))
{}

void TNodeMembersModel::Fill(const TIntSet *ASet)
{
  beginResetModel();
  // A null set gives no rows. Every Fill clears all checks, even for members that were checked
  // before.
  FMembers = ASet ? ASet->ExportAsArray() : TIntArr();
  FChecked.assign(FMembers.size(), 0);
  endResetModel();
}

int32_t TNodeMembersModel::Member(int ARow) const
{
  // -1 is the out-of-range answer that data and setData use as their bounds check.
  return ARow >= 0 && ARow < int(FMembers.size()) ? FMembers[size_t(ARow)] : -1;
}

void TNodeMembersModel::Refresh()
{
  // Both columns of every row are covered. The empty case is skipped because rowCount() - 1 would
  // be -1 and give an invalid index.
  if (!FMembers.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

int TNodeMembersModel::rowCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : int(FMembers.size());
}

int TNodeMembersModel::columnCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : 2;
}

QVariant TNodeMembersModel::data(const QModelIndex &AIndex, int ARole) const
{
  const int32_t member = Member(AIndex.row());
  if (member < 0)
    return {};
  switch (ARole) {
  // Column 0 shows the 1-based position, and column 1 asks FTextOf afresh on each call.
  case Qt::DisplayRole: return AIndex.column() == 0 ? QString::number(AIndex.row() + 1) : FTextOf(member);
  case Qt::CheckStateRole:
    return AIndex.column() == 0 ? QVariant(FChecked[size_t(AIndex.row())] ? Qt::Checked : Qt::Unchecked)
                                : QVariant();
  case Qt::FontRole:
    // A checked row is bold in both columns.
    if (FChecked[size_t(AIndex.row())]) {
      QFont font;
      font.setBold(true);
      return font;
    }
    return {};
  default: return {};
  }
}

bool TNodeMembersModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
  if (ARole != Qt::CheckStateRole || AIndex.column() != 0 || Member(AIndex.row()) < 0)
    return false;
  FChecked[size_t(AIndex.row())] = AValue.toInt() == Qt::Checked;
  // Both columns are signalled, not only the check box, because the bold font applies to the text
  // column too.
  emit dataChanged(index(AIndex.row(), 0), index(AIndex.row(), 1));
  return true;
}

QVariant TNodeMembersModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  if (ARole != Qt::DisplayRole || AOrientation != Qt::Horizontal)
    return {};
  // Column 0 is headed "#"; every other section gets the caption given at construction.
  return ASection == 0 ? QStringLiteral("#") : FCaption;
}

Qt::ItemFlags TNodeMembersModel::flags(const QModelIndex &AIndex) const
{
  Qt::ItemFlags result = QAbstractTableModel::flags(AIndex);
  if (AIndex.column() == 0)
    result |= Qt::ItemIsUserCheckable;
  return result;
}
