/*
 * Tests the solver parameter dialog: declaring groups and typed parameters, the property-inspector
 * rows built for them, how the way the dialog is closed decides whether edits reach the
 * parameters, and how values turn into text and JSON. For the whole run, prompts go through
 * FPrompts by way of a TPromptsOverride created in initTestCase. cleanup restores the en_US locale
 * that floatText changes and checks that every queued answer was used and no prompt went
 * unanswered. FillSample declares seven parameters in a fixed order that the tests address by
 * index, and EditSample changes each of them through its editor widget.
 */
#include "windows/FormSolverParams.h"

#include "platform/PropertyInspector.h"
#include "platform/QueuedPrompts.h"

#include "common/TestHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <typeinfo>

class TestFormSolverParams : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  // Queued answers for every prompt the dialog asks during the run.
  TQueuedPrompts FPrompts;
  // Lives from initTestCase to cleanupTestCase, so prompts reach FPrompts for the whole run.
  std::unique_ptr<TPromptsOverride> FOverride;

  // One parameter of each kind, in two groups, as a caller declares them.
  static void FillSample(TFrmSolverParams &ADlg)
  {
    // The indices follow the call order: string 0, integer 1 and float 2 in General; check 3,
    // choice 4, path 5 and folder 6 in Additional.
    ADlg.SetCurrentGroup("General");
    ADlg.AddStringParam("StringId", "String param", "Simple string", "str");
    ADlg.AddIntegerParam("IntId", "Integer number", "Simple int", 10);
    ADlg.AddFloatParam("FloatId", "Float number", "Simple float", 10.1);
    ADlg.SetCurrentGroup("Additional");
    ADlg.AddCheckParam("OptId", "Check (Opt)", "Simple check", true);
    // The choices are given as JSON array text, and index 0 selects "choice 1".
    ADlg.AddAltParam("AltId", "Choice (Alt)", "Simple alt", R"(["choice 1","choice 2","choice 3"])", 0);
    ADlg.AddPathParam("PathId", "Path", "Simple path", "");
    ADlg.AddFolderParam("FolderId", "Folder", "Simple folder", "");
  }

  // The groups and their rows as "Group(row,row) Group(row)".
  static QString Layout(const TPropertyInspector &AInsp)
  {
    QStringList groups;
    for (int g = 0; g < AInsp.TopLevelCount(); ++g) {
      const TInspectorItem *group = AInsp.TopLevel(g);
      QStringList rows;
      for (int r = 0; r < group->ChildCount(); ++r)
        rows << group->Child(r)->Caption();
      // A group that is not a category gets "!" after its caption, so an expected layout without
      // "!" also shows that every group is a category; for example "One(a,c) Two(b)".
      groups << group->Caption() + (group->Kind() == TInspectorKind::Category ? "" : "!") + "(" +
                    rows.join(',') + ")";
    }
    return groups.join(' ');
  }

  static void TypeInto(QWidget *AEditor, const QString &AText)
  {
    // Everything is selected first so the typed text replaces the value instead of adding to it;
    // "-42" replaces 10.
    AEditor->setFocus();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(AEditor))
      spin->selectAll();
    else if (auto *edit = qobject_cast<QLineEdit *>(AEditor))
      edit->selectAll();
    QTest::keyClicks(AEditor, AText);
    QTest::keyClick(AEditor, Qt::Key_Return); // commits spin boxes; must not press a button
  }

  // Changes every row of FillSample's dialog through its editor, as a user would.
  void EditSample(TFrmSolverParams &ADlg)
  {
    // Space turns the check from True to False, and two Down presses move the choice from index 0
    // to 2, "choice 3". The path editor holds a line edit, which is typed into, and the folder is
    // chosen with its tool button, whose prompt takes the queued "/data/folder".
    TPropertyInspector &insp = *ADlg.Insp;
    TypeInto(insp.ItemByName("StringId")->Editor(), "typed");
    TypeInto(insp.ItemByName("IntId")->Editor(), "-42");
    TypeInto(insp.ItemByName("FloatId")->Editor(), "0.000125");
    QWidget *check = insp.ItemByName("OptId")->Editor();
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    QWidget *combo = insp.ItemByName("AltId")->Editor();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    TypeInto(insp.ItemByName("PathId")->Editor()->findChild<QLineEdit *>(), "/data/a.png");
    // The answer is queued before the click because the button asks for the folder.
    FPrompts.Push(TQueuedPrompts::Text("/data/folder"));
    QTest::mouseClick(insp.ItemByName("FolderId")->Editor()->findChild<QToolButton *>(), Qt::LeftButton);
  }

private slots:
  void initTestCase()
  {
    // A point decimal separator keeps float texts such as 10.1 and 0.000125 the same on every
    // machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    FOverride = std::make_unique<TPromptsOverride>(FPrompts);
  }

  void cleanup()
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // No prompt was asked without a queued answer, and no queued answer was left unused.
    QCOMPARE(FPrompts.Unanswered(), 0);
    QCOMPARE(FPrompts.Pending(), size_t(0));
  }

  void cleanupTestCase() { FOverride.reset(); }

  void form()
  {
    TFrmSolverParams dlg;
    QCOMPARE(dlg.windowTitle(), QString("Parameters"));
    QCOMPARE(dlg.ButSelect->text(), QString("Apply"));
    QCOMPARE(dlg.ButSelect->toolTip(), QString("Apply current parameters values and exit"));
    QCOMPARE(dlg.ButCancel->text(), QString("Cancel"));
    QCOMPARE(dlg.ButCancel->toolTip(), QString("Cancel following actions"));
    QCOMPARE(dlg.CurrentGroup(), QString());
    QCOMPARE(dlg.ParamCount(), 0);
    // A new dialog has no current group and no parameters, and its hint memo is read-only.
    QVERIFY(dlg.MemoHint->isReadOnly());
  }

  // A script of "g:Group" (select a group) and "p:Caption" (add a parameter) steps.
  void groups_data()
  {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("current");
    // Parameters added before any group go to Common. Group names match without regard to case and
    // keep their first spelling, so "FILLING" reuses Filling. Selecting a group creates it even if
    // it gets no parameters, as "Empty()" shows.
    QTest::newRow("no group: Common") << "p:a p:b"
                                      << "Common(a,b)"
                                      << "Common";
    QTest::newRow("same group twice") << "g:Filling p:a g:Filling p:b"
                                      << "Filling(a,b)"
                                      << "Filling";
    QTest::newRow("other letter case") << "g:Filling p:a g:FILLING p:b"
                                       << "Filling(a,b)"
                                       << "Filling";
    QTest::newRow("back to an earlier group") << "g:One p:a g:Two p:b g:one p:c"
                                              << "One(a,c) Two(b)"
                                              << "One";
    QTest::newRow("Common chosen by name") << "p:a g:common p:b"
                                           << "Common(a,b)"
                                           << "Common";
    QTest::newRow("group without parameters") << "g:Empty g:Full p:a"
                                              << "Empty() Full(a)"
                                              << "Full";
  }

  void groups()
  {
    QFETCH(QString, steps);
    QFETCH(QString, layout);
    QFETCH(QString, current);
    TFrmSolverParams dlg;
    for (const QString &step : steps.split(' ')) {
      // mid(2) drops the "g:" or "p:" prefix; every step that is not "g:" adds a check parameter
      // using the argument as both name and caption.
      const QString arg = step.mid(2);
      if (step.startsWith("g:"))
        dlg.SetCurrentGroup(arg);
      else
        dlg.AddCheckParam(arg, arg, {}, false);
    }
    QCOMPARE(Layout(*dlg.Insp), layout);
    QCOMPARE(dlg.CurrentGroup(), current);
  }

  // What each kind shows in its row and writes as its JSON type and value.
  void kinds_data()
  {
    // index is the position in FillSample, kind is the row's inspector kind, and typeName and
    // valueText are what the parameter reports; path and folder both report "String".
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("rowText");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QString>("valueText");
    QTest::newRow("string") << 0 << int(TInspectorKind::Text) << "str"
                            << "String"
                            << "str";
    QTest::newRow("integer") << 1 << int(TInspectorKind::Integer) << "10"
                             << "Int"
                             << "10";
    QTest::newRow("float") << 2 << int(TInspectorKind::Float) << "10.1"
                           << "Float"
                           << "10.1";
    QTest::newRow("check") << 3 << int(TInspectorKind::Check) << "True"
                           << "Opt"
                           << "True";
    QTest::newRow("choice") << 4 << int(TInspectorKind::Choice) << "choice 1"
                            << "Alt"
                            << "choice 1";
    QTest::newRow("path") << 5 << int(TInspectorKind::File) << ""
                          << "String"
                          << "";
    QTest::newRow("folder") << 6 << int(TInspectorKind::Folder) << ""
                            << "String"
                            << "";
  }

  void kinds()
  {
    QFETCH(int, index);
    QFETCH(int, kind);
    QFETCH(QString, rowText);
    QFETCH(QString, typeName);
    QFETCH(QString, valueText);
    TFrmSolverParams dlg;
    FillSample(dlg);
    const TSPItemParam *param = dlg.GetParams(index);
    const TInspectorItem *row = param->EditorItem();
    QCOMPARE(int(row->Kind()), kind);
    QCOMPARE(row->Caption(), param->Caption());
    QCOMPARE(row->Hint(), param->Hint());
    QCOMPARE(row->Text(), rowText);
    QCOMPARE(param->TypeName(), typeName);
    QCOMPARE(param->ValueAsString(), valueText);
    // ParamsList holds the parameter at its own index through a smart pointer, which .get()
    // compares with the returned pointer.
    QCOMPARE(param->ParamIndex(), 0);
    QCOMPARE(param->ParamsList()->at(size_t(index)).get(), param);
  }

  // How the dialog is left, and whether the edits reach the parameters.
  void closing_data()
  {
    // Apply and accept() give Accepted; Cancel, Escape and the close box give Rejected.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Apply") << "apply" << int(QDialog::Accepted);
    QTest::newRow("accepted by its caller") << "accept" << int(QDialog::Accepted);
    QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    QTest::newRow("close box") << "close" << int(QDialog::Rejected);
  }

  void closing()
  {
    QFETCH(QString, how);
    QFETCH(int, result);
    TFrmSolverParams dlg;
    FillSample(dlg);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    EditSample(dlg);
    QVERIFY(dlg.isVisible()); // Return in the editors pressed no button
    // Before the dialog is closed, result() still holds Rejected, QDialog's value 0.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));

    if (how == "apply")
      QTest::mouseClick(dlg.ButSelect, Qt::LeftButton);
    else if (how == "accept")
      dlg.accept();
    else if (how == "cancel")
      QTest::mouseClick(dlg.ButCancel, Qt::LeftButton);
    else if (how == "escape") {
      // Focus goes to the tree, not to an editor, so Escape reaches the dialog instead of ending
      // an edit.
      dlg.Insp->Tree()->setFocus();
      QTest::keyClick(&dlg, Qt::Key_Escape);
    } else
      dlg.close();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), result);

    // The edits reach the parameters only when the dialog is accepted; otherwise the FillSample
    // values remain, and the check stays true.
    const bool applied = result == QDialog::Accepted;
    QCOMPARE(dlg.GetParams<TSPStringParam>(0).Value(), applied ? "typed" : "str");
    QCOMPARE(dlg.GetParams<TSPIntParam>(1).Value(), applied ? -42 : 10);
    QCOMPARE(dlg.GetParams<TSPFloatParam>(2).Value(), applied ? 0.000125 : 10.1);
    QCOMPARE(dlg.GetParams<TSPCheckParam>(3).Value(), !applied);
    QCOMPARE(dlg.GetParams<TSPAltParam>(4).Value(), applied ? 2 : 0);
    QCOMPARE(dlg.GetParams<TSPAltParam>(4).ValueAsString(), applied ? "choice 3" : "choice 1");
    QCOMPARE(dlg.GetParams<TSPStringParam>(5).Value(), applied ? "/data/a.png" : "");
    QCOMPARE(dlg.GetParams<TSPFolderParam>(6).Value(), applied ? "/data/folder" : "");
  }

  void escapeRightAfterShowing()
  {
    TFrmSolverParams dlg;
    FillSample(dlg);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QVERIFY(!dlg.Insp->IsEditing());
    // Right after showing, no editor is open, so the first Escape closes the dialog; if nothing
    // has focus, the key goes to the dialog itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
  }

  void escapeWhileEditing()
  {
    TFrmSolverParams dlg;
    FillSample(dlg);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // For each editor, Escape ends the edit and leaves the dialog open; only the next Escape
    // closes it.
    for (const char *name : {"StringId", "IntId", "AltId"}) {
      QWidget *editor = dlg.Insp->ItemByName(name)->Editor();
      editor->setFocus();
      QVERIFY(dlg.Insp->IsEditing());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QVERIFY2(dlg.isVisible(), name);
      QVERIFY(!dlg.Insp->IsEditing());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
  }

  // Captions and hints changed in the rows come back with the values.
  void updateParamsReadsRows()
  {
    // UpdateParams copies caption, hint, choices and index from a row into its parameter.
    // UpdateEditorItems copies the other way, so after SetValue(0) over choices x and y the row
    // shows "x".
    TFrmSolverParams dlg;
    FillSample(dlg);
    TSPAltParam &alt = dlg.GetParams<TSPAltParam>(4);
    alt.EditorItem()->SetCaption("Renamed");
    alt.EditorItem()->SetHint("New hint");
    alt.EditorItem()->SetChoices({"x", "y"});
    alt.EditorItem()->SetItemIndex(1);
    dlg.UpdateParams();
    QCOMPARE(alt.Caption(), QString("Renamed"));
    QCOMPARE(alt.Hint(), QString("New hint"));
    QCOMPARE(alt.List(), QStringList({"x", "y"}));
    QCOMPARE(alt.Value(), 1);

    alt.SetValue(0);
    alt.SetCaption("Again");
    dlg.GetParams<TSPIntParam>(1).SetValue(7);
    QCOMPARE(dlg.GetParams(1)->EditorItem()->AsInteger(), 10); // setters leave the rows alone
    dlg.UpdateEditorItems();
    QCOMPARE(dlg.GetParams(1)->EditorItem()->AsInteger(), 7);
    QCOMPARE(alt.EditorItem()->Caption(), QString("Again"));
    QCOMPARE(alt.EditorItem()->Text(), QString("x"));
  }

  void hintMemo()
  {
    TFrmSolverParams dlg;
    FillSample(dlg);
    dlg.Insp->SetCurrentItem(dlg.GetParams(2)->EditorItem());
    QCOMPARE(dlg.MemoHint->toPlainText(), QString("Simple float"));
    dlg.Insp->SetCurrentItem(nullptr);
    QCOMPARE(dlg.MemoHint->toPlainText(), QString());
  }

  void getParamsErrors()
  {
    TFrmSolverParams dlg;
    FillSample(dlg);
    // -1 and 7, one past the last of the seven, are out of range. Asking for the wrong parameter
    // type throws bad_cast.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, dlg.GetParams(-1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, dlg.GetParams(7));
    QVERIFY_THROWS_EXCEPTION(std::bad_cast, dlg.GetParams<TSPFloatParam>(1));
    QVERIFY_THROWS_EXCEPTION(std::bad_cast, dlg.GetParams<TSPFolderParam>(5)); // a path is a plain string
    QCOMPARE(dlg.GetParams<TSPStringParam>(6).Value(), QString());             // a folder is a string
  }

  void saveToJSON()
  {
    TFrmSolverParams dlg;
    // An empty dialog saves "[]". Each parameter becomes an object with ParamName, ParamType and
    // ParamValue in declaration order, every value is written as a string and groups do not
    // appear.
    QCOMPARE(QByteArray::fromStdString(dlg.SaveToJSON()), QByteArray("[]"));
    dlg.SetCurrentGroup("Filling");
    dlg.AddIntegerParam("ObjsCount", "Objects", "", 10);
    dlg.AddCheckParam("IsFilled", "Filled", "", true);
    QCOMPARE(QByteArray::fromStdString(dlg.SaveToJSON()),
             QByteArray(R"([{"ParamName":"ObjsCount","ParamType":"Int","ParamValue":"10"},)"
                        R"({"ParamName":"IsFilled","ParamType":"Opt","ParamValue":"True"}])"));

    TFrmSolverParams all;
    FillSample(all);
    all.AddStringParam("Quoted\xC3\xA9", "", "", QString::fromUtf8("say \"\xC3\xA9\"\\\n"));
    QCOMPARE(QByteArray::fromStdString(all.SaveToJSON()),
             QByteArray(R"([{"ParamName":"StringId","ParamType":"String","ParamValue":"str"},)"
                        R"({"ParamName":"IntId","ParamType":"Int","ParamValue":"10"},)"
                        R"({"ParamName":"FloatId","ParamType":"Float","ParamValue":"10.1"},)"
                        R"({"ParamName":"OptId","ParamType":"Opt","ParamValue":"True"},)"
                        R"({"ParamName":"AltId","ParamType":"Alt","ParamValue":"choice 1"},)"
                        R"({"ParamName":"PathId","ParamType":"String","ParamValue":""},)"
                        R"({"ParamName":"FolderId","ParamType":"String","ParamValue":""},)"
                        "{\"ParamName\":\"Quoted\xC3\xA9\",\"ParamType\":\"String\","
                        "\"ParamValue\":\"say \\\"\xC3\xA9\\\"\\\\\\n\"}]"));
  }

  void floatText_data()
  {
    // The default locale picks the decimal separator, no group separator is written and a whole
    // number loses its fraction. 0.1 + 0.2 is shown as "0.3" at 15 significant digits, and the
    // JSON holds the same text.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("point") << "en_US" << 0.15 << "0.15";
    QTest::newRow("comma") << "de_DE" << 0.15 << "0,15";
    QTest::newRow("no group separator") << "de_DE" << 1234567.5 << "1234567,5";
    QTest::newRow("negative whole") << "en_US" << -3.0 << "-3";
    QTest::newRow("15 significant digits") << "en_US" << 0.1 + 0.2 << "0.3";
  }

  void floatText()
  {
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    // The locale is set before the dialog is built; cleanup sets it back to en_US.
    QLocale::setDefault(QLocale(locale));
    TFrmSolverParams dlg;
    dlg.AddFloatParam("F", "F", "", value);
    QCOMPARE(dlg.GetParams(0)->ValueAsString(), text);
    QCOMPARE(QByteArray::fromStdString(dlg.SaveToJSON()),
             QByteArray(R"([{"ParamName":"F","ParamType":"Float","ParamValue":")") + text.toUtf8() + "\"}]");
  }

  void altValueText_data()
  {
    // With two choices, -1 and 2 are both outside the list and give "null", in ValueAsString and
    // in the saved JSON alike.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("first") << 0 << "a";
    QTest::newRow("last") << 1 << "b";
    QTest::newRow("none") << -1 << "null";
    QTest::newRow("past the end") << 2 << "null";
  }

  void altValueText()
  {
    QFETCH(int, index);
    QFETCH(QString, text);
    TFrmSolverParams dlg;
    TSPAltParam *alt = dlg.AddAltParam("A", "A", "", R"(["a","b"])", 0);
    alt->SetValue(index);
    QCOMPARE(alt->ValueAsString(), text);
    QVERIFY(
        QByteArray::fromStdString(dlg.SaveToJSON()).endsWith("\"ParamValue\":\"" + text.toUtf8() + "\"}]"));
  }

  // Writing ListAsJSON over the list ["a","b"].
  void listAsJSON_data()
  {
    // Only a valid array of strings replaces the list, and "[]" empties it. Empty text, invalid
    // JSON, an object or an array holding a number leaves ["a","b"] as it was.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("list");
    const QStringList kept{"a", "b"};
    QTest::newRow("array replaces") << R"(["x", "y z", "\u00e9"])" << QStringList{"x", "y z", "\u00e9"};
    QTest::newRow("empty array clears") << "[]" << QStringList{};
    QTest::newRow("empty text keeps") << "" << kept;
    QTest::newRow("not JSON keeps") << "[\"x\"," << kept;
    QTest::newRow("not an array keeps") << R"({"a":"b"})" << kept;
    QTest::newRow("a number in the array keeps") << R"(["x", 1])" << kept;
  }

  void listAsJSON()
  {
    QFETCH(QString, written);
    QFETCH(QStringList, list);
    TFrmSolverParams dlg;
    TSPAltParam *alt = dlg.AddAltParam("A", "A", "", R"(["a","b"])", 1);
    alt->SetListAsJSON(written);
    QCOMPARE(alt->List(), list);
    // The copy starts with ["q"], so a match proves the list came through the UTF-8 JSON text.
    TSPAltParam *copy = dlg.AddAltParam("B", "B", "", R"(["q"])", 0);
    copy->SetListAsJSON_UTF8(alt->ListAsJSON_UTF8());
    QCOMPARE(copy->List(), list);
  }

  void altListShownInRow()
  {
    TFrmSolverParams dlg;
    // ListAsJSON gives back exactly this text, with its inner quotes escaped.
    const QString list = "[\"one\",\"two \\\"2\\\"\"]"; // ["one","two \"2\""]
    TSPAltParam *alt = dlg.AddAltParam("A", "A", "", list, 1);
    QCOMPARE(alt->EditorItem()->Choices(), QStringList({"one", "two \"2\""}));
    QCOMPARE(alt->EditorItem()->ItemIndex(), 1);
    QCOMPARE(alt->ListAsJSON(), list);
    // Text that is not a JSON array gives an empty list, so index 0 reads as "null".
    TSPAltParam *broken = dlg.AddAltParam("B", "B", "", "no list", 0);
    QCOMPARE(broken->List(), QStringList());
    QCOMPARE(broken->ValueAsString(), QString("null"));
  }

  void loadFromJSONChangesNothing_data()
  {
    QTest::addColumn<QByteArray>("text");
    // Its own saved form, invalid JSON and empty text are all tried.
    QTest::newRow("own output") << QByteArray(
        R"([{"ParamName":"IntId","ParamType":"Int","ParamValue":"99"}])");
    QTest::newRow("not JSON") << QByteArray("{[");
    QTest::newRow("empty") << QByteArray();
  }

  void loadFromJSONChangesNothing()
  {
    QFETCH(QByteArray, text);
    TFrmSolverParams dlg;
    FillSample(dlg);
    const std::string before = dlg.SaveToJSON();
    dlg.LoadFromJSON(text.toStdString());
    dlg.Clear();
    // The test expects the saved JSON to match the earlier one after both LoadFromJSON and Clear,
    // with all seven parameters still present.
    QCOMPARE(dlg.SaveToJSON(), before);
    QCOMPARE(dlg.ParamCount(), 7);
  }
};

QTEST_MAIN(TestFormSolverParams)
#include "tst_FormSolverParams.moc"
