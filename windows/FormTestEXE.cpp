/*
 * A developer test window shows a row of buttons above a text pane. The handlers connected here
 * write a sample parameter record to a file, open the parameters dialog with one parameter of each
 * kind, and check whether a value belongs to an integer set.
 */
#include "windows/FormTestEXE.h"

#include "core/KXUtils.h"
#include "core/mksetint.h"
#include "platform/SafeSave.h"
#include "services/KXUtilsUI.h"
#include "services/ModalDialogs.h"
#include "windows/FormSolverParams.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmTestEXE::TFrmTestEXE(QWidget *AParent) : TMDIChildBase(AParent)
{
  setObjectName(QStringLiteral("FrmTestEXE"));
  setWindowTitle(QStringLiteral("Test"));
  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  auto *panel = new QWidget(central);
  panel->setObjectName(QStringLiteral("Panel1"));
  auto *buttons = new QHBoxLayout(panel);
  buttons->setContentsMargins(0, 0, 0, 0);
  // Each button gets its caption and object name from the two Latin-1 texts and is appended to the
  // row in the order of the calls.
  const auto button = [&](const char *AName, const char *ACaption) {
    auto *result = new QPushButton(QString::fromLatin1(ACaption), panel);
    result->setObjectName(QString::fromLatin1(AName));
    buttons->addWidget(result);
    return result;
  };
  But1 = button("But1", "But1");
  ButSolverParams = button("ButSolverParams", "Solver Params Editor");
  ButSessionTest = button("ButSessionTest", "Session test");
  ButGraph1 = button("ButGraph1", "Graph1");
  ButSets = button("ButSets", "Sets");
  // The trailing stretch keeps the buttons packed to the left.
  buttons->addStretch();
  Memo1 = new QPlainTextEdit(central);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  layout->addWidget(panel);
  // A stretch of 1 gives Memo1 all the height left over below the button row.
  layout->addWidget(Memo1, 1);
  setCentralWidget(central);
  connect(But1, &QPushButton::clicked, this, &TFrmTestEXE::But1Click);
  connect(ButSolverParams, &QPushButton::clicked, this, &TFrmTestEXE::SolverParamsEditorClick);
  connect(ButSets, &QPushButton::clicked, this, &TFrmTestEXE::SetsClick);
}

QString TFrmTestEXE::RecordFileName()
{
  // The folder text is joined as is, so it must end with a separator for the file to land inside
  // that folder.
  return AppDataFolder() + QStringLiteral("qwe.json");
}

void TFrmTestEXE::But1Click()
{
  TRSolverParam record;
  record.Caption = "Title";
  record.ParamType = "Alt";
  record.Info = "one|two|three";
  record.Hint = "Hint - long";
  record.DefValue = "two";
  const QString error =
      SaveFileAtomically(RecordFileName(), QByteArray::fromStdString(SolverParamToJSON(record)));
  if (!error.isEmpty())
    ShowErrorMsg(QStringLiteral("Could not write the parameter record"), {}, error);
}

void TFrmTestEXE::SolverParamsEditorClick()
{
  // The dialog lives on the stack, so its parameters and whatever the user chose are gone when the
  // handler returns.
  TFrmSolverParams dialog;
  dialog.SetCurrentGroup(QStringLiteral("General"));
  dialog.AddStringParam("StringId", "String param", "Simple string", "str");
  dialog.AddIntegerParam("IntId", "Integer number", "Simple int", 10);
  dialog.AddFloatParam("FloatId", "FLoat number", "Simple float", 10.1);
  // The parameters added after this call go to a second category.
  dialog.SetCurrentGroup(QStringLiteral("Additional"));
  dialog.AddCheckParam("OptId", "Check (Opt)", "Simple check", true);
  // The list is parsed as a JSON array of strings, and position 0 selects its first entry.
  dialog.AddAltParam("AltId", "Choice (Alt)", "Simple alt", R"(["choice 1","choise 2","choice 3"])", 0);
  dialog.AddPathParam("PathId", "Path", "Simple path", {});
  dialog.AddFolderParam("FolderId", "Folder", "Simple folder", {});
  ModalDialogs().Exec(dialog);
}

void TFrmTestEXE::SetsClick()
{
  TIntSet set;
  set.Include(2);
  set.Include(8899);
  ShowInfoMsg(QString::number(set.Contains(8899) ? -1 : 0));
}
