/*
 * Exercises the binary context editor window through its actions, keys, mouse gestures on the grid
 * and headers, side lists, clipboard and file dialogs, then checks the context's cells, names,
 * modified mark, selection and prompts. Before each test, init builds a fresh TWindowFixture and a
 * shown editor. The fixture's queued prompts and dialogs answer the editor's questions from what a
 * test pushed beforehand. QAbstractItemModelTester instances watch the grid model and both list
 * models throughout. Helpers in the anonymous namespace load a context drawn as "X." strings,
 * select rectangles in 1-based grid coordinates, and imitate header drags and double clicks. Each
 * data-driven test pairs an _data slot with the slot of the same name, which reads its columns
 * through QFETCH.
 */
#include "common/CloseQuestion.h"
#include "common/ContextRows.h"
#include "common/TestHome.h"
#include "core/KXBigFCA.h"
#include "core/KXUtils.h"
#include "platform/QueuedPrompts.h"
#include "services/AppServices.h"
#include "services/SideBar.h"
#include "windows/BinConModel.h"
#include "windows/FormEditBinCon.h"
#include "windows/FormSolverParams.h"
#include "windows/FormMain.h"
#include "windows/Program.h"
#include "windows/WindowServices.h"
#include "windows/damDialogs.h"
#include "WindowFixture_support.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

#include <deque>
#include <memory>
#include <optional>

namespace {

// What the parameters dialog declares: "group/name/caption/hint/value" per parameter.
QStringList DeclaredParams(QDialog &ADialog)
{
  // Order of each entry, from the joins below: parameter name, caption, hint, type name, value;
  // for example "ObjsCount/Objects Count/Number of objects in context/Int/10".
  QStringList declared;
  // A pointer cast, so any other dialog leaves dialog null, the loop never runs and the list comes
  // back empty.
  auto *dialog = dynamic_cast<TFrmSolverParams *>(&ADialog);
  for (int i = 0; dialog && i < dialog->ParamCount(); ++i) {
    const TSPItemParam *param = dialog->GetParams(i);
    declared.append(QStringList{QString::fromStdString(param->ParamName()), param->Caption(), param->Hint(),
                                param->TypeName(), param->ValueAsString()}
                        .join('/'));
  }
  return declared;
}

// Fills the parameters dialog with AAnswer and accepts it as the user would: into the rows, then
// Apply reads them back.
int AnswerNewContext(QDialog &ADialog, const TNewContextParams &AAnswer)
{
  // A reference cast: a dialog of another class throws std::bad_cast instead of being skipped.
  // Indexes 0 to 3 follow the declared order ObjsCount, AttrsCount, IsFilled, Density.
  auto &dialog = dynamic_cast<TFrmSolverParams &>(ADialog);
  dialog.GetParams<TSPIntParam>(0).SetValue(AAnswer.ObjsCount);
  dialog.GetParams<TSPIntParam>(1).SetValue(AAnswer.AttrsCount);
  dialog.GetParams<TSPCheckParam>(2).SetValue(AAnswer.IsFilled);
  dialog.GetParams<TSPFloatParam>(3).SetValue(AAnswer.Density);
  dialog.UpdateEditorItems();
  // Pressing the dialog's select button is what closes it with a result.
  dialog.ButSelect->click();
  // The dialog's result is what the queued step hands back as the outcome of its exec.
  return dialog.result();
}

// The incidence drawn as text, one string per object: "X.X" has attributes 0 and 2.
QStringList Names(const TKXContext &ACon, Qt::Orientation AKind)
{
  // Returns names rather than cells: object names for Qt::Vertical, attribute names for any other
  // orientation, in context order.
  QStringList names;
  if (AKind == Qt::Vertical)
    for (const auto &obj : ACon.Objects())
      names.append(QString::fromStdString(obj->Name()));
  else
    for (const auto &attr : ACon.Attributes())
      names.append(QString::fromStdString(attr->Name()));
  return names;
}

// Gives the editor a context drawn as rows (names o1.., a1..; AWidth attributes when no rows),
// as a loaded file would: not modified.
void Fill(TFrmEditBinCon &AEditor, const QStringList &ARows, int AWidth = -1)
{
  // An explicit AWidth of 0 or more wins; otherwise the first row's length is used and no rows
  // gives 0. So Fill(e, {"", ""}, 0) makes two objects and no attributes, and Fill(e, {}, 3) makes
  // three attributes and no objects.
  const int width = AWidth >= 0 ? AWidth : ARows.isEmpty() ? 0 : int(ARows.first().size());
  // The whole context is rebuilt inside the model's Reset callback rather than cell by cell.
  AEditor.Model()->Reset([&](TKXContext &ACon) {
    ACon.GenerateStdObjsAttrs(int32_t(ARows.size()), width);
    for (int r = 0; r < ARows.size(); ++r)
      for (int c = 0; c < width; ++c)
        ACon.SetElem(r, c, ARows[r][c] == 'X');
  });
  // Tests such as inserts compare IsModified with whether the counts changed, so the mark must
  // start cleared.
  AEditor.SetIsModified(false);
}

// Selects the grid rectangle ARect (grid coordinates, data cells from 1), its top left current.
void Select(TFrmEditBinCon &AEditor, const QRect &ARect)
{
  QItemSelectionModel *selection = AEditor.Grid()->selectionModel();
  // Grid coordinates are 1-based while model indexes are 0-based, so Cells(2, 1, 3, 2) becomes
  // model rows 0 to 1 and columns 1 to 2.
  const QModelIndex topLeft = AEditor.Model()->index(ARect.top() - 1, ARect.left() - 1);
  const QModelIndex bottomRight = AEditor.Model()->index(ARect.bottom() - 1, ARect.right() - 1);
  // NoUpdate moves the current index without touching the selection. The next call then replaces
  // the whole selection with the rectangle.
  selection->setCurrentIndex(topLeft, QItemSelectionModel::NoUpdate);
  selection->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
}

// Grid rectangle from left, top, right, bottom.
QRect Cells(int ALeft, int ATop, int ARight, int ABottom)
{
  // Built from two corner points, so right and bottom are inclusive: Cells(1, 1, 2, 2) covers 2 x
  // 2 cells.
  return {QPoint(ALeft, ATop), QPoint(ARight, ABottom)};
}

// Returns the middle of a section in the header viewport's coordinates. "along" runs the header's
// length and "across" is half its thickness, swapped into x and y by orientation.
QPoint SectionCentre(QHeaderView *AHeader, int ASection)
{
  const int along = AHeader->sectionViewportPosition(ASection) + AHeader->sectionSize(ASection) / 2;
  const int across = AHeader->orientation() == Qt::Vertical ? AHeader->width() / 2 : AHeader->height() / 2;
  return AHeader->orientation() == Qt::Vertical ? QPoint(across, along) : QPoint(along, across);
}

// A drag of a header section by the mouse, as the user moves a row or column.
void DragSection(QHeaderView *AHeader, int AFrom, int ATo)
{
  // Mouse events go to the viewport, where QHeaderView handles section presses and drags.
  QWidget *port = AHeader->viewport();
  // The header drops before a section when released in its first half, after it in its second.
  const int shift = (ATo < AFrom ? -1 : ATo > AFrom ? 1 : 0) * AHeader->sectionSize(ATo) / 4;
  const QPoint from = SectionCentre(AHeader, AFrom);
  const QPoint to = SectionCentre(AHeader, ATo) +
                    (AHeader->orientation() == Qt::Vertical ? QPoint(0, shift) : QPoint(shift, 0));
  QTest::mousePress(port, Qt::LeftButton, {}, from);
  // The halfway move gives the header a motion with the button held before the release point is
  // reached.
  QTest::mouseMove(port, (from + to) / 2);
  QTest::mouseMove(port, to);
  QTest::mouseRelease(port, Qt::LeftButton, {}, to);
}

// Sends a plain click, then QTest's double click, then a closing release at the same point.
void DoubleClick(QWidget *AWidget, const QPoint &APos)
{
  QTest::mouseClick(AWidget, Qt::LeftButton, {}, APos);
  QTest::mouseDClick(AWidget, Qt::LeftButton, {}, APos);
  QTest::mouseRelease(AWidget, Qt::LeftButton, {}, APos);
}

} // namespace

// Test class; each private slot is a test that Qt Test runs between init and cleanup.
class TFormEditBinConTest : public QObject {
  Q_OBJECT

private:
  // Provides the directory where tests write and read their files.
  TTestHome FHome;
  // Recreated in every init. FPrompts and FDialogs point into it, so those pointers are valid only
  // until cleanup resets it.
  std::unique_ptr<TWindowFixture> FFixture;
  // Queue of answers for the editor's questions; Asked records every prompt shown, in order.
  TQueuedPrompts *FPrompts = nullptr;
  // Queue of dialog answers: Steps answers executed dialogs, and Files answers file dialogs.
  TQueuedDialogs *FDialogs = nullptr;
  // Cleared in init and overwritten by OnExec whenever a dialog runs, so it holds only the last
  // dialog's parameters.
  QStringList FDeclared; // by the last parameters dialog shown
  std::unique_ptr<TFrmEditBinCon> FEditor;
  // Cleared first in cleanup, before the models they watch are destroyed with the editor.
  std::vector<std::unique_ptr<QAbstractItemModelTester>> FTesters;

  // Both accessors dereference FEditor, which exists only between init and cleanup.
  TFrmEditBinCon &Editor() { return *FEditor; }
  const TKXContext &Con() { return FEditor->Con(); }

private slots:
  void init()
  {
    // The fixture comes first, so its prompt and dialog queues exist before the editor is built.
    FFixture = std::make_unique<TWindowFixture>();
    FPrompts = &FFixture->Prompts();
    FDialogs = &FFixture->Dialogs();
    FDeclared.clear();
    // Runs for every executed dialog and records its declared parameters for newContext to
    // compare.
    FDialogs->OnExec = [this](QDialog &ADialog) { FDeclared = DeclaredParams(ADialog); };
    FEditor = std::make_unique<TFrmEditBinCon>();
    // Every edit below is also checked for signals that tell the views the truth.
    FTesters.push_back(std::make_unique<QAbstractItemModelTester>(FEditor->Model()));
    FTesters.push_back(std::make_unique<QAbstractItemModelTester>(FEditor->AttrsList()->model()));
    FTesters.push_back(std::make_unique<QAbstractItemModelTester>(FEditor->ObjsList()->model()));
    // A fixed size gives the geometry-based tests a known viewport, for example the empty corner
    // that doubleClickInvertsOneCell clicks beside the cells.
    FEditor->resize(900, 600);
    FEditor->show();
    // Header positions and visualRect are meaningful only once the window is exposed; a QVERIFY
    // failure here fails the test.
    QVERIFY(QTest::qWaitForWindowExposed(FEditor.get()));
  }

  void cleanup()
  {
    FTesters.clear();
    // The modified mark is cleared before the editor is destroyed; the editor is destroyed before
    // the fixture that supplies its prompts and dialogs.
    if (FEditor)
      FEditor->SetIsModified(false);
    FEditor.reset();
    FFixture.reset();
  }

  void startsEmpty()
  {
    QCOMPARE(Editor().windowTitle(), QString("Context Editor"));
    QCOMPARE(Con().ObjsCount(), 0);
    QCOMPARE(Con().AttrsCount(), 0);
    QVERIFY(!Editor().Action("ActRowDel")->isEnabled());
    QVERIFY(!Editor().Action("ActColumnDel")->isEnabled());
    QVERIFY(!Editor().IsModified());
    // SideBarIInd is compared with its expected value as it stands.
    QCOMPARE(Editor().SideBarIInd(), 2);
    QVERIFY(Editor().IsSupportClipboard());
    QCOMPARE(Editor().MainMenuItem()->title(), QString("Binary context"));
  }

  void barsAndMenusHoldTheActionsInOrder()
  {
    // Separators read as "-". Actions carrying a submenu read as their text, which is why "Insert"
    // and "Edit context" appear by caption. All others read as their objectName.
    auto names = [](const QList<QAction *> &AActions) {
      QStringList result;
      for (QAction *action : AActions)
        result.append(action->isSeparator() ? "-" : action->menu() ? action->text() : action->objectName());
      return result;
    };
    QCOMPARE(names(Editor().EditBar()->actions()),
             (QStringList{"ActNewContext", "ActConOpen", "ActConSave", "-", "ActBuildLattice", "-",
                          "ActRowInsTop", "ActRowInsBottom", "-", "ActColumnInsLeft", "ActColumnInsRight",
                          "-", "ActRowDel", "ActColumnDel", "-", "ActMoveModeSwitch"}));
    QCOMPARE(names(Editor().GridPopup()->actions()),
             (QStringList{"ActSelMatAdd", "ActSelMatDel", "-", "ActRowDel", "ActColumnDel", "-", "Insert",
                          "-", "ActCopyAll"}));
    QCOMPARE(names(Editor().MainMenuItem()->actions()),
             (QStringList{"MINewContext", "ActConOpen", "ActConSave", "ActBuildLattice", "-", "Edit context",
                          "ActCopyAll", "-", "MIShowObjAttrs"}));
    // The side panel's menu item and the panel follow each other.
    QAction *panel = Editor().MainMenuItem()->actions().last();
    panel->trigger();
    QVERIFY(!panel->isChecked());
    QVERIFY(Editor().SidePanel()->isHidden());
    // The dock's own toggle action shows the dock again, and the menu item must follow back to
    // checked.
    Editor().SidePanel()->toggleViewAction()->trigger();
    QVERIFY(!Editor().SidePanel()->isHidden());
    QVERIFY(panel->isChecked());
  }

  void keyedActionsShowTheirKeysInTheTip()
  {
    // Each tip ends with the action's shortcut in parentheses.
    QCOMPARE(Editor().Action("ActNewContext")->toolTip(), QString("New context with optional fill (Ctrl+N)"));
    QCOMPARE(Editor().Action("ActBuildLattice")->toolTip(),
             QString("Build formal concept lattice for the context (Ctrl+B)"));
  }

  void cellEdits_data()
  {
    // Rows are drawn as strings, one character per attribute, with 'X' for a set cell.
    QTest::addColumn<QStringList>("before");
    // Cells(left, top, right, bottom): x is the column and y the row, both from 1.
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QStringList>("steps"); // keys "Enter", "Space", "Delete" or action names
    QTest::addColumn<QStringList>("after");
    const QStringList blank{"...", "...", "..."};
    const QStringList mixed{"X..", ".X.", "..X"};
    QTest::newRow("Enter sets rows 1..2, columns 1..2")
        << blank << Cells(1, 1, 2, 2) << QStringList{"Enter"} << QStringList{"XX.", "XX.", "..."};
    QTest::newRow("Space inverts") << mixed << Cells(1, 1, 2, 2) << QStringList{"Space"}
                                   << QStringList{".X.", "X..", "..X"};
    QTest::newRow("Space twice restores")
        << mixed << Cells(1, 1, 3, 3) << QStringList{"Space", "Space"} << mixed;
    // Cells(2, 1, 3, 2) means columns 2 to 3 of rows 1 to 2, so those two rows keep only their
    // first cross.
    QTest::newRow("Delete clears") << QStringList{"XXX", "XXX", "XXX"} << Cells(2, 1, 3, 2)
                                   << QStringList{"Delete"} << QStringList{"X..", "X..", "XXX"};
    QTest::newRow("menu Set over one column")
        << blank << Cells(3, 1, 3, 3) << QStringList{"ActSelMatAdd"} << QStringList{"..X", "..X", "..X"};
    QTest::newRow("menu Clear over one row")
        << QStringList{"XXX", "XXX", "XXX"} << Cells(1, 2, 3, 2) << QStringList{"ActSelMatDel"}
        << QStringList{"XXX", "...", "XXX"};
    // The middle cell of mixed is already set, so Enter leaves the cells unchanged. cellEdits
    // still expects the modified mark afterwards.
    QTest::newRow("single cell, Enter on a set cell keeps it")
        << mixed << Cells(2, 2, 2, 2) << QStringList{"Enter"} << mixed;
  }

  void cellEdits()
  {
    QFETCH(QStringList, before);
    QFETCH(QRect, selection);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, after);
    Fill(Editor(), before);
    // Key clicks go to the grid, so it takes focus first.
    Editor().Grid()->setFocus();
    Select(Editor(), selection);
    for (const QString &step : steps) {
      if (step == "Enter")
        QTest::keyClick(Editor().Grid(), Qt::Key_Return);
      else if (step == "Space")
        QTest::keyClick(Editor().Grid(), Qt::Key_Space);
      else if (step == "Delete")
        QTest::keyClick(Editor().Grid(), Qt::Key_Delete);
      else
        Editor().Action(step)->trigger();
    }
    // Rows draws the context back as "X." strings for comparison with after.
    QCOMPARE(Rows(Con()), after);
    QVERIFY(Editor().IsModified());
    // None of these edits may move or shrink the selection.
    QCOMPARE(Editor().SelectionRect(), selection);
  }

  void doubleClickInvertsOneCell()
  {
    Fill(Editor(), {"X..", "...", "..."});
    QTableView *grid = Editor().Grid();
    // Model index (1, 2) is row 2, column 3.
    DoubleClick(grid->viewport(), grid->visualRect(Editor().Model()->index(1, 2)).center());
    QCOMPARE(Rows(Con()), (QStringList{"X..", "..X", "..."}));
    // GridClickedCell reports x as the column and y as the row, both from 1: QPoint(3, 2).
    QCOMPARE(Editor().GridClickedCell(), QPoint(3, 2));
    QVERIFY(Editor().IsModified());
    DoubleClick(grid->viewport(), grid->visualRect(Editor().Model()->index(0, 0)).center());
    QCOMPARE(Rows(Con()), (QStringList{"...", "..X", "..."}));
    // Beside the cells: nothing changes.
    DoubleClick(grid->viewport(), QPoint(grid->viewport()->width() - 3, grid->viewport()->height() - 3));
    QCOMPARE(Rows(Con()), (QStringList{"...", "..X", "..."}));
    QCOMPARE(Editor().GridClickedCell(), QPoint(-1, -1));
  }

  void inserts_data()
  {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("width");       // attributes when there are no rows
    QTest::addColumn<QRect>("selection"); // empty: nothing selected
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("objs");
    QTest::addColumn<QStringList>("attrs");
    // A four-object, two-attribute context shared by most rows. Each new element is named by its
    // new 1-based position, and the others keep their names, hence the repeated names.
    const QStringList four{"X.", ".X", "XX", ".."};
    // Cells(1, 3, 2, 3) puts row 3 on top, so the new object lands at index 2 as "o3" ahead of the
    // old "o3".
    QTest::newRow("object above row 3")
        << four << -1 << Cells(1, 3, 2, 3) << QStringList{"ActRowInsTop"}
        << QStringList{"X.", ".X", "..", "XX", ".."} << QStringList{"o1", "o2", "o3", "o3", "o4"}
        << QStringList{"a1", "a2"};
    // Below uses the selection's bottom row, 3, not its current row, 2. The new object goes to
    // index 3 as "o4", and the old "o4" follows it.
    QTest::newRow("object below rows 2..3")
        << four << -1 << Cells(1, 2, 1, 3) << QStringList{"ActRowInsBottom"}
        << QStringList{"X.", ".X", "XX", "..", ".."} << QStringList{"o1", "o2", "o3", "o4", "o4"}
        << QStringList{"a1", "a2"};
    QTest::newRow("object above the first row")
        << four << -1 << Cells(2, 1, 2, 1) << QStringList{"ActRowInsTop"}
        << QStringList{"..", "X.", ".X", "XX", ".."} << QStringList{"o1", "o1", "o2", "o3", "o4"}
        << QStringList{"a1", "a2"};
    QTest::newRow("object below the last row")
        << four << -1 << Cells(1, 4, 1, 4) << QStringList{"ActRowInsBottom"}
        << QStringList{"X.", ".X", "XX", "..", ".."} << QStringList{"o1", "o2", "o3", "o4", "o5"}
        << QStringList{"a1", "a2"};
    // A new attribute left of column 1 takes index 0 as "a1" and is clear in every row.
    QTest::newRow("attribute left of column 1")
        << four << -1 << Cells(1, 1, 1, 1) << QStringList{"ActColumnInsLeft"}
        << QStringList{".X.", "..X", ".XX", "..."} << QStringList{"o1", "o2", "o3", "o4"}
        << QStringList{"a1", "a1", "a2"};
    // The selection spans columns 1 to 2, so right of its last column puts "a3" at index 2.
    QTest::newRow("attribute right of the last column")
        << four << -1 << Cells(1, 2, 2, 3) << QStringList{"ActColumnInsRight"}
        << QStringList{"X..", ".X.", "XX.", "..."} << QStringList{"o1", "o2", "o3", "o4"}
        << QStringList{"a1", "a2", "a3"};
    QTest::newRow("empty context: right, then below")
        << QStringList{} << 0 << QRect() << QStringList{"ActColumnInsRight", "ActRowInsBottom"}
        << QStringList{"."} << QStringList{"o1"} << QStringList{"a1"};
    // With no objects no cell can be current. Each later insert lands after column 1 as "a2",
    // pushing the earlier "a2" right.
    QTest::newRow("empty context: right three times")
        << QStringList{} << 0 << QRect() << QStringList(3, "ActColumnInsRight") << QStringList{}
        << QStringList{} << QStringList{"a1", "a2", "a2"};
    // Two objects and no attributes: the row insert adds "o1" in front. The first attribute then
    // gives every one of the three objects a clear cell.
    QTest::newRow("no attributes: an object goes before the first")
        << QStringList{"", ""} << 0 << QRect() << QStringList{"ActRowInsTop", "ActColumnInsLeft"}
        << QStringList{".", ".", "."} << QStringList{"o1", "o1", "o2"} << QStringList{"a1"};
    // The row goes above row 1, then the column goes right of column 1. Row ".X" thus becomes
    // "..X" and row "XX" becomes "X.X".
    QTest::newRow("no current cell: the first cell stands for it")
        << four << -1 << QRect() << QStringList{"ActRowInsTop", "ActColumnInsRight"}
        << QStringList{"...", "X..", "..X", "X.X", "..."} << QStringList{"o1", "o1", "o2", "o3", "o4"}
        << QStringList{"a1", "a2", "a2"};
  }

  void inserts()
  {
    QFETCH(QStringList, before);
    QFETCH(int, width);
    QFETCH(QRect, selection);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, after);
    QFETCH(QStringList, objs);
    QFETCH(QStringList, attrs);
    Fill(Editor(), before, width);
    // Clearing the selection model also removes any current cell left from Fill, so rows with a
    // null rect really start with nothing current.
    Editor().Grid()->selectionModel()->clear();
    if (!selection.isNull())
      Select(Editor(), selection);
    // Counted before the actions, so the modified check can tell whether any element was added.
    const int elements = Con().ObjsCount() + Con().AttrsCount();
    for (const QString &action : actions)
      Editor().Action(action)->trigger();
    QCOMPARE(Rows(Con()), after);
    QCOMPARE(Names(Con(), Qt::Vertical), objs);
    QCOMPARE(Names(Con(), Qt::Horizontal), attrs);
    // Fill left the mark cleared, so it must be set exactly when the element count changed.
    QCOMPARE(Editor().IsModified(), Con().ObjsCount() + Con().AttrsCount() != elements);
    // The lists follow: one node per element, numbered from 1.
    QCOMPARE(Editor().ObjsList()->model()->rowCount(), objs.size());
    QCOMPARE(Editor().AttrsList()->model()->rowCount(), attrs.size());
    // The number in the first column of the last node must equal the node count: the list numbers
    // nodes 1 to n.
    if (!objs.isEmpty())
      QCOMPARE(Editor().ObjsList()->model()->index(objs.size() - 1, 0).data().toString(),
               QString::number(objs.size()));
  }

  void deletes_data()
  {
    // A single grid cell: x is the column and y the row, both from 1.
    QTest::addColumn<QPoint>("current");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("objs");
    QTest::addColumn<QStringList>("attrs");
    // QPoint(2, 1) sits on row 1, so ActRowDel removes object o1 whatever the column.
    QTest::newRow("first object") << QPoint(2, 1) << "ActRowDel" << QStringList{".X.", "..X"}
                                  << QStringList{"o2", "o3"} << QStringList{"a1", "a2", "a3"};
    QTest::newRow("last object") << QPoint(1, 3) << "ActRowDel" << QStringList{"X..", ".X."}
                                 << QStringList{"o1", "o2"} << QStringList{"a1", "a2", "a3"};
    // QPoint(1, 2) sits in column 1, so ActColumnDel removes a1 from every row: "X.." becomes
    // "..".
    QTest::newRow("first attribute") << QPoint(1, 2) << "ActColumnDel" << QStringList{"..", "X.", ".X"}
                                     << QStringList{"o1", "o2", "o3"} << QStringList{"a2", "a3"};
    QTest::newRow("last attribute") << QPoint(3, 3) << "ActColumnDel" << QStringList{"X.", ".X", ".."}
                                    << QStringList{"o1", "o2", "o3"} << QStringList{"a1", "a2"};
  }

  void deletes()
  {
    QFETCH(QPoint, current);
    QFETCH(QString, action);
    QFETCH(QStringList, after);
    QFETCH(QStringList, objs);
    QFETCH(QStringList, attrs);
    Fill(Editor(), {"X..", ".X.", "..X"});
    Select(Editor(), QRect(current, current));
    // The delete actions must be enabled while a cell is current.
    QVERIFY(Editor().Action(action)->isEnabled());
    Editor().Action(action)->trigger();
    QCOMPARE(Rows(Con()), after);
    QCOMPARE(Names(Con(), Qt::Vertical), objs);
    QCOMPARE(Names(Con(), Qt::Horizontal), attrs);
    QVERIFY(Editor().IsModified());
  }

  void deletingEverythingDisablesTheDeletes()
  {
    // A single attribute, so deleting its column leaves two objects and no attributes.
    Fill(Editor(), {"X", "."});
    Select(Editor(), Cells(1, 1, 1, 1));
    Editor().Action("ActColumnDel")->trigger();
    QCOMPARE(Con().AttrsCount(), 0);
    QVERIFY(!Editor().Action("ActColumnDel")->isEnabled());
    // Without attributes no cell can be current: the first object stands for the current row,
    // or the one whose header was clicked.
    QCOMPARE(Editor().CurrentCell(), QPoint(0, 1));
    QVERIFY(Editor().Action("ActRowDel")->isEnabled());
    QHeaderView *rows = Editor().Grid()->verticalHeader();
    // Section 1 of the vertical header is the second object, so the current row becomes 2.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, SectionCentre(rows, 1));
    QCOMPARE(Editor().CurrentCell(), QPoint(0, 2));
    QVERIFY(Editor().Action("ActRowDel")->isEnabled());
    Editor().Action("ActRowDel")->trigger();
    // The clicked row, o2, is the one deleted.
    QCOMPARE(Names(Con(), Qt::Vertical), QStringList{"o1"});
  }

  void renames_data()
  {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("section");
    // Compared with the prompt's Instruction.
    QTest::addColumn<QString>("answer"); // "<cancel>" cancels the box
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("modified");
    QTest::newRow("object") << int(Qt::Vertical) << 1 << "Mary"
                            << "New name of object:" << QStringList{"o1", "Mary", "o3"} << true;
    QTest::newRow("attribute, with a quote")
        << int(Qt::Horizontal) << 0 << "say \"hi\""
        << "New name of attribute:" << QStringList{"say \"hi\"", "a2"} << true;
    // Entering the unchanged name renames nothing and leaves the mark cleared.
    QTest::newRow("same name") << int(Qt::Vertical) << 2 << "o3"
                               << "New name of object:" << QStringList{"o1", "o2", "o3"} << false;
    // Names are compared case-sensitively, so "A2" replaces "a2" and sets the mark.
    QTest::newRow("other letter case is a new name")
        << int(Qt::Horizontal) << 1 << "A2"
        << "New name of attribute:" << QStringList{"a1", "A2"} << true;
    QTest::newRow("cancelled") << int(Qt::Vertical) << 0 << "<cancel>"
                               << "New name of object:" << QStringList{"o1", "o2", "o3"} << false;
  }

  void renames()
  {
    QFETCH(int, kind);
    QFETCH(int, section);
    QFETCH(QString, answer);
    QFETCH(QString, prompt);
    QFETCH(QStringList, names);
    QFETCH(bool, modified);
    Fill(Editor(), {"X.", ".X", "XX"});
    const auto orientation = Qt::Orientation(kind);
    // The answer is queued before the double click, because the question is asked during it.
    FPrompts->Push(answer == "<cancel>" ? TQueuedPrompts::Cancel() : TQueuedPrompts::Text(answer));
    QHeaderView *header =
        orientation == Qt::Vertical ? Editor().Grid()->verticalHeader() : Editor().Grid()->horizontalHeader();
    DoubleClick(header->viewport(), SectionCentre(header, section));
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    const auto &asked = FPrompts->Asked().front();
    QCOMPARE(asked.Title, QString("Question"));
    QCOMPARE(asked.Instruction, prompt);
    // The box is prefilled with the section's current name.
    QCOMPARE(asked.Text, (orientation == Qt::Vertical ? QStringList{"o1", "o2", "o3"}
                                                      : QStringList{"a1", "a2"})[section]);
    QCOMPARE(Names(Con(), orientation), names);
    QCOMPARE(Editor().IsModified(), modified);
    // A rename must leave every cell as it was.
    QCOMPARE(Rows(Con()), (QStringList{"X.", ".X", "XX"}));
    // Grid header and list show the new name.
    QCOMPARE(Editor().Model()->headerData(section, orientation).toString(),
             QString::number(section + 1) + ": " + names[section]);
    QTreeView *list = orientation == Qt::Vertical ? Editor().ObjsList() : Editor().AttrsList();
    // Column 1 of the list holds the name; column 0 holds the number.
    QCOMPARE(list->model()->index(section, 1).data().toString(), names[section]);
  }

  void renamesInTheList()
  {
    Fill(Editor(), {"X.", ".X"});
    QAbstractItemModel *attrs = Editor().AttrsList()->model();
    // The number column cannot be edited, so renames go through column 1 only.
    QVERIFY(!(attrs->flags(attrs->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(attrs->setData(attrs->index(1, 1), "colour"));
    QCOMPARE(Names(Con(), Qt::Horizontal), (QStringList{"a1", "colour"}));
    QCOMPARE(Editor().Model()->headerData(1, Qt::Horizontal).toString(), QString("2: colour"));
    QVERIFY(Editor().IsModified());
    Editor().SetIsModified(false);
    // Setting the name already there returns false and leaves the mark cleared, like the "same
    // name" rename row.
    QVERIFY(!attrs->setData(attrs->index(1, 1), "colour"));
    QVERIFY(!Editor().IsModified());
  }

  void headerMoves_data()
  {
    QTest::addColumn<bool>("moveMode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QRect>("selection");
    const QStringList before{"X..", ".X.", "..X"};
    // The selected cell (1, 1) belongs to o1. When o3 moves in front of it, the selection follows
    // o1 to row 2.
    QTest::newRow("row 3 to row 1") << true << int(Qt::Vertical) << 2 << 0 << QStringList{"..X", "X..", ".X."}
                                    << QStringList{"o3", "o1", "o2"} << Cells(1, 2, 1, 2);
    QTest::newRow("row 1 to row 3") << true << int(Qt::Vertical) << 0 << 2 << QStringList{".X.", "..X", "X.."}
                                    << QStringList{"o2", "o3", "o1"} << Cells(1, 3, 1, 3);
    // The selected cell moves with a1 to column 2, giving Cells(2, 1, 2, 1).
    QTest::newRow("column 1 to column 2")
        << true << int(Qt::Horizontal) << 0 << 1 << QStringList{".X.", "X..", "..X"}
        << QStringList{"a2", "a1", "a3"} << Cells(2, 1, 2, 1);
    QTest::newRow("onto itself: refused") << true << int(Qt::Horizontal) << 1 << 1 << before
                                          << QStringList{"a1", "a2", "a3"} << Cells(1, 1, 1, 1);
    // With move mode off, dragging from row 3 to row 1 extends a row selection instead, covering
    // rows 1 to 3 and all three columns.
    QTest::newRow("move mode off: a header drag selects")
        << false << int(Qt::Vertical) << 2 << 0 << before << QStringList{"o1", "o2", "o3"}
        << Cells(1, 1, 3, 3);
  }

  void headerMoves()
  {
    QFETCH(bool, moveMode);
    QFETCH(int, kind);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, after);
    QFETCH(QStringList, names);
    QFETCH(QRect, selection);
    Fill(Editor(), {"X..", ".X.", "..X"});
    Select(Editor(), Cells(1, 1, 1, 1));
    // Move mode is set directly on the checkable switch action.
    Editor().Action("ActMoveModeSwitch")->setChecked(moveMode);
    const auto orientation = Qt::Orientation(kind);
    QHeaderView *header =
        orientation == Qt::Vertical ? Editor().Grid()->verticalHeader() : Editor().Grid()->horizontalHeader();
    DragSection(header, from, to);
    QCOMPARE(Rows(Con()), after);
    QCOMPARE(Names(Con(), orientation), names);
    // Rows whose cells end up unchanged, the refused move and the plain selection, must leave the
    // mark cleared.
    QCOMPARE(Editor().IsModified(), after != QStringList({"X..", ".X.", "..X"}));
    // The header shows the sections in their own order again; the model did the moving.
    for (int i = 0; i < header->count(); ++i)
      QCOMPARE(header->logicalIndex(i), i);
    QCOMPARE(Editor().SelectionRect(), selection);
  }

  // Four rows of three columns, so a whole column spans rows 1 to 4.
  void headerClicks_data()
  {
    QTest::addColumn<bool>("moveMode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("section");
    QTest::addColumn<QRect>("selection");
    QTest::newRow("column header selects the column")
        << false << int(Qt::Horizontal) << 1 << Cells(2, 1, 2, 4);
    QTest::newRow("row header selects the row") << false << int(Qt::Vertical) << 2 << Cells(1, 3, 3, 3);
    // In move mode a header click keeps the earlier single-cell selection.
    QTest::newRow("in move mode nothing") << true << int(Qt::Horizontal) << 1 << Cells(1, 1, 1, 1);
  }

  void headerClicks()
  {
    QFETCH(bool, moveMode);
    QFETCH(int, kind);
    QFETCH(int, section);
    QFETCH(QRect, selection);
    Fill(Editor(), {"...", "...", "...", "..."});
    Select(Editor(), Cells(1, 1, 1, 1));
    Editor().Action("ActMoveModeSwitch")->setChecked(moveMode);
    QHeaderView *header = Qt::Orientation(kind) == Qt::Vertical ? Editor().Grid()->verticalHeader()
                                                                : Editor().Grid()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(header, section));
    QCOMPARE(Editor().SelectionRect(), selection);
    if (!moveMode)
      QCOMPARE(Editor().GridClickedCell(),
               Qt::Orientation(kind) == Qt::Vertical ? QPoint(0, section + 1) : QPoint(section + 1, 0));
  }

  void copiesAsCsv_data()
  {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("objs");  // empty: standard names
    QTest::addColumn<QStringList>("attrs"); // empty: standard names
    QTest::addColumn<QString>("csv");
    // The first line is ';' followed by the quoted attribute names separated by ';'. Each object
    // line is its quoted name followed by 0 or 1 per attribute. Every line ends with CRLF.
    QTest::newRow("two by two") << QStringList{".X", "XX"} << -1 << QStringList() << QStringList()
                                << ";\"a1\";\"a2\"\r\n\"o1\";0;1\r\n\"o2\";1;1\r\n";
    QTest::newRow("quotes doubled, separators kept inside the quotes")
        << QStringList{"X"} << -1 << QStringList{"say \"hi\""} << QStringList{"a;b"}
        << ";\"a;b\"\r\n\"say \"\"hi\"\"\";1\r\n";
    // With no attributes the first line is empty, and each object line is just its quoted name.
    QTest::newRow("no attributes: empty first line")
        << QStringList{"", ""} << 0 << QStringList() << QStringList() << "\r\n\"o1\"\r\n\"o2\"\r\n";
    QTest::newRow("no objects: the first line only")
        << QStringList() << 2 << QStringList() << QStringList() << ";\"a1\";\"a2\"\r\n";
    // Even an empty context yields the one empty header line.
    QTest::newRow("empty context") << QStringList() << 0 << QStringList() << QStringList() << "\r\n";
    QTest::newRow("not ASCII") << QStringList{"X"} << -1 << QStringList{"Größe"} << QStringList{"日本"}
                               << ";\"日本\"\r\n\"Größe\";1\r\n";
  }

  void copiesAsCsv()
  {
    QFETCH(QStringList, rows);
    QFETCH(int, width);
    QFETCH(QStringList, objs);
    QFETCH(QStringList, attrs);
    QFETCH(QString, csv);
    Fill(Editor(), rows, width);
    // Names are replaced through the model after Fill, as a user rename would do.
    for (int i = 0; i < objs.size(); ++i)
      Editor().Model()->SetName(Qt::Vertical, i, objs[i]);
    for (int i = 0; i < attrs.size(); ++i)
      Editor().Model()->SetName(Qt::Horizontal, i, attrs[i]);
    // Cleared after the renames so the final check shows that copying leaves the mark alone.
    Editor().SetIsModified(false);
    // Clearing the clipboard before each copy keeps a stale text from passing.
    QApplication::clipboard()->clear();
    Editor().Action("ActCopyAll")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), csv);
    QApplication::clipboard()->clear();
    // Copying the selection also produces the whole context, whatever is selected.
    Editor().SelectionCopy();
    QCOMPARE(QApplication::clipboard()->text(), csv);
    QVERIFY(!Editor().IsModified());
  }

  void buildLatticeHandsOverACopy_data()
  {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("built");
    QTest::newRow("objects and attributes") << QStringList{"X.", "XX"} << -1 << true;
    QTest::newRow("objects without attributes") << QStringList{"", ""} << 0 << false;
    QTest::newRow("attributes without objects") << QStringList() << 3 << false;
    QTest::newRow("empty") << QStringList() << 0 << false;
  }

  void buildLatticeHandsOverACopy()
  {
    QFETCH(QStringList, rows);
    QFETCH(int, width);
    QFETCH(bool, built);
    Fill(Editor(), rows, width);
    Editor().Model()->SetName(Qt::Vertical, 0, "first");
    std::vector<TKXContext> received;
    // The builder takes the context by value, and each call is stored so the test can inspect what
    // it received.
    Editor().SetLatticeBuilder([&](TKXContext ACon) { received.push_back(std::move(ACon)); });
    // Remembered so the check after the build shows that building neither sets nor clears the
    // mark.
    const bool modified = Editor().IsModified();
    Editor().Action("ActBuildLattice")->trigger();
    QCOMPARE(received.size(), size_t(built ? 1 : 0));
    QCOMPARE(Editor().IsModified(), modified);
    // A context lacking objects or attributes builds nothing and shows one warning.
    if (!built) {
      QCOMPARE(FPrompts->Asked().size(), size_t(1));
      QCOMPARE(FPrompts->Asked().front().Icon, TPromptIcon::Warning);
      QCOMPARE(FPrompts->Asked().front().Instruction, QString("Context is empty"));
      return;
    }
    QCOMPARE(FPrompts->Asked().size(), size_t(0));
    QCOMPARE(Rows(received[0]), rows);
    QCOMPARE(Names(received[0], Qt::Vertical), Names(Con(), Qt::Vertical));
    QCOMPARE(Names(received[0], Qt::Horizontal), Names(Con(), Qt::Horizontal));
    // A copy: later edits stay in the editor.
    Select(Editor(), Cells(2, 1, 2, 1));
    QTest::keyClick(Editor().Grid(), Qt::Key_Space);
    Editor().Model()->SetName(Qt::Vertical, 0, "renamed");
    QCOMPARE(Rows(received[0]), rows);
    QCOMPARE(QString::fromStdString(received[0].Objects()[0]->Name()), QString("first"));
  }

  void statusText_data()
  {
    QTest::addColumn<int>("objs");
    QTest::addColumn<int>("attrs");
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QString>("text");
    QTest::newRow("3 x 2 of 10 x 5") << 10 << 5 << Cells(2, 4, 3, 6)
                                     << "Objects - 10 (Selected - 3), Attributes - 5 (Selected - 2)";
    // Selected counts are the selection's row count for objects and its column count for
    // attributes. Cells(2, 4, 3, 6) spans rows 4 to 6 and columns 2 to 3, giving 3 and 2.
    QTest::newRow("one cell") << 2 << 2 << Cells(2, 2, 2, 2)
                              << "Objects - 2 (Selected - 1), Attributes - 2 (Selected - 1)";
    // With nothing to select, both counts still read 1.
    QTest::newRow("empty") << 0 << 0 << QRect()
                           << "Objects - 0 (Selected - 1), Attributes - 0 (Selected - 1)";
  }

  void statusText()
  {
    QFETCH(int, objs);
    QFETCH(int, attrs);
    QFETCH(QRect, selection);
    QFETCH(QString, text);
    // objs rows of attrs dots each, so the context holds no crosses.
    Fill(Editor(), QStringList(objs, QString(attrs, '.')), attrs);
    if (!selection.isNull())
      Select(Editor(), selection);
    QCOMPARE(Editor().StatusText(), text);
  }

  void newContext_data()
  {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("objs");
    QTest::addColumn<int>("attrs");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<bool>("changed");
    QTest::newRow("3 x 2 empty") << true << 3 << 2 << false << true;
    QTest::newRow("3 x 2 filled") << true << 3 << 2 << true << true;
    QTest::newRow("0 x 0") << true << 0 << 0 << false << true;
    QTest::newRow("cancelled") << false << 3 << 2 << false << false;
    // Refused rows expect the editor's context unchanged and one prompt asked.
    QTest::newRow("negative count refused") << true << -1 << 2 << false << false;
    QTest::newRow("too many objects refused") << true << 2000000 << 2 << false << false;
    QTest::newRow("too many cells to fill refused") << true << 1000000 << 1000 << true << false;
  }

  void newContext()
  {
    QFETCH(bool, answered);
    QFETCH(int, objs);
    QFETCH(int, attrs);
    QFETCH(bool, filled);
    QFETCH(bool, changed);
    // The two-object context is renamed, then unmarked, so a refusal is seen by "kept" surviving
    // and by no save question being asked.
    Fill(Editor(), {"X", "X"});
    Editor().Model()->SetName(Qt::Vertical, 0, "kept");
    Editor().SetIsModified(false);
    // The "cancelled" row queues no step for the parameters dialog, and it expects nothing to
    // change and no prompt.
    if (answered)
      FDialogs->Steps.push_back([=](QDialog &ADialog) {
        return AnswerNewContext(ADialog, TNewContextParams{objs, attrs, filled, 0.5});
      });
    Editor().Action("ActNewContext")->trigger();
    // The defaults are checked whatever the answer. The density text goes through QLocale so its
    // decimal separator matches what the dialog shows.
    QCOMPARE(FDeclared, (QStringList{"ObjsCount/Objects Count/Number of objects in context/Int/10",
                                     "AttrsCount/Attributes Count/Number of attributes in context/Int/10",
                                     "IsFilled/Fill context/Set some random attributes/Opt/True",
                                     "Density/Density of context/Density of context/Float/" +
                                         QLocale().toString(0.15)}));
    QCOMPARE(Editor().IsModified(), changed);
    if (!changed) {
      QCOMPARE(Names(Con(), Qt::Vertical), (QStringList{"kept", "o2"}));
      QCOMPARE(Editor().windowTitle(), QString("Context Editor"));
      // An answered but refused row accounts for exactly one prompt; a cancelled row accounts for
      // none.
      QCOMPARE(FPrompts->Asked().size(), size_t(answered ? 1 : 0));
      return;
    }
    QCOMPARE(Con().ObjsCount(), objs);
    QCOMPARE(Con().AttrsCount(), attrs);
    // A new context gets the standard names o1..n and a1..m.
    QStringList objNames, attrNames;
    for (int i = 1; i <= objs; ++i)
      objNames.append("o" + QString::number(i));
    for (int i = 1; i <= attrs; ++i)
      attrNames.append("a" + QString::number(i));
    QCOMPARE(Names(Con(), Qt::Vertical), objNames);
    QCOMPARE(Names(Con(), Qt::Horizontal), attrNames);
    if (filled) {
      // The window title changes only for a filled context; these rows all fill 3 x 2.
      QCOMPARE(Editor().windowTitle(), QString("FCA Lattice from handmade context(3 x 2)"));
      QVERIFY(Rows(Con()).join("").contains('X'));
    } else {
      QCOMPARE(Editor().windowTitle(), QString("Context Editor"));
      QCOMPARE(Rows(Con()).join("").count('X'), 0);
    }
    // With at least one cell, the top left cell becomes current.
    if (objs > 0 && attrs > 0)
      QCOMPARE(Editor().CurrentCell(), QPoint(1, 1));
  }

  void openAndSave_data()
  {
    // The open dialog's filter index used by the rows: 1 with CXT files, 2 with CSV files.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("objs");
    QTest::addColumn<QString>("says");
    // Line by line: "B", an empty line, 2 objects, 2 attributes, an empty line, names p and q,
    // names x and y, then rows "X." and "XX".
    const QByteArray cxt("B\r\n\r\n2\r\n2\r\n\r\np\r\nq\r\nx\r\ny\r\nX.\r\nXX\r\n");
    QTest::newRow("CXT") << 1 << cxt << QStringList{"X.", "XX"} << QStringList{"p", "q"} << QString();
    // A CXT file still loads as CXT when the CSV filter is chosen.
    QTest::newRow("CXT with the CSV filter")
        << 2 << cxt << QStringList{"X.", "XX"} << QStringList{"p", "q"} << QString();
    QTest::newRow("CSV") << 2 << QByteArray(";\"x\";\"y\"\r\n\"p\";0;1\r\n\"q\";1;1\r\n")
                         << QStringList{".X", "XX"} << QStringList{"p", "q"} << QString();
    QTest::newRow("broken CXT: kept as it was")
        << 1 << QByteArray("B\r\n\r\nmany\r\n") << QStringList{"X"} << QStringList{"o1"}
        << "not a valid integer value";
    // Dropping the last four bytes removes "XX\r\n". The file then stops after ten lines, while
    // the eleventh, the second incidence row, is still expected.
    QTest::newRow("CXT without its last row: kept as it was")
        << 1 << cxt.left(cxt.size() - 4) << QStringList{"X"} << QStringList{"o1"}
        << "line 11: the file ended early";
    // CSV cells must be written as 1 or 0.
    QTest::newRow("CSV with X for crosses: kept as it was")
        << 2 << QByteArray(";x;y\r\np;X;\r\n") << QStringList{"X"} << QStringList{"o1"}
        << "'X' is not 1 or 0";
  }

  void openAndSave()
  {
    QFETCH(int, filter);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, objs);
    QFETCH(QString, says);
    // Failing rows expect the editor's own "o1" to remain, which tells them apart.
    const bool loads = objs.first() != "o1";
    const QString path = FHome.Path() + "/in.file";
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    Fill(Editor(), {"X"});
    // Marked as modified, so opening first asks whether to save; the queued No answers that
    // question.
    Editor().SetIsModified(true);
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = filter;
    FDialogs->Files.push_back(path);
    FPrompts->Push(TQueuedPrompts::Button(MR_No));
    Editor().Action("ActConOpen")->trigger();
    QCOMPARE(FDialogs->Requests.size(), 1);
    QCOMPARE(Rows(Con()), rows);
    QCOMPARE(Names(Con(), Qt::Vertical), objs);
    QCOMPARE(Editor().IsModified(), !loads);
    // A load shows only the save question; a failure adds an error box after it.
    QCOMPARE(FPrompts->Asked().size(), size_t(loads ? 1 : 2));
    QCOMPARE(Editor().ObjsList()->model()->rowCount(), objs.size());
    if (!loads) {
      QCOMPARE(FPrompts->Asked().back().Icon, TPromptIcon::Error);
      const auto &error = FPrompts->Asked().back();
      // The error text, across its instruction and content, must name the file and the reader's
      // reason.
      QVERIFY2((error.Instruction + error.Content).contains(path), qPrintable(error.Instruction));
      QVERIFY2((error.Instruction + error.Content).contains(says), qPrintable(error.Instruction));
      QCOMPARE(Editor().windowTitle(), QString("Context Editor"));
      return;
    }
    QCOMPARE(Editor().windowTitle(), "Context from \"" + path + "\"");

    // Saved as CXT whatever the name says; the mark goes.
    Editor().SetIsModified(true);
    const QString saved = FHome.Path() + "/out.csv";
    FDialogs->Files.push_back(saved);
    Editor().Action("ActConSave")->trigger();
    QVERIFY(!Editor().IsModified());
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The ".csv" name does not matter: the saved file starts with the CXT header for two objects
    // and two attributes.
    QVERIFY(file.readAll().startsWith("B\r\n\r\n2\r\n2\r\n"));
  }

  void openedFileRenamesAHandmadeContext()
  {
    // A filled 3 x 2 context gives the handmade title, and it leaves the editor modified, so the
    // open below asks first.
    FDialogs->Steps.push_back(
        [](QDialog &ADialog) { return AnswerNewContext(ADialog, TNewContextParams{3, 2, true, 0.5}); });
    Editor().Action("ActNewContext")->trigger();
    QCOMPARE(Editor().windowTitle(), QString("FCA Lattice from handmade context(3 x 2)"));
    const QString path = FHome.Path() + "/named.cxt";
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("B\r\n\r\n1\r\n1\r\n\r\np\r\nx\r\nX\r\n");
    }
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(path);
    FPrompts->Push(TQueuedPrompts::Button(MR_No));
    Editor().Action("ActConOpen")->trigger();
    QCOMPARE(Names(Con(), Qt::Vertical), QStringList{"p"});
    // The opened file's title replaces the handmade one.
    QCOMPARE(Editor().windowTitle(), "Context from \"" + path + "\"");
  }

  void replacingEditsAsksFirst_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("saved");
    // Every action is paired with every answer, giving six rows.
    for (const QString action : {"ActNewContext", "ActConOpen"}) {
      const QByteArray name = action.toLatin1();
      QTest::newRow(name + ": Yes saves, then replaces") << action << int(MR_Yes) << true << true;
      QTest::newRow(name + ": No replaces unsaved") << action << int(MR_No) << true << false;
      QTest::newRow(name + ": Cancel keeps the edits") << action << int(MR_Cancel) << false << false;
    }
  }

  void replacingEditsAsksFirst()
  {
    QFETCH(QString, action);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    QFETCH(bool, saved);
    const QString in = FHome.Path() + "/in.cxt", out = FHome.Path() + "/edits.cxt";
    // Removed first, so its existence afterwards shows whether this run saved.
    QFile::remove(out);
    {
      QFile file(in);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("B\r\n\r\n1\r\n1\r\n\r\np\r\nx\r\n.\r\n");
    }
    // These edits are what Cancel must keep and what the two other answers must replace.
    Fill(Editor(), {"XX", "X."});
    Editor().SetIsModified(true);
    if (action == "ActNewContext")
      FDialogs->Steps.push_back([](QDialog &ADialog) {
        return AnswerNewContext(ADialog, TNewContextParams{1, 1, false, 0.5});
      });
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    // For ActConOpen the file to open is queued ahead of the save target.
    if (action == "ActConOpen")
      FDialogs->Files.push_back(in);
    FDialogs->Files.push_back(out);
    FPrompts->Push(TQueuedPrompts::Button(TModalResult(answer)));
    Editor().Action(action)->trigger();
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked().front().Instruction, QString("Save changes to binary context?"));
    // Both actions replace the context with a single clear cell: a 1 x 1 unfilled new context, or
    // in.cxt with its one '.'.
    QCOMPARE(Rows(Con()), (replaced ? QStringList{"."} : QStringList{"XX", "X."}));
    QCOMPARE(QFile::exists(out), saved);
  }

  void cancelledOpenChangesNothing()
  {
    Fill(Editor(), {"X."});
    Editor().SetIsModified(true);
    // An empty path answers the open dialog as cancelled. No prompt answer is queued, and the
    // edits and mark must survive.
    FDialogs->Files.push_back(QString());
    Editor().Action("ActConOpen")->trigger();
    QCOMPARE(Rows(Con()), QStringList{"X."});
    QVERIFY(Editor().IsModified());
  }

  void closeQuestion_data()
  {
    AddCloseQuestionColumns();
    QTest::addColumn<QString>("file"); // the save dialog's answer; empty cancels it
    AddCommonCloseRows([](QTestData &ARow, const TCloseCase &ACase) {
      // Rows that save answer the save dialog with "c.cxt"; the others leave it empty.
      ARow << (ACase.Saved ? QString("c.cxt") : QString());
    });
    AddCloseRow({"Yes, save cancelled: stays open", true, MR_Yes, false, false}) << QString();
    // The path goes through a directory that is never created, so the save cannot succeed.
    AddCloseRow({"Yes, save failed: stays open", true, MR_Yes, false, false}) << QString("missing/c.cxt");
  }

  void closeQuestion()
  {
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(QString, file);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    Fill(Editor(), {"X."});
    Editor().SetIsModified(modified);
    QueueCloseAnswer(*FPrompts, answer);
    // An empty file keeps the path empty, and QFile::exists on it is false.
    const QString path = file.isEmpty() ? QString() : FHome.Path() + "/" + file;
    FDialogs->Files.push_back(path);
    // close() reports whether the window accepted closing.
    QCOMPARE(Editor().close(), closes);
    const size_t questions = modified ? 1 : 0;
    // At least one prompt when modified: a row may raise more prompts than the question, such as
    // when the save fails.
    QVERIFY(FPrompts->Asked().size() >= questions);
    if (modified)
      QCOMPARE(FPrompts->Asked().front().Instruction, QString("Save changes to binary context?"));
    QCOMPARE(QFile::exists(path), saved);
    // The mark survives only when the editor was modified, nothing was saved, and the answer was
    // not No.
    QCOMPARE(Editor().IsModified(), modified && !saved && answer != MR_No);
  }

  void listPopups_data()
  {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("overNode");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QRect>("selection");
    QTest::newRow("delete an attribute")
        << int(Qt::Horizontal) << true << "Del" << QStringList{"a1", "a3"} << Cells(1, 1, 1, 1);
    QTest::newRow("delete an object")
        << int(Qt::Vertical) << true << "Del" << QStringList{"o1", "o3"} << Cells(1, 1, 1, 1);
    QTest::newRow("show an attribute")
        << int(Qt::Horizontal) << true << "Show" << QStringList{"a1", "a2", "a3"} << Cells(2, 1, 2, 3);
    QTest::newRow("show an object") << int(Qt::Vertical) << true << "Show" << QStringList{"o1", "o2", "o3"}
                                    << Cells(1, 2, 3, 2);
    QTest::newRow("over empty space: nothing")
        << int(Qt::Vertical) << false << "Del" << QStringList{"o1", "o2", "o3"} << Cells(1, 1, 1, 1);
  }

  void listPopups()
  {
    QFETCH(int, kind);
    QFETCH(bool, overNode);
    QFETCH(QString, item);
    QFETCH(QStringList, names);
    QFETCH(QRect, selection);
    Fill(Editor(), {"...", "...", "..."});
    Select(Editor(), Cells(1, 1, 1, 1));
    const auto orientation = Qt::Orientation(kind);
    QTreeView *list = orientation == Qt::Vertical ? Editor().ObjsList() : Editor().AttrsList();
    // Over a node means the centre of row 1, column 1, the second element. Otherwise the point is
    // near the bottom of the viewport, below the three nodes.
    const QPoint pos = overNode ? list->visualRect(list->model()->index(1, 1)).center()
                                : QPoint(5, list->viewport()->height() - 3);
    // Emitting the signal stands in for a right click on the list.
    emit list->customContextMenuRequested(pos);
    QMenu *menu = Editor().ListPopupMenu(orientation);
    const QString suffix = orientation == Qt::Vertical ? "Obj" : "Attr";
    // Item names join "PopItem", the command and "Obj" or "Attr", for example "PopItemDelAttr".
    menu->findChild<QAction *>("PopItem" + item + suffix)->trigger();
    // Closes the popup the request showed so it does not outlive the test.
    menu->hide();
    QCOMPARE(Names(Con(), orientation), names);
    // Del leaves the selection where it was. Show selects the element's whole column or row:
    // Cells(2, 1, 2, 3) for a2, Cells(1, 2, 3, 2) for o2.
    QCOMPARE(Editor().SelectionRect(), selection);
  }

  void insideTheMainWindow()
  {
    QVERIFY(KXUtilsInitialize());
    FFixture->StartProgram();
    TFrmMain &main = FFixture->Main();
    auto *editor = CreateChild<TFrmEditBinCon>();
    // A QPointer turns null when the editor is deleted, which shows the close below really
    // destroyed it.
    QPointer<TFrmEditBinCon> alive(editor);
    main.ChildArea()->setActiveSubWindow(editor->SubWindow());
    QCOMPARE(main.CatsWinds()->Windows(SBCatEditors), QList<TMDIChildBase *>{editor});
    // The editor's menu appears in the main menu bar at position 6, and its own menu bar stays
    // hidden.
    QCOMPARE(main.menuBar()->actions().at(6)->text(), QString("Binary context"));
    QVERIFY(editor->menuBar()->isHidden());

    Fill(*editor, {"X.", ".X", "XX"});
    editor->Model()->SetName(Qt::Vertical, 0, "a \"b\"");
    Select(*editor, Cells(1, 2, 2, 3));
    // Cells(1, 2, 2, 3) spans rows 2 to 3 and columns 1 to 2, so both selected counts are 2.
    QCOMPARE(main.findChild<QLabel *>("SBItemCount")->text(),
             QString("Objects - 3 (Selected - 2), Attributes - 2 (Selected - 2)"));
    // The main window's Copy copies the whole context, as Copy as CSV does.
    QVERIFY(main.Action("ActCopy")->isEnabled());
    main.Action("ActCopy")->trigger();
    QCOMPARE(QApplication::clipboard()->text(),
             QString(";\"a1\";\"a2\"\r\n\"a \"\"b\"\"\";1;0\r\n\"o2\";0;1\r\n\"o3\";1;1\r\n"));

    // Maximizing and restoring keep the side panel and its menu mark.
    auto *panel = editor->findChild<QAction *>("MIShowObjAttrs");
    auto *dock = editor->findChild<QDockWidget *>();
    QVERIFY(panel && dock);
    for (const bool maximized : {true, false}) {
      maximized ? editor->SubWindow()->showMaximized() : editor->SubWindow()->showNormal();
      // Processing events lets the sub-window finish the state change before the dock and mark are
      // checked.
      QCoreApplication::processEvents();
      QVERIFY(dock->isVisible());
      QVERIFY(panel->isChecked());
    }

    // The filled editor is unsaved, so closing asks whether to save; No lets it close without
    // saving.
    FPrompts->Push(TQueuedPrompts::Button(MR_No));
    QVERIFY(editor->CloseWindow());
    // Delivers pending deleteLater events so the editor is really gone before the QPointer is
    // tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
    QCOMPARE(FPrompts->Asked().front().Instruction, QString("Save changes to binary context?"));
    // Once the editor is gone its menu must leave the main menu bar.
    for (QAction *item : main.menuBar()->actions())
      QVERIFY(item->text() != "Binary context");
  }

  void showInGridScrollsAsLittleAsNeeded_data()
  {
    QTest::addColumn<bool>("fromBottom");
    QTest::addColumn<int>("index");
    // -1 switches to the second check: the target is the last visible row.
    QTest::addColumn<int>("first"); // the first visible row afterwards; -1: the target ends last
    // Starting scrolled to the bottom, row 10 lies above the view. The grid scrolls just enough to
    // show row 9 as well, so row 9 becomes the first visible row.
    QTest::newRow("above the view: one row before it shows too") << true << 10 << 9;
    QTest::newRow("the first row") << true << 0 << 0;
    // Starting at the top, row 150 lies below the view, so it is brought in as the last visible
    // row.
    QTest::newRow("below the view: it becomes the last") << false << 150 << -1;
    QTest::newRow("in view: no scrolling") << false << 2 << 0;
  }

  void showInGridScrollsAsLittleAsNeeded()
  {
    QFETCH(bool, fromBottom);
    QFETCH(int, index);
    QFETCH(int, first);
    // 200 rows of three clear cells, more than the 600-pixel window can show at once.
    Fill(Editor(), QStringList(200, "..."));
    QTableView *grid = Editor().Grid();
    if (fromBottom)
      grid->scrollToBottom();
    else
      grid->scrollToTop();
    Editor().ShowInGrid(Qt::Vertical, index);
    QCoreApplication::processEvents();
    if (first >= 0) {
      QCOMPARE(grid->rowAt(0), first);
    } else {
      const int last = grid->rowAt(grid->viewport()->height() - 1);
      // The row under the viewport's last pixel may be the one after the target, when only a
      // sliver of it shows. The target's bottom edge must be inside the viewport either way.
      QVERIFY(last == index || last == index + 1);
      QVERIFY(grid->visualRect(Editor().Model()->index(index, 0)).bottom() < grid->viewport()->height());
    }
    // Showing a row also selects it across all three columns, in 1-based grid coordinates.
    QCOMPARE(Editor().SelectionRect(), Cells(1, index + 1, 3, index + 1));
  }

  void largeContextOpens()
  {
    // The path is built from the BAXEL_TEST_DATA macro set at build time; without the file the
    // test is skipped, not failed.
    const QString path = QDir::cleanPath(QString(BAXEL_TEST_DATA) + "/../../../../shared/data/mushroom.cxt");
    if (!QFile::exists(path))
      QSKIP("mushroom.cxt is not there");
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(path);
    Editor().Action("ActConOpen")->trigger();
    QCOMPARE(Con().ObjsCount(), 8124);
    QCOMPARE(Con().AttrsCount(), 119);
    QTableView *grid = Editor().Grid();
    grid->scrollToBottom();
    QCoreApplication::processEvents();
    // Row 8123 is the last of 8124 in 0-based model terms, so the whole context has rows to scroll
    // to.
    QCOMPARE(grid->rowAt(grid->viewport()->height() - 1), 8123);
    QCOMPARE(Editor().StatusText(),
             QString("Objects - 8124 (Selected - 1), Attributes - 119 (Selected - 1)"));
  }
};

// QTEST_MAIN creates the application and runs every test slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TFormEditBinConTest)
#include "tst_FormEditBinCon.moc"
