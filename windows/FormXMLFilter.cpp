/*
 * Builds a dialog for editing a snapshot profile from a sample file. It holds a toolbar of
 * actions, then an embedded main window whose docks carry a two-column structure tree, an
 * inspector for one element's properties and a four-column profile table, and finally an Ok/Cancel
 * box. Opening a sample reads the file and parses it as JSON. The result is kept only when its
 * root is an object, whose keys can then be listed. Add field appends a blank row to the table and
 * Delete field removes the current one.
 */
#include "windows/FormXMLFilter.h"

#include "core/KXContextFiles.h"
#include "platform/JsonReader.h"
#include "platform/PropertyInspector.h"
#include "services/AppServices.h"
#include "services/KXUtilsUI.h"
#include "windows/KXDataProfiles.h"
#include "windows/WindowServices.h"
#include "windows/damDialogs.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <stdexcept>

// Holds the parsed sample root; SObj owns one only after a load whose root is an object.
struct TFrmProfileEd::TSample {
  nlohmann::ordered_json Value;
};

TFrmProfileEd::TFrmProfileEd(QWidget *AParent) : QDialog(AParent)
{
  setObjectName("FrmProfileEd");
  setWindowTitle("Snapshot Profile by Example");
  resize(692, 440);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto *bar = new QToolBar(this);
  bar->setObjectName("SPTBFile");
  // Actions are parented to the dialog, not the toolbar, so Action() finds them as direct children
  // by object name. An empty hint falls back to the caption for the tooltip.
  auto action = [this, bar](const char *AName, const QString &ACaption, const QString &AHint, bool AEnabled) {
    auto *act = new QAction(ACaption, this);
    act->setObjectName(AName);
    act->setToolTip(AHint.isEmpty() ? ACaption : AHint);
    act->setEnabled(AEnabled);
    bar->addAction(act);
    return act;
  };
  action("ActNewProfile", "New profile", "Create new profile", false);
  connect(action("ActOpenSample", "Open sample...", "Open XML or JSON sample file", true),
          &QAction::triggered, this, &TFrmProfileEd::ActOpenSampleExecute);
  bar->addSeparator();
  action("ActProfileLoad", "Load profile...", {}, true);
  action("ActProfileSave", "Save profile...", {}, false);
  bar->addSeparator();
  connect(action("ActFieldAdd", "Add field", {}, true), &QAction::triggered, this,
          &TFrmProfileEd::ActFieldAddExecute);
  connect(action("ActFieldDel", "Delete field", {}, true), &QAction::triggered, this,
          &TFrmProfileEd::ActFieldDelExecute);
  action("ActFieldUpdate", "Update field", {}, false);
  bar->addSeparator();
  action("ActSPOptions", "Profile options...", "Edit profile options", false);
  layout->addWidget(bar);

  MDock1 = new QMainWindow(this);
  MDock1->setObjectName("MDock1");
  // With the Qt::Widget flag, the QMainWindow sits inside the dialog as an ordinary child, and
  // this lets the dialog host dock panels.
  MDock1->setWindowFlags(Qt::Widget);
  MDock1->setDockNestingEnabled(true);
  auto dock = [this](const char *AName, const QString &ATitle, QWidget *AContent, Qt::DockWidgetArea AArea) {
    auto *panel = new QDockWidget(ATitle, MDock1);
    panel->setObjectName(AName);
    // Panels can be moved and floated, but they lack the closable feature, so the user cannot
    // close one.
    panel->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    panel->setWidget(AContent);
    MDock1->addDockWidget(AArea, panel);
  };

  auto *treeModel = new QStandardItemModel(0, 2, this);
  treeModel->setHorizontalHeaderLabels({"Name", "Value"});
  VTXML = new QTreeView(MDock1);
  VTXML->setObjectName("VTXML");
  VTXML->setUniformRowHeights(true);
  VTXML->setModel(treeModel);
  dock("DPStructure", "XML/JSON Structure", VTXML, Qt::LeftDockWidgetArea);

  InspElProps = new TPropertyInspector(MDock1);
  InspElProps->setObjectName("InspElProps");
  TInspectorItem *main = InspElProps->AddCategory("Main Properties");
  InspElProps->AddText(main, "Id")->SetName("Id");
  InspElProps->AddText(main, "Caption")->SetName("Caption");
  InspElProps->AddText(main, "Path")->SetName("Path");
  InspElProps
      ->AddChoice(main, "Data type", {"Boolean", "Integer", "Float", "DateTime", "Text", "Binary"}, DT_Bool)
      ->SetName("Data type");
  // The check rows also act as parents: Language, Use stemmer and Stop Words sit under
  // Unstuctured, and the multi-valued settings sit under MultiValued.
  TInspectorItem *unstructured = InspElProps->AddCheck(main, "Unstuctured", false);
  unstructured->SetName("Unstuctured");
  InspElProps->AddChoice(unstructured, "Language", {"English", "Russian"}, 0)->SetName("Language");
  InspElProps->AddCheck(unstructured, "Use stemmer")->SetName("Use stemmer");
  InspElProps->AddButton(unstructured, "Stop Words", "...")->SetName("Stop Words");
  TInspectorItem *multi = InspElProps->AddCheck(main, "MultiValued", false);
  multi->SetName("MultiValued");
  InspElProps->AddChoice(multi, "Type", {"Set", "Vector"}, MVT_Set)->SetName("Type");
  InspElProps->AddChoice(multi, "Representation", {"Same Name", "Name + Number"}, MVR_SameName)
      ->SetName("Representation");
  InspElProps->AddText(multi, "Format")->SetName("Format");
  InspElProps->AddChoice(main, "Group", {})->SetName("Group");
  InspElProps->AddMemo(main, "Comment")->SetName("Comment");
  dock("DPElement", "Element properties", InspElProps, Qt::RightDockWidgetArea);

  ProfileModel = new QStandardItemModel(0, 4, this);
  ProfileModel->setHorizontalHeaderLabels({"Id", "Caption", "Unstr", "MV"});
  // The check columns get short headers, and their full names show as tooltips.
  ProfileModel->setHeaderData(2, Qt::Horizontal, "Unstructured", Qt::ToolTipRole);
  ProfileModel->setHeaderData(3, Qt::Horizontal, "MultiValued", Qt::ToolTipRole);
  ProfileGrid = new QTableView(MDock1);
  ProfileGrid->setObjectName("ProfileGrid");
  ProfileGrid->setModel(ProfileModel);
  ProfileGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Selection covers one whole row at a time, to match ActFieldDelExecute, which removes the row
  // of the current cell.
  ProfileGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  ProfileGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  dock("DPProfile", "Profile", ProfileGrid, Qt::RightDockWidgetArea);
  layout->addWidget(MDock1, 1);

  auto *buttons = new QDialogButtonBox(this);
  buttons->setObjectName("PanBottom");
  QPushButton *ok = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
  ok->setObjectName("ActOk");
  QPushButton *cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("ActCancel");
  // Both buttons only close the dialog with accept or reject; nothing is read back here.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

TFrmProfileEd::~TFrmProfileEd() = default;

QAction *TFrmProfileEd::Action(const QString &AName) const
{
  // Looks only at direct children, which is where the action lambda puts every action; an unknown
  // name gives null.
  return findChild<QAction *>(AName, Qt::FindDirectChildrenOnly);
}

bool TFrmProfileEd::HasSample() const
{
  return SObj != nullptr;
}

QStringList TFrmProfileEd::SampleKeys() const
{
  // Keys come in the sample's stored order, because ordered_json keeps insertion order; the list
  // is empty when no sample is loaded.
  QStringList keys;
  if (SObj)
    for (const auto &item : SObj->Value.items())
      keys << QString::fromStdString(item.key());
  return keys;
}

void TFrmProfileEd::LoadSample(const QString &AFileName)
{
  // The old sample is dropped first, so any throw below leaves no sample loaded instead of the
  // previous one.
  SObj.reset();
  auto sample = std::make_unique<TSample>();
  TJsonRead read = ReadJson(DecodeText(ReadFileBytes(AFileName.toStdString())));
  // Nesting that is too deep gets its own message, which is checked before the general parse
  // failure.
  if (read.Status == TJsonRead::TooDeep)
    throw std::runtime_error(JsonTooDeepMessage("The file " + AFileName.toStdString()));
  if (!read)
    throw std::runtime_error("Invalid JSON sample: " + read.Error);
  sample->Value = std::move(read.Value);
  // Any valid JSON that is not an object, such as an array or a number, is rejected here.
  if (!sample->Value.is_object())
    throw std::runtime_error("Invalid type conversion: the sample is not a JSON object");
  // This is reached only when every check passed, and only then does SObj take the new sample.
  SObj = std::move(sample);
}

void TFrmProfileEd::ActOpenSampleExecute()
{
  // Returns without a message when the dialogs service is missing or the user cancels the file
  // dialog.
  if (!WindowServices().damDialogs || !WindowServices().damDialogs->OpenDXMLSample.Execute())
    return;
  // LoadSample reports failures by throwing; each becomes an error message, and the dialog stays
  // open with no sample loaded.
  try {
    LoadSample(WindowServices().damDialogs->OpenDXMLSample.FileName);
  } catch (const std::exception &e) {
    ShowErrorMsg(QString::fromStdString(e.what()), "Error");
  }
}

void TFrmProfileEd::ActFieldAddExecute()
{
  // Makes four empty cells: Id and Caption stay editable text, and the cells at 2 and 3 become
  // check boxes that can be toggled but not edited as text.
  QList<QStandardItem *> row{new QStandardItem, new QStandardItem, new QStandardItem, new QStandardItem};
  for (int c : {2, 3}) {
    row[c]->setCheckable(true);
    row[c]->setEditable(false);
  }
  // The model takes ownership of the new items.
  ProfileModel->appendRow(row);
}

void TFrmProfileEd::ActFieldDelExecute()
{
  const QModelIndex current = ProfileGrid->currentIndex();
  // Nothing is removed when there is no current cell; otherwise the whole row of the current cell
  // goes, whichever column it is in.
  if (current.isValid())
    ProfileModel->removeRow(current.row());
}
