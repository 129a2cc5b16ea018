#pragma once

#include "core/mksetint.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class TXMLRules;

// The rules grid of the query window: one row per rule in ontology order; columns "Index in
// Query", "Query", "id", "Type", "Name", "Rule". The "Query" ticks are the grid's own and can be
// changed only for rules in the query; everything else is read-only.
class TQueryRulesModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum { ColIndex, ColQuery, ColId, ColType, ColName, ColRule, ColCount };

  explicit TQueryRulesModel(const TXMLRules &ARules, QObject *AParent = nullptr);

  // Rows and ticks follow the rules (every rule in the query ticked).
  void Reload();
  // "Index in Query" of ARow: the rule's query position + 1, 0 for rules outside the query.
  int IndexInQuery(int ARow) const;
  bool IsTicked(int ARow) const;
  // As the user's tick; refused (false) for rows outside the query.
  bool SetTicked(int ARow, bool AValue);

  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

signals:
  // The user ticked or unticked a rule of the query.
  void TicksChanged();

private:
  const TXMLRules &FRules;
  std::vector<char> FTicked;
};

// A concept's objects or attributes: one row per member of a set in ascending order, the
// member as the row's data; columns: the 1-based position (with a check box that makes the row
// bold) and the member's text.
class TNodeMembersModel : public QAbstractTableModel {
  Q_OBJECT

public:
  using TTextOf = std::function<QString(int32_t)>;

  TNodeMembersModel(const QString &ACaption, TTextOf ATextOf, QObject *AParent = nullptr);

  // The members of ASet; none for nullptr.
  void Fill(const TIntSet *ASet);
  // The member shown at ARow; -1 when none.
  int32_t Member(int ARow) const;
  // The texts show what they depend on now.
  void Refresh();

  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

private:
  QString FCaption;
  TTextOf FTextOf;
  TIntArr FMembers;
  std::vector<char> FChecked;
};
