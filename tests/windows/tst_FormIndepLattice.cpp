#include "TestDialogs_support.h"
#include "common/TestHome.h"
#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "core/KXUtils.h"
#include "platform/PropertyInspector.h"
#include "platform/QueuedPrompts.h"
#include "services/FormLogs.h"
#include "services/KXLogs.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormMain.h"
#include "windows/KXFCALatDraw.h"
#include "windows/LatticeModels.h"
#include "windows/Program.h"
#include "windows/damDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

//    a b c
// o1 X X .
// o2 X . X
// o3 . X X
// o4 X . .
// Concepts: {}, a, b, c, ab, ac, bc, abc.
const char *const SmallCXT = "B\n\n4\n3\n\no1\no2\no3\no4\na\nb\nc\nXX.\nX.X\n.XX\nX..\n";
const char *const SmallCSV = ";a;b;c\no1;1;1;0\no2;1;0;1\no3;0;1;1\no4;1;0;0\n";

// Passes everything on to the main window and writes down the progress and status texts.
class TRecordingHost final : public IMainHost
{
public:
  explicit TRecordingHost(TFrmMain &AMain) : FMain(AMain) { SetMainHost(this); }
  ~TRecordingHost() override { SetMainHost(&FMain); }

  QStringList Calls;

  QMdiArea *ChildArea() override { return FMain.ChildArea(); }
  QMenuBar *MainMenuBar() override { return FMain.MainMenuBar(); }
  void UpdateCopyPaste() override { FMain.UpdateCopyPaste(); }
  void SetItemCountText(const QString &AText) override
  {
    Calls << "status " + AText;
    FMain.SetItemCountText(AText);
  }
  bool BeginProcess() override
  {
    Calls << "begin";
    return FMain.BeginProcess();
  }
  void DrawProgress(int ACurrent, int AMaximum) override
  {
    Calls << QStringLiteral("%1 of %2").arg(ACurrent).arg(AMaximum);
    FMain.DrawProgress(ACurrent, AMaximum);
  }
  void EndProcess() override
  {
    Calls << "end";
    FMain.EndProcess();
  }
  bool IsBusy() const override { return FMain.IsBusy(); }
  TChildActivation *Activation() override { return FMain.Activation(); }

private:
  TFrmMain &FMain;
};

} // namespace

class TFormIndepLatticeTest : public QObject
{
  Q_OBJECT

private:
  TTestHome FHome;
  QTemporaryDir FDir;
  std::unique_ptr<TQueuedPrompts> FPrompts;
  std::unique_ptr<TPromptsOverride> FPromptsUse;
  std::unique_ptr<TTestDialogs> FDialogs;
  std::unique_ptr<TModalDialogsOverride> FDialogsUse;
  std::unique_ptr<TProgram> FProgram;

  TFrmMain &Main() { return FProgram->Main(); }

  QString WriteFile(const QString &AName, const char *AText)
  {
    const QString path = FDir.filePath(AName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      return {};
    file.write(AText);
    return path;
  }

  // A new lattice window made through the main window's "Local artifacts".
  TMDIIndepFCALattice *NewWindow()
  {
    Main().Action("ActIndepLattice")->trigger();
    return qobject_cast<TMDIIndepFCALattice *>(Main().ActiveChild());
  }

  TMDIIndepFCALattice *OpenedWindow(const QString &APath, int AFilterIndex = 1)
  {
    TMDIIndepFCALattice *window = NewWindow();
    if (!window)
      return nullptr;
    damDialogs->OpenDMatrix.FilterIndex = AFilterIndex;
    FDialogs->Files.push_back(APath);
    window->Action("ActOpen")->trigger();
    return window;
  }

  QString LastLogLine()
  {
    const QString text = LogManager->FrmLog()->RVViewLog()->toPlainText().trimmed();
    return text.section('\n', -1);
  }

  // Every list, the drawer and the panels show the lattice as it is now.
  void VerifyNoStaleConcepts(TMDIIndepFCALattice &AWindow)
  {
    const TKXLattice &lat = AWindow.Lattice();
    QCOMPARE(AWindow.Models().Concepts->rowCount(), lat.VertexCount());
    QCOMPARE(AWindow.LatDrawer().ConceptCount(), lat.VertexCount());
    QVERIFY(AWindow.LatDrawer().SelectedVertex() < lat.VertexCount());
    QVERIFY(AWindow.LatDrawer().ReperVertex() < lat.VertexCount());
    QVERIFY(AWindow.NodeUnderMouse < lat.VertexCount());
    for (int row = 0; row < AWindow.Models().Concepts->rowCount(); ++row) {
      const int32_t index = AWindow.Models().Concepts->ConceptIndex(row);
      QVERIFY(index >= 0 && index < lat.VertexCount());
    }
    for (QListWidget *list : {AWindow.HeaderParents, AWindow.HeaderChildren})
      for (int i = 0; i < list->count(); ++i)
        QVERIFY(NeighbourConcept(lat, list->item(i)->text()) >= 0);
    if (!AWindow.LatDrawer().SelectedConcept()) {
      QCOMPARE(AWindow.Models().NodeAttrs->rowCount() + AWindow.Models().NodeObjs->rowCount(), 0);
      QCOMPARE(AWindow.HeaderCurIntentNames->text() + AWindow.HeaderCurExtentNames->text(), QString());
      QCOMPARE(AWindow.HeaderParents->count() + AWindow.HeaderChildren->count(), 0);
    }
  }

  // The pixel at the centre of concept AIndex's node in the diagram's client area.
  QPoint NodeCentre(TMDIIndepFCALattice &AWindow, int AIndex)
  {
    const TLatticeDrawOpts &o = AWindow.LatDrawer().DrawOptions;
    const TKXConcept &c = *AWindow.Lattice().Concepts[size_t(AIndex)];
    return QPoint(int(std::lround(o.PixelXFromCoordXF(c.x))), int(std::lround(o.PixelYFromCoordYF(c.y))));
  }

private slots:
  void initTestCase() { QVERIFY(KXUtilsInitialize()); }

  void init()
  {
    FPrompts = std::make_unique<TQueuedPrompts>();
    FPromptsUse = std::make_unique<TPromptsOverride>(*FPrompts);
    FDialogs = std::make_unique<TTestDialogs>();
    FDialogsUse = std::make_unique<TModalDialogsOverride>(*FDialogs);
    QFile settings(TProgram::SettingsFileName());
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Paths]\n");
    settings.close();
    FProgram = std::make_unique<TProgram>();
    FProgram->Start();
    QApplication::setActiveWindow(&Main());
  }

  void cleanup()
  {
    FProgram.reset();
    FDialogsUse.reset();
    FDialogs.reset();
    FPromptsUse.reset();
    FPrompts.reset();
  }

  void windowParts()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("FCA Lattice"));
    QCOMPARE(window->PagesConMain->count(), 3);
    QCOMPARE(window->PagesConMain->tabText(0), QString("Context"));
    QCOMPARE(window->PagesConMain->tabText(1), QString("Line Diagram"));
    QCOMPARE(window->PagesConMain->tabText(2), QString("Concepts"));
    QCOMPARE(window->PagesConMain->currentIndex(), 2);
    QCOMPARE(window->MainMenuItem()->title(), QString("Concept lattice"));
    QVERIFY(window->IsMenuMerged());
    QCOMPARE(window->Action("ActOpen")->text(), QString("Open Context ..."));
    QCOMPARE(window->Action("ActOpen")->toolTip(), QString("Open Context from File ..."));
    // Rules, implications, scripts and reports come later.
    for (const char *name : {"ActAssRules", "ActImplBasisAppr", "ActCCInds", "ActRedrawByScript", "ActSaveLat",
                             "ActConceptsProp", "ActConRepAsMat", "ActLatRepAsXML"})
      QVERIFY2(!window->Action(name)->isEnabled(), name);
    QCOMPARE(window->CBScale->currentText(), QString("100"));
    QCOMPARE(window->CBElemScale->currentText(), QString("100"));
    // The inspector starts from the drawer's options.
    QCOMPARE(window->InspLattice->ItemByName("IILat_SpinMaxX")->AsFloat(),
             double(window->LatDrawer().DrawOptions.FMaxCoords.X));
    QCOMPARE(window->InspLattice->ItemByName("IILat_ComboAttrs")->ItemIndex(),
             int(window->LatDrawer().DrawOptions.FNormalNodeAttrsRepr));
    QVERIFY(window->StatusText().endsWith("Concepts - 0"));
    // The page in pixels is known from the start, so the diagram scrolls.
    const TLatticeDrawOpts &o = window->LatDrawer().DrawOptions;
    QCOMPARE(window->PB->Size(), QSize(o.FMaxPixels.X, o.FMaxPixels.Y));
    QVERIFY(o.FMaxPixels.X > 190 && o.FMaxPixels.Y > 277);
  }

  void openContext_data()
  {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("filterIndex");
    QTest::newRow("CXT") << "small.cxt" << QByteArray(SmallCXT) << 1;
    // The filter decides the reader, not the extension.
    QTest::newRow("CSV named .cxt") << "small-csv.cxt" << QByteArray(SmallCSV) << 2;
    QTest::newRow("CXT named .csv") << "small-cxt.csv" << QByteArray(SmallCXT) << 1;
  }

  void openContext()
  {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, text);
    QFETCH(int, filterIndex);
    const QString path = WriteFile(fileName, text.constData());
    TMDIIndepFCALattice *window = OpenedWindow(path, filterIndex);
    QVERIFY(window);
    QCOMPARE(FPrompts->Asked().size(), size_t(0));
    QCOMPARE(window->Lattice().VertexCount(), 8);
    QCOMPARE(window->Models().Concepts->rowCount(), 8);
    QCOMPARE(window->Models().Attrs->rowCount(), 3);
    QCOMPARE(window->Models().Objs->rowCount(), 4);
    QCOMPARE(window->Models().Grid->rowCount(), 4);
    QCOMPARE(window->Models().Grid->columnCount(), 3);
    const QString caption = "FCA Lattice from \"" + path + "\"";
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(LastLogLine().section(' ', 2), "Lattice \"" + caption + "\" loads context from " + path);
    QCOMPARE(window->StatusText(),
             QString("Objects - 4 (Selected - 4), Attributes - 3 (Selected - 3), Concepts - 8"));
    QVERIFY(!window->IsBuilding());
    QVERIFY(!Main().IsBusy());
    QCOMPARE(Main().TaskbarProgress().ProgressValue(), 0);
    VerifyNoStaleConcepts(*window);

    // A second file into the same window: the lattice of the new context, nothing of the old.
    window->LatDrawer().SetSelectedVertex(3);
    const QString other = WriteFile("other.cxt", "B\n\n2\n2\n\np\nq\nx\ny\nX.\n.X\n");
    damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(other);
    window->Action("ActOpen")->trigger();
    QCOMPARE(window->Lattice().VertexCount(), 4);
    QCOMPARE(window->Models().Attrs->rowCount(), 2);
    QCOMPARE(window->LatDrawer().SelectedVertex(), -1);
    QCOMPARE(window->windowTitle(), "FCA Lattice from \"" + other + "\"");
    VerifyNoStaleConcepts(*window);
  }

  void openReportsProgressAtSteps1346()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    TRecordingHost host(Main());
    damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(WriteFile("small.cxt", SmallCXT));
    window->Action("ActOpen")->trigger();
    QCOMPARE(host.Calls,
             (QStringList{"begin", "1 of 6", "3 of 6", "4 of 6",
                          "status Objects - 4 (Selected - 4), Attributes - 3 (Selected - 3), Concepts - 8", "6 of 6",
                          "end"}));
  }

  void cancelledOrFailedOpenChangesNothing()
  {
    const QString path = WriteFile("small.cxt", SmallCXT);
    TMDIIndepFCALattice *window = OpenedWindow(path);
    QVERIFY(window);
    const QString caption = window->windowTitle();
    FDialogs->Files.push_back(QString()); // cancel
    window->Action("ActOpen")->trigger();
    QCOMPARE(window->windowTitle(), caption);
    FDialogs->Files.push_back(FDir.filePath("missing.cxt"));
    window->Action("ActOpen")->trigger();
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QVERIFY(FPrompts->Asked()[0].Instruction.contains("missing.cxt"));
    QCOMPARE(window->Lattice().VertexCount(), 8);
    QVERIFY(!Main().IsBusy());
    VerifyNoStaleConcepts(*window);
  }

  void checkBoxesRebuildTheSubContext()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->PagesConMain->setCurrentIndex(1);
    // A concept selected and marked before the change must be forgotten with the old lattice.
    window->LatDrawer().SetSelectedVertex(7);
    window->LatDrawer().SetReperVertex(6);
    window->ViewCurrentConcept();
    QVERIFY(window->Models().NodeAttrs->rowCount() > 0);

    TInitialElementsModel &attrs = *window->Models().Attrs;
    QVERIFY(attrs.setData(attrs.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(window->Lattice().VertexCount(), 4);
    QCOMPARE(window->LatDrawer().SelectedVertex(), -1);
    QCOMPARE(window->LatDrawer().ReperVertex(), -1);
    QCOMPARE(window->Models().Grid->columnCount(), 2);
    QCOMPARE(window->StatusText(),
             QString("Objects - 4 (Selected - 4), Attributes - 3 (Selected - 2), Concepts - 4"));
    VerifyNoStaleConcepts(*window);

    // The actions on selected rows do what clicking their boxes does.
    window->VTObjs->selectionModel()->select(window->Models().Objs->index(0, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->Action("ActObjsSelUnCheck")->trigger();
    QCOMPARE(window->Lattice().SubObjs(), (std::vector<int32_t>{1, 2, 3}));
    // Over {o2, o3, o4} x {a, b}: {}, a, b, ab.
    QCOMPARE(window->Lattice().VertexCount(), 4);
    QCOMPARE(window->Lattice().RootConcept()->ObjsCount(), 3);
    window->Action("ActObjsSelInvertCheck")->trigger();
    QCOMPARE(window->Lattice().SubObjs(), (std::vector<int32_t>{0, 1, 2, 3}));
    VerifyNoStaleConcepts(*window);

    // Unchecking everything leaves an empty selection, not a crash.
    window->VTAttrs->selectAll();
    window->Action("ActAttrsSeUnlCheck")->trigger();
    QVERIFY(window->StatusText().contains("Attributes - 3 (Selected - 0)"));
    VerifyNoStaleConcepts(*window);
  }

  void nothingActsOnTheWindowDuringABuild()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    bool ran = false;
    bool closed = true;
    bool secondOpen = true;
    std::vector<int32_t> subAttrs;
    // Runs inside the build, when its progress lets events through.
    QTimer::singleShot(0, window, [&] {
      ran = true;
      QVERIFY(window->IsBuilding());
      closed = window->CloseWindow();
      secondOpen = window->OpenContext(WriteFile("other.cxt", SmallCXT), 1);
      TInitialElementsModel &attrs = *window->Models().Attrs;
      attrs.setData(attrs.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
      subAttrs = window->Lattice().SubAttrs();
      QTest::mouseClick(window->VTAttrs->viewport(), Qt::LeftButton);
      window->PBMouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    });
    damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(WriteFile("small.cxt", SmallCXT));
    window->Action("ActOpen")->trigger();
    QVERIFY(ran);
    QVERIFY(!closed);
    QVERIFY(!secondOpen);
    QCOMPARE(subAttrs, (std::vector<int32_t>{0, 1, 2}));
    QVERIFY(window->Models().Attrs->IsChecked(0));
    QCOMPARE(window->Lattice().VertexCount(), 8);
    QCOMPARE(window->LatDrawer().SelectedVertex(), -1);
    QVERIFY(!window->IsBuilding());
    QPointer<TMDIIndepFCALattice> guard(window);
    QVERIFY(window->CloseWindow());
    QTRY_VERIFY(guard.isNull());
  }

  void sublattices_data()
  {
    QTest::addColumn<bool>("with");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("objects");
    QTest::addColumn<int>("attributes");
    QTest::newRow("with a") << true << QList<int>{0} << "Sublattice - Closure of {1,2,3}" << 3 << 3;
    QTest::newRow("with nothing: all objects") << true << QList<int>{} << "Sublattice - Closure of {1,2,3}" << 4 << 3;
    QTest::newRow("without a") << false << QList<int>{0} << "Sublattice - Negation of closure of {2,3}" << 1 << 2;
    QTest::newRow("without nothing: empty") << false << QList<int>{} << "Sublattice - Negation of closure of {}" << 0
                                            << 0;
  }

  void sublattices()
  {
    QFETCH(bool, with);
    QFETCH(QList<int>, selected);
    QFETCH(QString, caption);
    QFETCH(int, objects);
    QFETCH(int, attributes);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    for (int row : selected)
      window->VTAttrs->selectionModel()->select(window->Models().Attrs->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->Action(with ? "ActSimpleAttrsQuery" : "ActSimpleAttrsNonQuery")->trigger();
    auto *sub = qobject_cast<TMDIIndepFCALattice *>(Main().ActiveChild());
    QVERIFY(sub && sub != window);
    QCOMPARE(sub->windowTitle(), caption);
    QCOMPARE(sub->Lattice().InitialContext().ObjsCount(), objects);
    QCOMPARE(sub->Lattice().InitialContext().AttrsCount(), attributes);
    QCOMPARE(sub->Models().Concepts->rowCount(), sub->Lattice().VertexCount());
    QCOMPARE(LastLogLine().section(' ', 2), "Lattice \"" + caption + "\" takes new context");
    // The new window holds a copy: it outlives the window it came from.
    const int concepts = sub->Lattice().VertexCount();
    QPointer<TMDIIndepFCALattice> source(window);
    QVERIFY(window->CloseWindow());
    QTRY_VERIFY(source.isNull());
    QCOMPARE(sub->Lattice().InitialContext().ObjsCount(), objects);
    QCOMPARE(sub->Lattice().VertexCount(), concepts);
  }

  void sublatticeOfNoObjectsIsRefused()
  {
    // No object has all three attributes.
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->VTAttrs->selectAll();
    const int children = Main().ChildArea()->subWindowList().size();
    window->Action("ActSimpleAttrsQuery")->trigger();
    QCOMPARE(Main().ChildArea()->subWindowList().size(), children);
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked()[0].Instruction, QString("Empty set of objects with attributes {1,2,3}"));
  }

  void newContextThroughTheParametersDialog()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    FDialogs->ExecResults.push_back(QDialog::Rejected);
    window->Action("ActNewContext")->trigger();
    QCOMPARE(window->windowTitle(), QString("FCA Lattice"));
    FDialogs->ExecResults.push_back(QDialog::Accepted);
    window->Action("ActNewContext")->trigger();
    QCOMPARE(window->windowTitle(), QString("FCA Lattice from handmade context(10 x 10)"));
    QCOMPARE(window->Lattice().InitialContext().ObjsCount(), 10);
    QCOMPARE(window->Lattice().InitialContext().AttrsCount(), 10);
    QVERIFY(window->Lattice().VertexCount() >= 1);
    QCOMPARE(window->PagesConMain->currentIndex(), 0);
    QCOMPARE(LastLogLine().section(' ', 2),
             QString("Lattice \"FCA Lattice from handmade context(10 x 10)\" generate initial context"));
    VerifyNoStaleConcepts(*window);
  }

  void saveContextWritesTheInitialContext()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->VTAttrs->selectionModel()->select(window->Models().Attrs->index(0, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->Action("ActAttrsSeUnlCheck")->trigger();
    const QString saved = FDir.filePath("saved.cxt");
    FDialogs->Files.push_back(saved);
    window->Action("ActSave")->trigger();
    TKXContext back;
    QVERIFY(back.LoadFromCXT(saved.toStdString()));
    QCOMPARE(back.AttrsCount(), 3);
    QCOMPARE(back.ObjsCount(), 4);
    QVERIFY(back.GetElem(2, 2));
  }

  void scaleBoxes_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("150") << "150" << 1.5 << "150.000%";
    QTest::newRow("above 400 keeps") << "450" << 1.0 << "100.000%";
    QTest::newRow("remark ignored") << "200 (large)" << 2.0 << "200.000%";
    QTest::newRow("not a number keeps") << "big" << 1.0 << "100.000%";
  }

  void scaleBoxes()
  {
    QFETCH(QString, typed);
    QFETCH(double, scale);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale::c());
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    QLineEdit *edit = window->CBScale->lineEdit();
    edit->setText(typed);
    // Typing alone changes nothing; the entry counts once committed.
    QCOMPARE(window->LatDrawer().DrawOptions.FScale, 1.0f);
    emit edit->editingFinished();
    QCOMPARE(double(window->LatDrawer().DrawOptions.FScale), scale);
    QCOMPARE(window->CBScale->currentText(), shown);
    QCOMPARE(window->PB->HSize(), window->LatDrawer().DrawOptions.FMaxPixels.X);
  }

  void elementScaleAndZoomBounds()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    QLineEdit *edit = window->CBElemScale->lineEdit();
    for (const char *typed : {"0", "600"}) {
      edit->setText(typed);
      emit edit->editingFinished();
      QCOMPARE(window->LatDrawer().DrawOptions.FElemScale, 1.0f);
      QCOMPARE(window->CBElemScale->currentText(), QString("100%"));
    }
    edit->setText("150");
    emit edit->editingFinished();
    QCOMPARE(window->LatDrawer().DrawOptions.FElemScale, 1.5f);
    QCOMPARE(window->CBElemScale->currentText(), QString("150%"));

    const QString before = window->CBScale->currentText();
    for (int i = 0; i < 200; ++i)
      window->Action("ActCoordsPlus")->trigger();
    QVERIFY(window->LatDrawer().DrawOptions.FScale <= 20.0f);
    QVERIFY(window->LatDrawer().DrawOptions.FMaxPixels.X < 1000000);
    QCOMPARE(window->CBScale->currentText(), before);
    for (int i = 0; i < 400; ++i)
      window->Action("ActCoordsMinus")->trigger();
    QVERIFY(window->LatDrawer().DrawOptions.FScale >= 0.01f);
    QVERIFY(window->LatDrawer().DrawOptions.FMaxPixels.X >= 1);
    window->PagesConMain->setCurrentIndex(1);
    window->Action("ActCoordsWindow")->trigger();
    const TLatticeDrawOpts &o = window->LatDrawer().DrawOptions;
    QVERIFY(o.FMaxPixels.X <= window->PB->ClientWidth() + 1 && o.FMaxPixels.Y <= window->PB->ClientHeight() + 1);
    QVERIFY(window->CBScale->currentText().endsWith('%'));
  }

  void diagramMouse()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->resize(900, 700);
    window->PagesConMain->setCurrentIndex(1);
    TLatticeDrawer &drawer = window->LatDrawer();
    const QPoint top = NodeCentre(*window, 0);
    QCOMPARE(drawer.VertexUnderMouse(top.x(), top.y()), 0);

    // Shift-click sets the filter and ideal without selecting; on empty space it removes it.
    window->PBMouseDown(Qt::LeftButton, Qt::ShiftModifier, top.x(), top.y());
    window->PBMouseUp();
    QCOMPARE(drawer.ReperVertex(), 0);
    QCOMPARE(drawer.SelectedVertex(), -1);
    window->PBMouseDown(Qt::LeftButton, Qt::ShiftModifier, 1, 1);
    window->PBMouseUp();
    QCOMPARE(drawer.ReperVertex(), -1);

    // A right press neither selects nor drags, but runs the edge timer until released.
    window->PBMouseDown(Qt::RightButton, Qt::NoModifier, top.x(), top.y());
    QVERIFY(window->PBTimer->isActive());
    QCOMPARE(drawer.SelectedVertex(), -1);
    window->PBMouseUp();
    QVERIFY(!window->PBTimer->isActive());

    // A click selects and the panels follow.
    const QPoint bottom = NodeCentre(*window, 7);
    window->PBMouseDown(Qt::LeftButton, Qt::NoModifier, bottom.x(), bottom.y());
    window->PBMouseUp();
    QCOMPARE(drawer.SelectedVertex(), 7);
    QCOMPARE(window->Models().NodeAttrs->rowCount(), 3);
    QCOMPARE(window->HeaderCurIntent->text(), QString("Intent (3)"));
    QCOMPARE(window->HeaderParents->count(), 3);

    // The context menu names the action after what lies under the mouse.
    window->PBMouseMove(Qt::NoModifier, bottom.x(), bottom.y());
    window->PopupDiagPopup();
    QCOMPARE(window->Action("ActSetFilter")->text(), QString("Set Filter & Ideal"));
    window->Action("ActSetFilter")->trigger();
    QCOMPARE(drawer.ReperVertex(), 7);
    window->PBMouseMove(Qt::NoModifier, 1, 1);
    window->PopupDiagPopup();
    QCOMPARE(window->Action("ActSetFilter")->text(), QString("Remove Filter & Ideal"));

    // With hints on, the hint names the intent, an empty line, then the extent.
    window->InspLattice->ItemByName("IILat_CheckShowHints")->SetChecked(true);
    window->InspLatticeChange();
    window->PBMouseMove(Qt::NoModifier, top.x(), top.y());
    QCOMPARE(window->PB->viewport()->toolTip(), QString("Attrs: \r\n\r\nObjs: o1, o2, o3, o4"));
    window->PBMouseMove(Qt::NoModifier, 1, 1);
    QCOMPARE(window->PB->viewport()->toolTip(), QString());

    // Near an edge, the timer scrolls the view toward it.
    window->PB->SetOffsetXY(QPoint(-100, -100));
    const QPoint offset = window->PB->OffsetXY();
    window->PBMouseMove(Qt::NoModifier, 2, 2);
    window->PBTimerTimer();
    QVERIFY(window->PB->HPos() > offset.x() || window->PB->VPos() > offset.y());

    // A neighbour in the navigator selects that concept.
    const QString label = window->HeaderParents->item(0)->text();
    emit window->HeaderParents->itemClicked(window->HeaderParents->item(0));
    QCOMPARE(drawer.SelectedVertex(), label.toInt() - 1);
  }

  void dragMovesTheNodeWithinTheView()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    Main().resize(1600, 1000);
    window->SubWindow()->showMaximized();
    window->PagesConMain->setCurrentIndex(1);
    QApplication::processEvents();
    const QPoint top = NodeCentre(*window, 0);
    QVERIFY2(top.x() + 30 < window->PB->ClientWidth() && top.y() + 40 < window->PB->ClientHeight(),
             "the top node is visible");
    QTest::mousePress(window->PB->viewport(), Qt::LeftButton, Qt::NoModifier, top);
    QCOMPARE(window->LatDrawer().SelectedVertex(), 0);
    QTest::mouseMove(window->PB->viewport(), top + QPoint(30, 40));
    QCOMPARE(NodeCentre(*window, 0), top + QPoint(30, 40));
    // Never closer than a pixel to the top left of the view.
    QTest::mouseMove(window->PB->viewport(), QPoint(-200, -200));
    const QPoint clamped = NodeCentre(*window, 0);
    QVERIFY(clamped.x() >= 0 && clamped.y() >= 0 && clamped.x() <= 1 && clamped.y() <= 1);
    QTest::mouseRelease(window->PB->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(-200, -200));
    QVERIFY(!window->PBTimer->isActive());
  }

  void conceptListAndFind()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    // Find the first concept holding attribute c.
    window->VTAttrs->setCurrentIndex(window->Models().Attrs->index(2, 0));
    QVERIFY(window->Action("ActFindAttr")->isEnabled());
    window->Action("ActFindAttr")->trigger();
    const TKXConcept *found = window->LatDrawer().SelectedConcept();
    QVERIFY(found);
    QCOMPARE(found->Attrs, TIntSet({2}));
    QCOMPARE(window->VTConcepts->currentIndex().row(), window->Models().Concepts->RowOfConcept(found->Index));
    // An unchecked attribute cannot be found.
    TInitialElementsModel &attrs = *window->Models().Attrs;
    attrs.setData(attrs.index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!window->Action("ActFindAttr")->isEnabled());
    // A double click on a row selects its concept.
    const QModelIndex row = window->Models().Concepts->index(2, 0);
    emit window->VTConcepts->doubleClicked(row);
    QCOMPARE(window->LatDrawer().SelectedVertex(), window->Models().Concepts->ConceptIndex(2));
    // Marked attributes of the grid.
    window->GridTable->setCurrentIndex(window->Models().Grid->index(0, 1));
    window->Action("ActSelectAttrForPlus")->trigger();
    QCOMPARE(window->Models().Grid->AttrPlus(), 1);
  }

  void visualPropertiesReachTheDrawer()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    TPropertyInspector &insp = *window->InspLattice;
    insp.ItemByName("IILat_SpinMaxX")->SetFloat(400);
    insp.ItemByName("IILat_CheckComplexDraw")->SetChecked(false);
    insp.ItemByName("IILat_ComboObjs")->SetItemIndex(LNR_Names);
    insp.ItemByName("IILat_HLParents")->SetColour(QColor(10, 20, 30));
    window->InspLatticeChange();
    const TLatticeDrawOpts &o = window->LatDrawer().DrawOptions;
    QCOMPARE(o.FMaxCoords.X, 400.0f);
    QVERIFY(o.FIsSimpleDraw);
    QCOMPARE(o.FNormalNodeObjsRepr, LNR_Names);
    QCOMPARE(o.FCParentsHL, TColor(10 | (20 << 8) | (30 << 16)));
    QCOMPARE(window->PB->HSize(), o.FMaxPixels.X);
  }
};

QTEST_MAIN(TFormIndepLatticeTest)
#include "tst_FormIndepLattice.moc"
