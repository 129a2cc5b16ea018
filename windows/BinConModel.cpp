/*
 * Presents a TKXContext as a Qt table of incidences, with objects as rows and attributes as
 * columns, and through TBinConNamesModel as a two-column list of one axis's names. Every
 * structural change in TBinConModel wraps the context call in the matching begin/end pair, so
 * attached views and the names models stay in step, and then emits ContextEdited. The names model
 * keeps no data of its own: it asks the grid model for counts and names, resets whenever the
 * grid's rows or columns on its axis change, and turns NameChanged into a change of its name
 * column.
 */
#include "windows/BinConModel.h"

#include "core/KXBigFCA.h"

#include <algorithm>

namespace {

// Guards the views: the begin/end calls below must describe exactly what the context then does.
bool InRange(int AInd, int ACount)
{
  // True for 0..ACount-1; when ACount is 0 no index passes.
  return AInd >= 0 && AInd < ACount;
}

} // namespace

TBinConModel::TBinConModel(TKXContext &ACon, QObject *AParent) : QAbstractTableModel(AParent), FCon(ACon)
{}

int TBinConModel::rowCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : FCon.ObjsCount();
}

int TBinConModel::columnCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : FCon.AttrsCount();
}

QVariant TBinConModel::data(const QModelIndex &AIndex, int ARole) const
{
  // Row and column are checked against the live counts before GetElem reads the cell.
  if (!AIndex.isValid() || !InRange(AIndex.row(), FCon.ObjsCount()) ||
      !InRange(AIndex.column(), FCon.AttrsCount()))
    return {};
  const bool set = FCon.GetElem(AIndex.row(), AIndex.column());
  switch (ARole) {
  case Qt::DisplayRole: return set ? QStringLiteral("X") : QString();
  // Lets callers read the incidence as a bool instead of comparing against the display text.
  case IncidenceRole: return set;
  case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
  default: return {};
  }
}

QVariant TBinConModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  // Count picks the axis, so only sections 0..count-1 of that axis get a label.
  if (!InRange(ASection, Count(AOrientation)))
    return {};
  switch (ARole) {
  case Qt::DisplayRole:
  // Sections are 0-based and the label 1-based: attribute section 2 named colour shows "3:
  // colour".
  case Qt::ToolTipRole: return QString::number(ASection + 1) + ": " + Name(AOrientation, ASection);
  case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
  default: return {};
  }
}

Qt::ItemFlags TBinConModel::flags(const QModelIndex &AIndex) const
{
  // Cells can be selected but not edited in place; incidences change only through EditCells.
  return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TBinConModel::EditCells(int ATop, int ALeft, int ABottom, int ARight, TCellEdit AEdit)
{
  // The rectangle is clipped to the context: ATop -1 and ABottom 5 with 3 objects give rows 0..2.
  // With no objects the bottom becomes -1, and the test below returns false.
  const int top = std::max(ATop, 0), left = std::max(ALeft, 0);
  const int bottom = std::min(ABottom, FCon.ObjsCount() - 1), right = std::min(ARight, FCon.AttrsCount() - 1);
  if (top > bottom || left > right)
    return false;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      switch (AEdit) {
      case TCellEdit::Set: FCon.SetElem(r, c, true); break;
      case TCellEdit::Clear: FCon.SetElem(r, c, false); break;
      case TCellEdit::Invert: FCon.ElemInvert(r, c); break;
      }
  emit dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole, IncidenceRole});
  emit ContextEdited();
  return true;
}

QString TBinConModel::Name(Qt::Orientation AKind, int AIndex) const
{
  if (AKind == Qt::Vertical)
    return InRange(AIndex, FCon.ObjsCount()) ? QString::fromStdString(FCon.Objects()[size_t(AIndex)]->Name())
                                             : QString();
  return InRange(AIndex, FCon.AttrsCount())
             ? QString::fromStdString(FCon.Attributes()[size_t(AIndex)]->Name())
             : QString();
}

bool TBinConModel::SetName(Qt::Orientation AKind, int AIndex, const QString &AName)
{
  // Comparing with the current name keeps an unchanged rename from emitting signals or marking the
  // context edited.
  if (!InRange(AIndex, Count(AKind)) || Name(AKind, AIndex) == AName)
    return false;
  // Objects and attributes are both reached as TKXElement, so one rename path serves both axes.
  TKXElement &element = AKind == Qt::Vertical ? static_cast<TKXElement &>(*FCon.Objects()[size_t(AIndex)])
                                              : static_cast<TKXElement &>(*FCon.Attributes()[size_t(AIndex)]);
  element.SetNameText(AName.toStdString());
  // headerDataChanged refreshes the grid's header; NameChanged is the signal the names models
  // listen to.
  emit headerDataChanged(AKind, AIndex, AIndex);
  emit NameChanged(AKind, AIndex);
  emit ContextEdited();
  return true;
}

int TBinConModel::Count(Qt::Orientation AKind) const
{
  return AKind == Qt::Vertical ? FCon.ObjsCount() : FCon.AttrsCount();
}

bool TBinConModel::Insert(Qt::Orientation AKind, int AInd)
{
  // AInd may equal the count, which appends: with 3 objects, Insert(Qt::Vertical, 3) adds a fourth
  // at the end.
  if (AInd < 0 || AInd > Count(AKind))
    return false;
  if (AKind == Qt::Vertical) {
    beginInsertRows({}, AInd, AInd);
    FCon.InsertObj(AInd);
    endInsertRows();
  } else {
    beginInsertColumns({}, AInd, AInd);
    FCon.InsertAttr(AInd);
    endInsertColumns();
  }
  emit ContextEdited();
  return true;
}

bool TBinConModel::Remove(Qt::Orientation AKind, int AInd)
{
  if (!InRange(AInd, Count(AKind)))
    return false;
  if (AKind == Qt::Vertical) {
    beginRemoveRows({}, AInd, AInd);
    FCon.RemoveObj(AInd);
    endRemoveRows();
  } else {
    beginRemoveColumns({}, AInd, AInd);
    FCon.RemoveAttr(AInd);
    endRemoveColumns();
  }
  emit ContextEdited();
  return true;
}

bool TBinConModel::Move(Qt::Orientation AKind, int AInd, int ANewInd)
{
  if (!InRange(AInd, Count(AKind)) || !InRange(ANewInd, Count(AKind)) || AInd == ANewInd)
    return false;
  // Qt's destination is the position the element lands before, counted before the move, while the
  // context takes the final index: moving 2 to 5 passes 6, moving 5 to 2 passes 2. Equal indices
  // are refused above because Qt rejects a move onto the element's own place.
  const int destination = ANewInd > AInd ? ANewInd + 1 : ANewInd;
  if (AKind == Qt::Vertical) {
    beginMoveRows({}, AInd, AInd, {}, destination);
    FCon.MoveObj(AInd, ANewInd);
    endMoveRows();
  } else {
    beginMoveColumns({}, AInd, AInd, {}, destination);
    FCon.MoveAttr(AInd, ANewInd);
    endMoveColumns();
  }
  emit ContextEdited();
  return true;
}

void TBinConModel::Reset(const std::function<void(TKXContext &)> &AChange)
{
  beginResetModel();
  try {
    AChange(FCon);
  } catch (...) {
    endResetModel();
    throw;
  }
  endResetModel();
}

TBinConNamesModel::TBinConNamesModel(TBinConModel &AGrid, Qt::Orientation AKind, QObject *AParent)
  : QAbstractTableModel(AParent), FGrid(AGrid), FKind(AKind)
{
  // Connects once at construction; the grid model must outlive this model, which keeps a reference
  // to it.
  FollowGrid();
}

// Any change of the grid's rows (objects) or columns (attributes) renumbers the list: rebuild it.
void TBinConNamesModel::FollowGrid()
{
  // Each begin notification of the grid starts a reset here and the matching end notification
  // finishes it, so this model's resets pair up as the grid's do.
  auto begin = [this] { beginResetModel(); };
  auto end = [this] { endResetModel(); };
  connect(&FGrid, &QAbstractItemModel::modelAboutToBeReset, this, begin);
  connect(&FGrid, &QAbstractItemModel::modelReset, this, end);
  // Only the axis this list shows is followed; changes on the other axis leave numbers and names
  // here as they are.
  if (FKind == Qt::Vertical) {
    connect(&FGrid, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(&FGrid, &QAbstractItemModel::rowsInserted, this, end);
    connect(&FGrid, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(&FGrid, &QAbstractItemModel::rowsRemoved, this, end);
    connect(&FGrid, &QAbstractItemModel::rowsAboutToBeMoved, this, begin);
    connect(&FGrid, &QAbstractItemModel::rowsMoved, this, end);
  } else {
    connect(&FGrid, &QAbstractItemModel::columnsAboutToBeInserted, this, begin);
    connect(&FGrid, &QAbstractItemModel::columnsInserted, this, end);
    connect(&FGrid, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin);
    connect(&FGrid, &QAbstractItemModel::columnsRemoved, this, end);
    connect(&FGrid, &QAbstractItemModel::columnsAboutToBeMoved, this, begin);
    connect(&FGrid, &QAbstractItemModel::columnsMoved, this, end);
  }
  // A rename alters column 1 of one row only; the numbering stays, so no reset is needed.
  connect(&FGrid, &TBinConModel::NameChanged, this, [this](Qt::Orientation AKind, int AIndex) {
    if (AKind == FKind)
      emit dataChanged(index(AIndex, 1), index(AIndex, 1));
  });
}

int TBinConNamesModel::rowCount(const QModelIndex &AParent) const
{
  if (AParent.isValid())
    return 0;
  return FGrid.Count(FKind);
}

int TBinConNamesModel::columnCount(const QModelIndex &AParent) const
{
  return AParent.isValid() ? 0 : 2;
}

QVariant TBinConNamesModel::data(const QModelIndex &AIndex, int ARole) const
{
  // EditRole returns the same value, so an editor opens with the current name.
  if (!AIndex.isValid() || (ARole != Qt::DisplayRole && ARole != Qt::EditRole))
    return {};
  if (AIndex.column() == 0)
    return QString::number(AIndex.row() + 1);
  return FGrid.Name(FKind, AIndex.row());
}

bool TBinConNamesModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
  if (!AIndex.isValid() || AIndex.column() != 1 || ARole != Qt::EditRole)
    return false;
  // The grid's SetName returns false for an out-of-range row or an unchanged name, which tells the
  // view that nothing was stored.
  return FGrid.SetName(FKind, AIndex.row(), AValue.toString());
}

QVariant TBinConNamesModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
    return {};
  if (ASection == 0)
    return QStringLiteral("#");
  return FKind == Qt::Vertical ? QStringLiteral("Objects") : QStringLiteral("Attributes");
}

Qt::ItemFlags TBinConNamesModel::flags(const QModelIndex &AIndex) const
{
  if (!AIndex.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (AIndex.column() == 1)
    result |= Qt::ItemIsEditable;
  return result;
}
