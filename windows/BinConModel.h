#pragma once

#include <QAbstractTableModel>

#include <functional>

class TKXContext;

// How an edit changes the incidence of a cell.
enum class TCellEdit { Set, Clear, Invert };

// The context editor's grid over a context it does not own: rows are objects, columns
// attributes, each cell is read from the context when it is shown (the model keeps no copy).
// Every change goes through the routines below, so the views follow by signal; each one that
// changes the context emits ContextEdited.
class TBinConModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // ACon must outlive the model.
  explicit TBinConModel(TKXContext &ACon, QObject *AParent = nullptr);

  TKXContext &Context() const { return FCon; }

  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  // Display: "X" when the incidence is set; IncidenceRole: the incidence as a bool.
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  // Display: the 1-based number, ": " and the element's name.
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

  static constexpr int IncidenceRole = Qt::UserRole;

  // Applies AEdit to every cell of rows ATop..ABottom and columns ALeft..ARight (0-based, cut to
  // the context); false when no cell lies inside.
  bool EditCells(int ATop, int ALeft, int ABottom, int ARight, TCellEdit AEdit);
  // The name of object (Qt::Vertical) or attribute (Qt::Horizontal) AIndex; empty when out of range.
  QString Name(Qt::Orientation AKind, int AIndex) const;
  // Renames; false when out of range or the name is the same (compared exactly).
  bool SetName(Qt::Orientation AKind, int AIndex, const QString &AName);
  // The number of objects (Qt::Vertical) or attributes (Qt::Horizontal).
  int Count(Qt::Orientation AKind) const;
  // The context's InsertObj/InsertAttr, RemoveObj/RemoveAttr and MoveObj/MoveAttr for objects
  // (Qt::Vertical) or attributes; false (nothing changed) where the context refuses.
  bool Insert(Qt::Orientation AKind, int AInd);
  bool Remove(Qt::Orientation AKind, int AInd);
  bool Move(Qt::Orientation AKind, int AInd, int ANewInd);
  // Lets AChange replace the context's content (new, load) inside one reset; an exception from
  // AChange still ends the reset and then propagates. Emits no ContextEdited.
  void Reset(const std::function<void(TKXContext &)> &AChange);

signals:
  void ContextEdited();
  // The name of an object (Qt::Vertical) or attribute (Qt::Horizontal) changed.
  void NameChanged(Qt::Orientation AKind, int AIndex);

private:
  TKXContext &FCon;
};

// One of the editor's side lists: the objects (Qt::Vertical) or attributes (Qt::Horizontal) of
// the grid model, column 0 the 1-based number, column 1 the name (editable; a rename goes
// through the grid model). Rebuilt whenever the grid's rows or columns change.
class TBinConNamesModel : public QAbstractTableModel {
  Q_OBJECT
public:
  TBinConNamesModel(TBinConModel &AGrid, Qt::Orientation AKind, QObject *AParent = nullptr);

  Qt::Orientation Kind() const { return FKind; }

  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

private:
  void FollowGrid();

  TBinConModel &FGrid;
  Qt::Orientation FKind;
};
