#pragma once

#include "core/KXLatticeListener.h"
#include "core/mksetint.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <cstdint>
#include <vector>

class TKXConcept;
class TKXLattice;

// Item models of the lattice window's lists and context grid. Rows are plain indices into the
// lattice (no object per row, no concept pointer kept), so a model never outlives the concepts
// it shows: every data() call looks the lattice up again and shows nothing for an index that
// is gone. The lattice must outlive the models.

// Colours of the marked attributes of the context grid.
inline const QColor clMoneyGreen{192, 220, 192}; // the "+" attribute
inline const QColor clIndianRed{205, 92, 92};    // the "-" attribute

// Every model: the row's index (initial-context element, concept position or sub-context
// element) under this role, column 0.
constexpr int RowDataRole = Qt::UserRole;

enum TElementKind { EK_Attribute, EK_Object };
enum TCheckOp { CO_Check, CO_Uncheck, CO_Invert };

// The attributes or objects of the initial context, one row per element in index order, with
// check boxes that choose the sub-context. Columns: number (index + 1, the check box) and name;
// checked rows are bold.
class TInitialElementsModel : public QAbstractTableModel {
  Q_OBJECT

public:
  TInitialElementsModel(TKXLattice &ALattice, TElementKind AKind, QObject *AParent = nullptr);

  TElementKind Kind() const { return FKind; }
  // One checked row per element of the initial context (FillVTs).
  void Fill();
  // Refills when the initial context's size no longer matches the rows, else repaints names.
  void LatticeChanged();

  bool IsChecked(int ARow) const;
  // Applies AOp to the rows (out-of-range rows are skipped), then as a user's check.
  void SetChecks(const std::vector<int> &ARows, TCheckOp AOp);
  // The initial-context indices of the checked rows, in row order.
  std::vector<int32_t> CheckedIndices() const;

  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

signals:
  // The checks changed and the lattice's SubAttrs (SubObjs) already holds the checked
  // indices; the owner applies them (ChangeContext).
  void ChecksChanged();

private:
  void ChecksEdited();
  int ElementCount() const;

  TKXLattice &FLattice;
  TElementKind FKind;
  std::vector<char> FChecked;
};

// One row per concept of the lattice: number (Index + 1, with a check box that only makes the
// row bold), extent size, intent size and the numeric property III. Sortable by any column.
class TConceptsModel : public QAbstractTableModel {
  Q_OBJECT

public:
  explicit TConceptsModel(TKXLattice &ALattice, QObject *AParent = nullptr);

  // One checked row per concept, in list order (UpdateConceptsList).
  void UpdateConceptsList();
  // The position in the lattice's Concepts of the concept shown at ARow; -1 when none.
  int32_t ConceptIndex(int ARow) const;
  // The row showing the concept at position AIndex; -1 when none.
  int RowOfConcept(int32_t AIndex) const;
  // Sets every concept's III to 0.
  void ResetProperties();
  // The III column shows the values the concepts hold now.
  void PropertiesChanged();

  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
  // Stable: by Index, extent size, intent size or III (NaN above every number); the checks and
  // persistent indices move with the rows.
  void sort(int AColumn, Qt::SortOrder AOrder = Qt::AscendingOrder) override;

private:
  const TKXConcept *ConceptAt(int ARow) const;

  TKXLattice &FLattice;
  std::vector<int32_t> FOrder; // row -> concept position
  std::vector<int> FRowOf;     // concept position -> row
  std::vector<char> FChecked;  // by concept position
};

// The intent (EK_Attribute) or extent (EK_Object) of the selected concept: one row per member
// in ascending order; columns number (index + 1) and the sub-context element's name. Holds a
// copy of the members, never the concept.
class TConceptMembersModel : public QAbstractTableModel {
  Q_OBJECT

public:
  TConceptMembersModel(TKXLattice &ALattice, TElementKind AKind, QObject *AParent = nullptr);

  // Shows the members of AC; empty for nullptr.
  void ViewConcept(const TKXConcept *AC);
  // Forgets the shown concept.
  void LatticeChanged() { ViewConcept(nullptr); }

  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

private:
  TKXLattice &FLattice;
  TElementKind FKind;
  TIntArr FMembers;
};

// The incidence of the sub-context: row r is sub-context object r, column c attribute c; the
// view's headers are the grid's fixed row and column ("c+1: name", "r+1: name"). Cells that
// hold show "X" on the info background; the objects having the "+" (else "-") attribute are
// money green (indian red) across their row, and so is that attribute's header. Empty until
// the lattice's sub-context is ready.
class TContextGridModel : public QAbstractTableModel {
  Q_OBJECT

public:
  explicit TContextGridModel(TKXLattice &ALattice, QObject *AParent = nullptr);

  // Takes the sub-context's current size (UpdateContextGrid and every lattice change).
  void UpdateContextGrid();

  // Sub-context attribute indices marked "+" and "-"; -1 for none. Kept across sub-context
  // changes.
  int AttrPlus() const { return FAttrPlus; }
  void SetAttrPlus(int AAttr);
  int AttrMinus() const { return FAttrMinus; }
  void SetAttrMinus(int AAttr);
  // The cell the view's focus is on, drawn bold; an invalid index for none.
  QModelIndex FocusedCell() const { return FFocused; }
  void SetFocusedCell(const QModelIndex &AIndex);

  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

private:
  bool Holds(int AObj, int AAttr) const;
  void MarksChanged();

  TKXLattice &FLattice;
  int FRows = 0;
  int FColumns = 0;
  int FAttrPlus = -1;
  int FAttrMinus = -1;
  QPersistentModelIndex FFocused;
};

// What the navigator shows for a concept.
struct TNavigatorView {
  bool HasConcept = false;
  QString IntentCaption; // "Intent (n)"
  QString ExtentCaption; // "Extent (n)"
  QString IntentNames;   // the attribute names joined by ", "
  QString ExtentNames;   // the object names joined by ", "
  QStringList Parents;   // Index + 1 of each upper cover, in list order
  QStringList Children;  // Index + 1 of each lower cover, in list order
};

// The navigator's texts for AC; only HasConcept (false) and empty lists for nullptr.
TNavigatorView NavigatorView(const TKXConcept *AC);
// The concept position a neighbour label names ("5" gives 4); -1 when it names no concept of
// ALattice.
int32_t NeighbourConcept(const TKXLattice &ALattice, const QString &ALabel);

// The six models of one lattice window; they listen to the lattice while they live.
class TLatticeModels : public QObject, public IKXLatticeListener {
  Q_OBJECT

public:
  explicit TLatticeModels(TKXLattice &ALattice, QObject *AParent = nullptr);
  ~TLatticeModels() override;

  // After a context was loaded: both element lists refilled, every check set.
  void FillVTs();
  // On the lattice's change: the concept list, the grid and the element lists follow it and
  // the selected concept's lists are emptied.
  void LatticeChanged();
  void LatticeChanged(TKXLattice &) override { LatticeChanged(); }
  // Concepts' values written in place show in the concept list.
  void ConceptsChanged(TKXLattice &) override;

  TInitialElementsModel *Attrs;
  TInitialElementsModel *Objs;
  TConceptsModel *Concepts;
  TConceptMembersModel *NodeAttrs;
  TConceptMembersModel *NodeObjs;
  TContextGridModel *Grid;

private:
  TKXLattice &FLattice;
};
