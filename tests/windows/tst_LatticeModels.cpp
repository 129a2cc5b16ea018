/*
 * Checks the Qt item models of a lattice window: the attribute and object lists with their check
 * boxes, the concept list with sorting, the members of one shown concept, and the context grid
 * with its marks and focus. Each fixture loads a context from text rows, generates the lattice and
 * fills the models while QAbstractItemModelTester watches every model, so a wrong signal or index
 * fails the test. Checking list rows changes the lattice's sub-context lists; ChangeContext then
 * rebuilds the lattice and the models must follow. Numbers in the expected strings are 1-based,
 * while sub-context lists and marks are 0-based.
 */
#include "windows/LatticeModels.h"

#include "core/KXBigFCA.h"

#include "common/ContextRows.h"
#include "common/TestHome.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A lattice window's lattice and models, with Qt's model checker watching each model.
struct TFixture {
  TKXLattice Lattice;
  // Declared after Lattice so that the lattice exists before the models take a reference to it.
  TLatticeModels Models{Lattice};
  std::vector<std::unique_ptr<QAbstractItemModelTester>> Testers;

  explicit TFixture(const TKXContext &ACon)
  {
    // The testers are attached before anything is loaded, so the resets made by loading,
    // generating and filling are checked too.
    for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *>{
             Models.Attrs, Models.Objs, Models.Concepts, Models.NodeAttrs, Models.NodeObjs, Models.Grid})
      Testers.push_back(std::make_unique<QAbstractItemModelTester>(
          model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    Lattice.LoadAsContext(ACon);
    Lattice.Generate();
    Models.FillVTs();
  }
};

// Reads one cell as text, in the display role unless another role is given.
QString Text(const QAbstractItemModel &AModel, int ARow, int AColumn, int ARole = Qt::DisplayRole)
{
  return AModel.data(AModel.index(ARow, AColumn), ARole).toString();
}

// Column 0's row data of every row, "3 1 2 0".
QString RowData(const QAbstractItemModel &AModel)
{
  QStringList out;
  for (int r = 0; r < AModel.rowCount(); ++r)
    out << Text(AModel, r, 0, RowDataRole);
  return out.join(' ');
}

// Every row as "number:name", with "*" after checked rows.
QString Listing(const QAbstractItemModel &AModel)
{
  QStringList out;
  for (int r = 0; r < AModel.rowCount(); ++r) {
    const bool checked = AModel.data(AModel.index(r, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
    out << Text(AModel, r, 0) + ":" + Text(AModel, r, 1) + (checked ? "*" : "");
  }
  return out.join(' ');
}

// Joins indices with blanks, the form in which the sub-context lists are compared.
QString Ints(const std::vector<int32_t> &AValues)
{
  QStringList out;
  for (int32_t v : AValues)
    out << QString::number(v);
  return out.join(' ');
}

// The two objects 1: {a, b} and 2: {a, c} give the concepts ({1,2},{a}), ({1},{a,b}),
// ({2},{a,c}), ({},{a,b,c}), in this order.
const std::vector<std::string> Diamond{"XX.", "X.X"};

} // namespace

class TestLatticeModels : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;

private slots:
  // Fixes the default locale before each test so that property numbers print with a decimal point;
  // propertyText sets its own locale per row.
  void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void elementLists()
  {
    TFixture f(ContextFromRows(Diamond));
    // Every element starts checked, and a checked element's name is bold.
    QCOMPARE(Listing(*f.Models.Attrs), QString("1:a1* 2:a2* 3:a3*"));
    QCOMPARE(Listing(*f.Models.Objs), QString("1:o1* 2:o2*"));
    QCOMPARE(f.Models.Attrs->headerData(1, Qt::Horizontal).toString(), QString("Attributes"));
    QCOMPARE(f.Models.Objs->headerData(1, Qt::Horizontal).toString(), QString("Objects"));
    QVERIFY(f.Models.Attrs->data(f.Models.Attrs->index(0, 1), Qt::FontRole).value<QFont>().bold());
    QVERIFY(f.Models.Attrs->flags(f.Models.Attrs->index(0, 0)) & Qt::ItemIsUserCheckable);
  }

  // A user's click on a check box: the lattice's index list follows, the owner applies it.
  void checkBoxChoosesSubContext()
  {
    TFixture f(ContextFromRows(Diamond));
    QSignalSpy spy(f.Models.Attrs, &TInitialElementsModel::ChecksChanged);
    // Views pass the state as the enumeration.
    QVERIFY(f.Models.Attrs->setData(f.Models.Attrs->index(1, 0), QVariant::fromValue(Qt::Unchecked),
                                    Qt::CheckStateRole));
    // One click gives exactly one ChecksChanged.
    QCOMPARE(spy.count(), 1);
    // Unchecking row 1 of three leaves the 0-based indices 0 and 2 checked.
    QCOMPARE(Ints(f.Lattice.SubAttrs()), QString("0 2"));
    QCOMPARE(Listing(*f.Models.Attrs), QString("1:a1* 2:a2 3:a3*"));
    // An unchecked name is no longer bold.
    QVERIFY(!f.Models.Attrs->data(f.Models.Attrs->index(1, 1), Qt::FontRole).value<QFont>().bold());

    // The rebuilt grid has only the two checked attributes; its second column is numbered 2 within
    // the sub-context but keeps the name a3.
    f.Lattice.ChangeContext();
    QCOMPARE(f.Models.Grid->columnCount(), 2);
    QCOMPARE(f.Models.Grid->headerData(1, Qt::Horizontal).toString(), QString("2: a3"));
    QCOMPARE(f.Models.Concepts->rowCount(), f.Lattice.VertexCount());
    QCOMPARE(Listing(*f.Models.Attrs), QString("1:a1* 2:a2 3:a3*")); // the checks survive the change

    // A plain int state is accepted as well; setting the state the row already has still returns
    // true but emits nothing.
    QVERIFY(f.Models.Attrs->setData(f.Models.Attrs->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(spy.count(), 1); // no change, no signal
  }

  // SetChecks on the rows "0 2" of four elements checked as drawn ("X": checked).
  void checkActions_data()
  {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("sub");
    // Worked case for invert: rows 0 and 2 of X..X flip, giving ..XX, and the checked rows 2 and 3
    // form the sub-context.
    QTest::newRow("check") << ".X.." << int(CO_Check) << "XXX."
                           << "0 1 2";
    QTest::newRow("uncheck") << "XXXX" << int(CO_Uncheck) << ".X.X"
                             << "1 3";
    QTest::newRow("invert") << "X..X" << int(CO_Invert) << "..XX"
                            << "2 3";
  }

  void checkActions()
  {
    QFETCH(QString, before);
    QFETCH(int, op);
    QFETCH(QString, after);
    QFETCH(QString, sub);
    TFixture f(ContextFromRows({"X", "X", "X", "X"}));
    TInitialElementsModel &objs = *f.Models.Objs;
    for (int r = 0; r < 4; ++r)
      objs.setData(objs.index(r, 0), before[r] == 'X' ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    QSignalSpy spy(&objs, &TInitialElementsModel::ChecksChanged);
    // Indices 7 and -1 lie outside the four rows, so only rows 0 and 2 are expected to change.
    objs.SetChecks({0, 2, 7, -1}, TCheckOp(op));
    // The whole batch emits ChecksChanged once, not once per row.
    QCOMPARE(spy.count(), 1);
    QString checks;
    for (int r = 0; r < 4; ++r)
      checks += objs.IsChecked(r) ? 'X' : '.';
    QCOMPARE(checks, after);
    QCOMPARE(Ints(f.Lattice.SubObjs()), sub);

    // The same checks by clicks give the same sub-context.
    TFixture g(ContextFromRows({"X", "X", "X", "X"}));
    // A second fixture reaches the same states row by row through setData, and its lattice list
    // must match.
    for (int r = 0; r < 4; ++r)
      g.Models.Objs->setData(g.Models.Objs->index(r, 0), after[r] == 'X' ? Qt::Checked : Qt::Unchecked,
                             Qt::CheckStateRole);
    QCOMPARE(Ints(g.Lattice.SubObjs()), sub);
  }

  void conceptList()
  {
    TFixture f(ContextFromRows(Diamond));
    const TConceptsModel &m = *f.Models.Concepts;
    // One row per concept of the Diamond lattice, in lattice order.
    QCOMPARE(m.rowCount(), 4);
    QStringList headers;
    for (int c = 0; c < m.columnCount(); ++c)
      headers << m.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({"", "Objects", "Attributes", "Properties"}));
    QStringList rows;
    for (int r = 0; r < m.rowCount(); ++r)
      rows << Text(m, r, 0) + "|" + Text(m, r, 1) + "|" + Text(m, r, 2) + "|" + Text(m, r, 3);
    // Each row is the 1-based number, object count, attribute count and property; the first,
    // 1|2|1|0, is the concept holding both objects and only a1.
    QCOMPARE(rows, QStringList({"1|2|1|0", "2|1|2|0", "3|1|2|0", "4|0|3|0"}));
    // ConceptIndex maps a row to its concept and gives -1 past the last row; RowOfConcept is its
    // inverse and gives -1 for -1.
    QCOMPARE(m.ConceptIndex(2), 2);
    QCOMPARE(m.ConceptIndex(4), -1);
    QCOMPARE(m.RowOfConcept(3), 3);
    QCOMPARE(m.RowOfConcept(-1), -1);
  }

  void propertyText_data()
  {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Values print with at most four significant digits in the default locale, without trailing
    // zeros, and switch to an exponent for large values such as 123456.
    QTest::newRow("four significant digits") << "en_US" << 3.14159 << "3.142";
    QTest::newRow("comma") << "de_DE" << 0.25 << "0,25";
    QTest::newRow("whole") << "en_US" << 12.0 << "12";
    QTest::newRow("large") << "en_US" << 123456.0 << "1.235E+05";
  }

  void propertyText()
  {
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    TFixture f(ContextFromRows(Diamond));
    // Concept 1 is still on row 1 because the model has not been sorted.
    f.Lattice.Concepts[1]->III = value;
    QCOMPARE(Text(*f.Models.Concepts, 1, 3), text);
  }

  // III of the four concepts: 0.5, NaN, -1, 0.5.
  void sorting_data()
  {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("concepts");
    // Object counts are 2, 1, 1, 0 and attribute counts 1, 2, 2, 3; equal keys keep list order in
    // both directions, so concepts 1 and 2 stay as 1 before 2. For properties NaN counts as above
    // every number: ascending gives -1, 0.5, 0.5, NaN as 2 0 3 1, descending gives 1 0 3 2.
    QTest::newRow("number, descending") << 0 << int(Qt::DescendingOrder) << "3 2 1 0";
    QTest::newRow("objects") << 1 << int(Qt::AscendingOrder) << "3 1 2 0";
    QTest::newRow("objects, descending, stable") << 1 << int(Qt::DescendingOrder) << "0 1 2 3";
    QTest::newRow("attributes, descending") << 2 << int(Qt::DescendingOrder) << "3 1 2 0";
    QTest::newRow("properties, NaN above") << 3 << int(Qt::AscendingOrder) << "2 0 3 1";
    QTest::newRow("properties, descending") << 3 << int(Qt::DescendingOrder) << "1 0 3 2";
  }

  void sorting()
  {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QString, concepts);
    TFixture f(ContextFromRows(Diamond));
    const double iii[] = {0.5, std::numeric_limits<double>::quiet_NaN(), -1, 0.5};
    for (int i = 0; i < 4; ++i)
      f.Lattice.Concepts[size_t(i)]->III = iii[i];
    TConceptsModel &m = *f.Models.Concepts;
    // Concept 2 is made unchecked so that its check state can be seen moving with it.
    m.setData(m.index(2, 0), Qt::Unchecked, Qt::CheckStateRole); // concept 2 unchecked
    // A persistent index on the same concept must be moved to its new row by the sort.
    const QPersistentModelIndex tracked = m.index(2, 1);

    m.sort(column, Qt::SortOrder(order));
    QCOMPARE(RowData(m), concepts);
    const int row = m.RowOfConcept(2);
    QCOMPARE(m.ConceptIndex(row), 2);
    QCOMPARE(m.data(m.index(row, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(tracked.row(), row);
    QCOMPARE(tracked.column(), 1);
    // Every row maps to a concept and back to the same row.
    for (int r = 0; r < 4; ++r)
      QCOMPARE(m.RowOfConcept(m.ConceptIndex(r)), r);

    f.Models.Concepts->UpdateConceptsList(); // a refill shows list order again, all checked
    QCOMPARE(RowData(m), QString("0 1 2 3"));
    QCOMPARE(m.data(m.index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
  }

  void resetProperties()
  {
    TFixture f(ContextFromRows(Diamond));
    for (auto &c : f.Lattice.Concepts)
      c->III = 7.5;
    // ResetProperties reports all rows in one dataChanged signal.
    QSignalSpy spy(f.Models.Concepts, &QAbstractItemModel::dataChanged);
    f.Models.Concepts->ResetProperties();
    QCOMPARE(spy.count(), 1);
    for (int r = 0; r < 4; ++r) {
      QCOMPARE(f.Lattice.Concepts[size_t(r)]->III, 0.0);
      QCOMPARE(Text(*f.Models.Concepts, r, 3), QString("0"));
    }
  }

  void conceptMembers()
  {
    // Objects are o1 {a1,a2,a4}, o2 {a1,a3,a4} and o3 {a4}; concept 1 is the one shared by o1 and
    // o2, with attributes a1 and a4.
    TFixture f(ContextFromRows({"XX.X", "X.XX", "...X"}));
    f.Models.NodeAttrs->ViewConcept(f.Lattice.Concepts[1].get());
    f.Models.NodeObjs->ViewConcept(f.Lattice.Concepts[1].get());
    const TKXConcept &c = *f.Lattice.Concepts[1];
    QCOMPARE(QString::fromStdString(IntSetToText(c.Objs) + IntSetToText(c.Attrs)), QString("{1,2}{1,4}"));
    QCOMPARE(Listing(*f.Models.NodeAttrs), QString("1:a1 4:a4"));
    QCOMPARE(Listing(*f.Models.NodeObjs), QString("1:o1 2:o2"));
    QCOMPARE(f.Models.NodeAttrs->headerData(1, Qt::Horizontal).toString(), QString("Node Attributes"));
    QCOMPARE(f.Models.NodeObjs->headerData(1, Qt::Horizontal).toString(), QString("Node Objects"));

    // Rows are sub-context indices, named through the sub-context.
    f.Models.Attrs->SetChecks({0}, CO_Uncheck);
    // Unchecking a1 leaves a2, a3 and a4 in the sub-context.
    f.Lattice.ChangeContext();
    QCOMPARE(f.Models.NodeAttrs->rowCount(), 0); // the change dropped the shown concept
    // In the new lattice concept 0 holds every object, so its intent is a4 alone, the third
    // attribute of the sub-context: shown as 3 but named a4.
    f.Models.NodeAttrs->ViewConcept(f.Lattice.Concepts[0].get());
    QCOMPARE(Listing(*f.Models.NodeAttrs), QString("3:a4"));

    // A null concept empties the list.
    f.Models.NodeAttrs->ViewConcept(nullptr);
    QCOMPARE(f.Models.NodeAttrs->rowCount(), 0);
  }

  void gridSize_data()
  {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("attrs");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("columnCount");
    // ContextFromRows gets the attribute count explicitly, so a context can have attributes but no
    // objects, or objects with empty rows.
    QTest::newRow("one object, one attribute") << QStringList{"X"} << 1 << 1 << 1;
    QTest::newRow("no objects") << QStringList{} << 3 << 0 << 3;
    QTest::newRow("no attributes") << QStringList{"", ""} << 0 << 2 << 0;
    QTest::newRow("diamond") << QStringList{"XX.", "X.X"} << 3 << 2 << 3;
  }

  void gridSize()
  {
    QFETCH(QStringList, rows);
    QFETCH(int, attrs);
    QFETCH(int, rowCount);
    QFETCH(int, columnCount);
    std::vector<std::string> lines;
    for (const QString &row : rows)
      lines.push_back(row.toStdString());
    TFixture f(ContextFromRows(lines, attrs));
    QCOMPARE(f.Models.Grid->rowCount(), rowCount);
    QCOMPARE(f.Models.Grid->columnCount(), columnCount);
  }

  void gridBeforeAnyContext()
  {
    TKXLattice lattice;
    TContextGridModel grid(lattice);
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // With no context loaded the grid is empty, yet it still keeps an attribute mark.
    grid.UpdateContextGrid();
    QCOMPARE(grid.rowCount(), 0);
    QCOMPARE(grid.columnCount(), 0);
    grid.SetAttrPlus(2);
    QCOMPARE(grid.AttrPlus(), 2);
  }

  // The grid drawn as text: one character per cell, "X" on the info background, "+"/"-" for a
  // cell coloured for the marked attributes (upper case when it holds), "." otherwise; the header
  // row first ("+", "-" or "." per column).
  void gridColours_data()
  {
    QTest::addColumn<int>("plus");
    QTest::addColumn<int>("minus");
    QTest::addColumn<QString>("picture");
    // o1 XX.X, o2 .X.., o3 ..XX
    QTest::newRow("no marks") << -1 << -1 << "....|XX.X|.X..|..XX";
    QTest::newRow("plus on attribute 3") << 2 << -1 << "..+.|XX.X|.X..|++++";
    QTest::newRow("minus on attribute 1") << -1 << 0 << "-...|----|.X..|..XX";
    QTest::newRow("plus wins over minus") << 3 << 1 << ".-.+|++++|----|++++";
  }

  void gridColours()
  {
    QFETCH(int, plus);
    QFETCH(int, minus);
    QFETCH(QString, picture);
    TFixture f(ContextFromRows({"XX.X", ".X..", "..XX"}));
    TContextGridModel &grid = *f.Models.Grid;
    QSignalSpy headers(&grid, &QAbstractItemModel::headerDataChanged);
    grid.SetAttrPlus(plus);
    grid.SetAttrMinus(minus);
    // Each setter emits one headerDataChanged, in every case including the unmarked one.
    QCOMPARE(headers.count(), 2);

    // Unmarked holding cells use the palette's tool-tip background.
    const QColor info = QGuiApplication::palette().color(QPalette::ToolTipBase);
    // Any other combination gives '?', so an unexpected colour shows up in the picture.
    const auto mark = [&](const QVariant &ABackground, bool AHolds) -> QChar {
      if (!ABackground.isValid())
        return AHolds ? '?' : '.';
      const QColor colour = ABackground.value<QColor>();
      if (colour == clMoneyGreen)
        return '+';
      if (colour == clIndianRed)
        return '-';
      return colour == info && AHolds ? 'X' : '?';
    };
    QString out;
    for (int c = 0; c < grid.columnCount(); ++c)
      out += mark(grid.headerData(c, Qt::Horizontal, Qt::BackgroundRole), false);
    for (int r = 0; r < grid.rowCount(); ++r) {
      out += '|';
      for (int c = 0; c < grid.columnCount(); ++c) {
        const bool holds = grid.data(grid.index(r, c)).toString() == "X";
        // Display text is either X or empty.
        QCOMPARE(grid.data(grid.index(r, c)).toString(), QString(holds ? "X" : ""));
        out += mark(grid.data(grid.index(r, c), Qt::BackgroundRole), holds);
      }
    }
    QCOMPARE(out, picture);
  }

  void gridFocusedCellIsBold()
  {
    TFixture f(ContextFromRows({"XX", ".X", "X."}));
    TContextGridModel &grid = *f.Models.Grid;
    QTableView view;
    view.setModel(&grid);
    // The grid learns the focused cell only through this connection to the view's current index.
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, &grid,
                     &TContextGridModel::SetFocusedCell);
    const auto boldCells = [&grid] {
      QString out;
      for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
          if (grid.data(grid.index(r, c), Qt::FontRole).value<QFont>().bold())
            out += QString("%1,%2 ").arg(r).arg(c);
      return out.trimmed();
    };
    QCOMPARE(boldCells(), QString());
    // Spied from here, so the first move gives signal 0.
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    view.setCurrentIndex(grid.index(1, 0));
    QCOMPARE(boldCells(), QString("1,0"));
    view.setCurrentIndex(grid.index(2, 1));
    QCOMPARE(boldCells(), QString("2,1"));
    // Both the cell left and the cell entered are repainted.
    QCOMPARE(changed.count(), 3);
    // Signal 0 is the first cell entered; the second move repaints the cell left, then the cell
    // entered.
    QCOMPARE(changed.at(1).at(0).value<QModelIndex>(), grid.index(1, 0));
    QCOMPARE(changed.at(2).at(0).value<QModelIndex>(), grid.index(2, 1));
  }

  void gridHeaders()
  {
    TFixture f(ContextFromRows({"XX", ".X", "X."}));
    TContextGridModel &grid = *f.Models.Grid;
    // Headers read the 1-based position, a colon and the name.
    QCOMPARE(grid.headerData(0, Qt::Horizontal).toString(), QString("1: a1"));
    QCOMPARE(grid.headerData(1, Qt::Horizontal).toString(), QString("2: a2"));
    QCOMPARE(grid.headerData(2, Qt::Vertical).toString(), QString("3: o3"));
    // Past the last object there is no header.
    QCOMPARE(grid.headerData(3, Qt::Vertical), QVariant());
    QCOMPARE(grid.data(grid.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    // Marks are sub-context indices and stay when the sub-context changes.
    grid.SetAttrPlus(1);
    // Attribute a2 is marked, then object o1 is dropped from the sub-context.
    f.Models.Objs->SetChecks({0}, CO_Uncheck);
    f.Lattice.ChangeContext();
    QCOMPARE(grid.rowCount(), 2);
    // The mark keeps its sub-context index 1 after the change, and o2, now row 0 numbered 1, holds
    // a2, so its cell is green.
    QCOMPARE(grid.AttrPlus(), 1);
    QCOMPARE(grid.headerData(0, Qt::Vertical).toString(), QString("1: o2"));
    QCOMPARE(grid.data(grid.index(0, 0), Qt::BackgroundRole).value<QColor>(), clMoneyGreen);
  }

  void navigator()
  {
    TFixture f(ContextFromRows(Diamond));
    // A null concept gives an empty view.
    const TNavigatorView none = NavigatorView(nullptr);
    QVERIFY(!none.HasConcept);
    QVERIFY(none.Parents.isEmpty());
    QVERIFY(none.Children.isEmpty());

    const TNavigatorView top = NavigatorView(f.Lattice.Concepts[0].get());
    QVERIFY(top.HasConcept);
    QCOMPARE(top.IntentCaption, QString("Intent (1)"));
    QCOMPARE(top.ExtentCaption, QString("Extent (2)"));
    QCOMPARE(top.IntentNames, QString("a1"));
    QCOMPARE(top.ExtentNames, QString("o1, o2"));
    QCOMPARE(top.Parents, QStringList());
    // Neighbours are listed by 1-based concept labels; the top has no parents and the two middle
    // concepts as children.
    QCOMPARE(top.Children, QStringList({"2", "3"}));

    const TNavigatorView bottom = NavigatorView(f.Lattice.Concepts[3].get());
    QCOMPARE(bottom.IntentCaption, QString("Intent (3)"));
    QCOMPARE(bottom.ExtentCaption, QString("Extent (0)"));
    QCOMPARE(bottom.ExtentNames, QString());
    QCOMPARE(bottom.Parents, QStringList({"2", "3"}));
    QCOMPARE(bottom.Children, QStringList());
  }

  void neighbourLabel_data()
  {
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("index");
    // Labels are 1-based texts; anything that does not name one of the four concepts gives -1.
    QTest::newRow("first") << "1" << 0;
    QTest::newRow("last") << "4" << 3;
    QTest::newRow("past the end") << "5" << -1;
    QTest::newRow("zero") << "0" << -1;
    QTest::newRow("negative") << "-2" << -1;
    QTest::newRow("not a number") << "x" << -1;
    QTest::newRow("empty") << "" << -1;
  }

  void neighbourLabel()
  {
    QFETCH(QString, label);
    QFETCH(int, index);
    TFixture f(ContextFromRows(Diamond));
    QCOMPARE(NeighbourConcept(f.Lattice, label), index);
  }

  // A regenerated lattice with fewer concepts: the models follow; rows that were never
  // refreshed show nothing instead of a freed concept.
  void latticeChange()
  {
    TFixture f(ContextFromRows({"X..", ".X.", "..X", "XX."}));
    f.Models.NodeAttrs->ViewConcept(f.Lattice.Concepts[2].get());
    f.Models.NodeObjs->ViewConcept(f.Lattice.Concepts[2].get());
    QCOMPARE(f.Models.Concepts->rowCount(), f.Lattice.VertexCount());

    // A second concepts model outside TLatticeModels is never told of the change, so it keeps its
    // old rows.
    TConceptsModel stale(f.Lattice);
    stale.UpdateConceptsList();
    const int before = stale.rowCount();
    QVERIFY(before > 2);

    // Loading a new context leaves one vertex; the registered models follow at once and the shown
    // concept is dropped.
    f.Lattice.LoadAsContext(ContextFromRows({"XX"}));
    QCOMPARE(f.Lattice.VertexCount(), 1);
    QCOMPARE(f.Models.Concepts->rowCount(), 1);
    QCOMPARE(f.Models.NodeAttrs->rowCount(), 0);
    QCOMPARE(f.Models.NodeObjs->rowCount(), 0);
    QCOMPARE(f.Models.Grid->rowCount(), 1);
    QCOMPARE(f.Models.Grid->columnCount(), 2);
    QCOMPARE(Listing(*f.Models.Attrs), QString("1:a1* 2:a2*"));
    QCOMPARE(Listing(*f.Models.Objs), QString("1:o1*"));

    // The stale model keeps its row count and its first row, but rows beyond the new lattice show
    // nothing and map to -1.
    QCOMPARE(stale.rowCount(), before);
    QCOMPARE(Text(stale, 0, 1), QString("1"));
    for (int c = 0; c < 4; ++c)
      QCOMPARE(stale.data(stale.index(before - 1, c)), QVariant());
    QCOMPARE(stale.ConceptIndex(before - 1), -1);
    stale.sort(1); // out of step with the lattice: left as it is
    QCOMPARE(stale.ConceptIndex(0), 0);
  }
};

QTEST_MAIN(TestLatticeModels)
#include "tst_LatticeModels.moc"
