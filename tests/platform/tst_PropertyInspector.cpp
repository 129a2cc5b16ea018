/*
 * Tests the property inspector: a tree of categories and typed rows, each with its own editor
 * widget. Edits made as a user would make them, through keys, clicks and dialogs answered from a
 * TQueuedPrompts queue, must change the row's text and emit Changed with that row. Calls to the
 * setters must emit nothing. The tests also cover check rows that enable their children, the hint
 * label following the focused row, button and read-only rows, long folder paths shown with an
 * ellipsis in the middle, and looking up and deleting rows by name.
 */
#include "platform/PropertyInspector.h"
#include "platform/PathEdit.h"
#include "platform/QueuedPrompts.h"

#include "common/TestHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

// Lets TInspectorItem pointers travel in a QVariant, which is how QSignalSpy holds signal
// arguments and how the tests read them back with value<TInspectorItem *>().
Q_DECLARE_METATYPE(TInspectorItem *)

class TestPropertyInspector : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;

  // Focuses the editor before typing so the key events reach it. For a spin box, the current text
  // is selected first so the typed text replaces the value instead of being added to it.
  static void TypeInto(QWidget *AEditor, const QString &AText)
  {
    AEditor->setFocus();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(AEditor))
      spin->selectAll();
    QTest::keyClicks(AEditor, AText);
  }

private slots:
  // Runtime registration, so QSignalSpy can record signals that carry a TInspectorItem pointer.
  void initTestCase() { qRegisterMetaType<TInspectorItem *>(); }

  // Each kind of row: what the user does to its editor, and the value the row then holds.
  void userEdits_data()
  {
    using TEdit = std::function<void(TInspectorItem *, TQueuedPrompts &)>;
    QTest::addColumn<int>("kind");
    QTest::addColumn<TEdit>("edit");
    QTest::addColumn<QString>("text");
    // How many Changed signals the edit must emit: text rows emit once per keystroke, number rows
    // only when the value is committed or stepped.
    QTest::addColumn<int>("changes");

    QTest::newRow("text, per keystroke")
        << int(TInspectorKind::Text)
        << TEdit([](TInspectorItem *AItem, TQueuedPrompts &) { TypeInto(AItem->Editor(), "abc"); }) << "abc"
        << 3;
    QTest::newRow("memo") << int(TInspectorKind::Memo) << TEdit([](TInspectorItem *AItem, TQueuedPrompts &) {
      TypeInto(AItem->Editor(), "ab");
    }) << "ab" << 2;
    QTest::newRow("integer, when committed")
        << int(TInspectorKind::Integer) << TEdit([](TInspectorItem *AItem, TQueuedPrompts &) {
             TypeInto(AItem->Editor(), "-42");
             // Without Return the typed value is not committed, so the row would still hold its
             // old value and emit nothing.
             QTest::keyClick(AItem->Editor(), Qt::Key_Return);
           })
        << "-42" << 1;
    QTest::newRow("integer, arrow step")
        << int(TInspectorKind::Integer) << TEdit([](TInspectorItem *AItem, TQueuedPrompts &) {
             // One Up step from the starting value of 0 moves it by the step size, giving 5.
             AItem->SetStep(5);
             AItem->Editor()->setFocus();
             QTest::keyClick(AItem->Editor(), Qt::Key_Up);
           })
        << "5" << 1;
    QTest::newRow("float in the user's locale")
        << int(TInspectorKind::Float) << TEdit([](TInspectorItem *AItem, TQueuedPrompts &) {
             // Under the German locale set in userEdits, the comma is the decimal separator, and
             // Text() keeps the locale's form.
             TypeInto(AItem->Editor(), "2,25");
             QTest::keyClick(AItem->Editor(), Qt::Key_Return);
           })
        << "2,25" << 1;
    QTest::newRow("check") << int(TInspectorKind::Check)
                           << TEdit([](TInspectorItem *AItem, TQueuedPrompts &) {
                                // Clicks 8 px from the left at mid-height, where the check box's
                                // indicator is.
                                QTest::mouseClick(AItem->Editor(), Qt::LeftButton, {},
                                                  QPoint(8, AItem->Editor()->height() / 2));
                              })
                           << "True" << 1;
    QTest::newRow("choice") << int(TInspectorKind::Choice)
                            << TEdit([](TInspectorItem *AItem, TQueuedPrompts &) {
                                 AItem->SetChoices({"Term", "Term Cluster", "Temporal"});
                                 AItem->SetItemIndex(0);
                                 AItem->Editor()->setFocus();
                                 // Down moves the selection from index 0 to index 1, "Term
                                 // Cluster".
                                 QTest::keyClick(AItem->Editor(), Qt::Key_Down);
                               })
                            << "Term Cluster" << 1;
    QTest::newRow("colour") << int(TInspectorKind::Colour)
                            << TEdit([](TInspectorItem *AItem, TQueuedPrompts &APrompts) {
                                 // The queued answer is used by the colour chooser that the click
                                 // opens; the colour is reported as lowercase #rrggbb.
                                 APrompts.Push(TQueuedPrompts::Colour(QColor(255, 198, 207)));
                                 QTest::mouseClick(AItem->Editor(), Qt::LeftButton);
                               })
                            << "#ffc6cf" << 1;
    QTest::newRow("colour chooser cancelled")
        << int(TInspectorKind::Colour) << TEdit([](TInspectorItem *AItem, TQueuedPrompts &APrompts) {
             APrompts.Push(TQueuedPrompts::Cancel());
             QTest::mouseClick(AItem->Editor(), Qt::LeftButton);
           })
        << "#ffffff" << 0;
    QTest::newRow("folder, browsed") << int(TInspectorKind::Folder)
                                     << TEdit([](TInspectorItem *AItem, TQueuedPrompts &APrompts) {
                                          APrompts.Push(TQueuedPrompts::Text("/data/reports"));
                                          // The browse tool button inside the folder editor opens
                                          // the prompt, which takes the queued path.
                                          QTest::mouseClick(AItem->Editor()->findChild<QToolButton *>(),
                                                            Qt::LeftButton);
                                        })
                                     << "/data/reports" << 1;
    QTest::newRow("folder, typed") << int(TInspectorKind::Folder)
                                   << TEdit([](TInspectorItem *AItem, TQueuedPrompts &) {
                                        TypeInto(AItem->Editor()->findChild<QLineEdit *>(), "/x");
                                      })
                                   << "/x" << 2;
    QTest::newRow("file, browsed") << int(TInspectorKind::File)
                                   << TEdit([](TInspectorItem *AItem, TQueuedPrompts &APrompts) {
                                        APrompts.Push(TQueuedPrompts::Text("/data/a.png"));
                                        QTest::mouseClick(AItem->Editor()->findChild<QToolButton *>(),
                                                          Qt::LeftButton);
                                      })
                                   << "/data/a.png" << 1;
  }

  void userEdits()
  {
    using TEdit = std::function<void(TInspectorItem *, TQueuedPrompts &)>;
    QFETCH(int, kind);
    QFETCH(TEdit, edit);
    QFETCH(QString, text);
    QFETCH(int, changes);

    // German locale, so number rows parse and print with a decimal comma; it is set back to C at
    // the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TQueuedPrompts prompts;
    // While useQueue lives, the inspector's prompts are answered from the queue.
    TPromptsOverride useQueue(prompts);
    TPropertyInspector inspector;
    TInspectorItem *group = inspector.AddCategory("Group");
    TInspectorItem *item = inspector.AddItem(TInspectorKind(kind), "Row", group);
    inspector.resize(400, 300);
    inspector.show();
    // The window must be exposed so that focus and key events reach the editors.
    QVERIFY(QTest::qWaitForWindowExposed(&inspector));
    QSignalSpy changed(&inspector, &TPropertyInspector::Changed);

    edit(item, prompts);
    QCOMPARE(item->Text(), text);
    QCOMPARE(changed.count(), changes);
    for (const QList<QVariant> &signal : changed)
      QCOMPARE(signal.at(0).value<TInspectorItem *>(), item);
    // The queue must be empty and Unanswered zero: each queued answer was used by a prompt.
    QCOMPARE(prompts.Pending(), size_t(0));
    QCOMPARE(prompts.Unanswered(), 0);
    QLocale::setDefault(QLocale::c());
  }

  void settersEmitNothing()
  {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TPropertyInspector inspector;
    QSignalSpy changed(&inspector, &TPropertyInspector::Changed);
    TInspectorItem *canvas = inspector.AddCategory("Canvas");
    TInspectorItem *width = inspector.AddFloat(canvas, "Width", 1.5);
    width->SetSuffix("mm");
    TInspectorItem *size = inspector.AddInteger(canvas, "Font Size", 10);
    size->SetRange(1, 72);
    // 100 is above the range 1..72 set just before, so the value becomes 72.
    size->SetInteger(100);
    TInspectorItem *style = inspector.AddChoice(canvas, "Attributes style", {"None", "Count", "List"}, 2);
    TInspectorItem *colour = inspector.AddColour(canvas, "Children highlight", Qt::red);
    TInspectorItem *text = inspector.AddText(canvas, "Command", "x");
    TInspectorItem *check = inspector.AddCheck(canvas, "Directed links", true);
    text->SetText("y");
    check->SetChecked(false);
    // Index 7 is past the three choices.
    style->SetItemIndex(7);
    colour->SetColour(QColor(1, 2, 3));
    // Every value above was set by code, not by the user, so Changed never fired.
    QCOMPARE(changed.count(), 0);

    // The spin box shows the suffix in German number format, while Text() holds only the number.
    QCOMPARE(static_cast<QDoubleSpinBox *>(width->Editor())->text(), QString("1,5 mm"));
    QCOMPARE(width->Text(), QString("1,5"));
    QCOMPARE(size->AsInteger(), 72);  // clamped to the range
    QCOMPARE(style->ItemIndex(), -1); // outside the list: none
    QCOMPARE(style->Text(), QString());
    // Replacing the choices does not bring back a selection.
    style->SetChoices({"A"});
    QCOMPARE(style->ItemIndex(), -1);
    QCOMPARE(colour->Text(), QString("#010203"));
    QCOMPARE(check->Text(), QString("False"));
    QLocale::setDefault(QLocale::c());
  }

  void checkEnablesItsChildren()
  {
    TPropertyInspector inspector;
    TInspectorItem *group = inspector.AddCategory("Main Properties");
    TInspectorItem *unstructured = inspector.AddCheck(group, "Unstuctured", false);
    TInspectorItem *language = inspector.AddChoice(unstructured, "Language", {"English", "Russian"}, 0);
    TInspectorItem *stemmer = inspector.AddCheck(unstructured, "Use stemmer", true);
    TInspectorItem *below = inspector.AddText(stemmer, "Below", "");
    inspector.show();

    struct TState {
      bool Unstructured, Stemmer;
      bool Language, Below;
    };
    // Columns are the two check states followed by the expected enabled states. Language and the
    // stemmer's own editor are enabled only when Unstructured is checked; Below needs both
    // Unstructured and Stemmer. For example, {true, false, true, false} leaves Language enabled
    // but Below disabled.
    const TState states[] = {{false, true, false, false},
                             {true, true, true, true},
                             {true, false, true, false},
                             {false, false, false, false}};
    for (const TState &state : states) {
      unstructured->SetChecked(state.Unstructured);
      stemmer->SetChecked(state.Stemmer);
      QCOMPARE(language->IsEffectivelyEnabled(), state.Language);
      QCOMPARE(language->Editor()->isEnabled(), state.Language);
      QCOMPARE(stemmer->Editor()->isEnabled(), state.Language);
      QCOMPARE(below->Editor()->isEnabled(), state.Below);
    }
    // The user's click enables them as well.
    unstructured->SetChecked(false);
    stemmer->SetChecked(true);
    // click() goes through the editor as a user would, toggling Unstructured from false to true.
    static_cast<QCheckBox *>(unstructured->Editor())->click();
    QVERIFY(unstructured->Checked());
    QVERIFY(below->Editor()->isEnabled());
    // Disabling the category disables every row below it, whatever the check rows say.
    group->SetEnabled(false);
    QVERIFY(!below->Editor()->isEnabled());
  }

  void hintFollowsTheFocusedRow()
  {
    TPropertyInspector inspector;
    QSignalSpy current(&inspector, &TPropertyInspector::CurrentItemChanged);
    TInspectorItem *group = inspector.AddCategory("Common");
    TInspectorItem *first = inspector.AddText(group, "Caption");
    first->SetHint("Caption of the node");
    TInspectorItem *second = inspector.AddInteger(group, "Count");
    second->SetHint("How many");
    inspector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inspector));

    // Giving an editor focus makes its row current: the inspector emits CurrentItemChanged with
    // that row, shows the row's hint, and reports that it is editing.
    second->Editor()->setFocus();
    QCOMPARE(inspector.CurrentItem(), second);
    QCOMPARE(current.last().at(0).value<TInspectorItem *>(), second);
    QCOMPARE(inspector.HintLabel()->text(), QString("How many"));
    QVERIFY(inspector.IsEditing());
    first->Editor()->setFocus();
    QCOMPARE(inspector.HintLabel()->text(), QString("Caption of the node"));
    QCOMPARE(current.last().at(0).value<TInspectorItem *>(), first);
  }

  void buttonsAndReadOnlyRows()
  {
    TPropertyInspector inspector;
    QSignalSpy clicked(&inspector, &TPropertyInspector::ButtonClicked);
    QSignalSpy changed(&inspector, &TPropertyInspector::Changed);
    TInspectorItem *common = inspector.AddCategory("Common");
    TInspectorItem *reset = inspector.AddButton(common, "Reset Interface settings", "Reset ");
    TInspectorItem *id = inspector.AddText(common, "Id", "r-17");
    id->SetReadOnly(true);
    inspector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inspector));

    auto *button = static_cast<QPushButton *>(reset->Editor());
    // The caption is kept exactly as given, trailing space included.
    QCOMPARE(button->text(), QString("Reset "));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).value<TInspectorItem *>(), reset);

    // Typing into a read-only row changes neither its text nor emits Changed.
    TypeInto(id->Editor(), "x");
    QCOMPARE(id->Text(), QString("r-17"));
    QCOMPARE(changed.count(), 0);
  }

  void longPathsShowStartAndEnd()
  {
    TPropertyInspector inspector;
    // At 400 px wide, the deep path cannot fit in its editor, while "/tmp/p" can.
    inspector.resize(400, 200);
    TInspectorItem *paths = inspector.AddCategory("Paths");
    const QString deep = "/home/someone/a/rather/deep/folder/that/does/not/fit/QuandelScripts";
    TInspectorItem *folder = inspector.AddFolder(paths, "Scripts", deep);
    TInspectorItem *near = inspector.AddFolder(paths, "Plugins", "/tmp/p");
    inspector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inspector));
    auto *edit = folder->Editor()->findChild<TPathEdit *>();
    QVERIFY(edit);
    QCOMPARE(edit->text(), deep);
    QCOMPARE(edit->toolTip(), deep);
    // The shown text holds a single ellipsis, with more than two characters of the path's start
    // before it and of its end after it. text() and the tooltip keep the whole path.
    const QStringList parts = edit->ShownText().split(QChar(0x2026));
    QVERIFY2(parts.size() == 2, qPrintable(edit->ShownText()));
    QVERIFY2(parts[0].size() > 2 && deep.startsWith(parts[0]), qPrintable(parts[0]));
    QVERIFY2(parts[1].size() > 2 && deep.endsWith(parts[1]), qPrintable(parts[1]));
    QCOMPARE(near->Editor()->findChild<TPathEdit *>()->ShownText(), QString("/tmp/p"));
    // Edited, the whole path is there to change.
    edit->setFocus();
    // Once the editor has focus, the whole path is there to edit, so End followed by typing
    // appends to the full path.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "/x");
    QCOMPARE(folder->Text(), deep + "/x");
  }

  void rowsCanBeFoundAndDeleted()
  {
    TPropertyInspector inspector;
    TInspectorItem *base = inspector.AddCategory("Base");
    inspector.AddText(base, "Base URL");
    TInspectorItem *params = inspector.AddCategory("Parameters");
    TInspectorItem *p1 = inspector.AddText(params, "id", "1");
    // SetName gives the row the key that ItemByName looks up.
    p1->SetName("p1");
    TInspectorItem *p2 = inspector.AddText(params, "lang", "en");
    p2->SetName("p2");
    inspector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inspector));
    QCOMPARE(inspector.ItemByName("p2"), p2);

    p2->Editor()->setFocus(); // deleting the row being edited
    inspector.DeleteItem(p2);
    QCOMPARE(params->ChildCount(), 1);
    QCOMPARE(inspector.ItemByName("p2"), nullptr);
    QCOMPARE(params->Child(0), p1);
    // The tree widget mirrors the model; top-level item 1 is the Parameters category.
    QCOMPARE(inspector.Tree()->topLevelItem(1)->childCount(), 1);

    // Deleting a category also removes its rows, so p1 can no longer be found by name.
    inspector.DeleteItem(params);
    QCOMPARE(inspector.TopLevelCount(), 1);
    QCOMPARE(inspector.ItemByName("p1"), nullptr);
    // Clear empties both the inspector's own list and the tree widget.
    inspector.Clear();
    QCOMPARE(inspector.TopLevelCount(), 0);
    QCOMPARE(inspector.Tree()->topLevelItemCount(), 0);
  }
};

// Generates main, which creates the application and then the test object, so FHome is constructed
// after the application.
QTEST_MAIN(TestPropertyInspector)
#include "tst_PropertyInspector.moc"
