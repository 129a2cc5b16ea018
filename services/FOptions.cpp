/*
 * Shows the data folders and interface options on two tabs of property inspectors, filled from
 * section Paths at construction. Save writes the folders back, creates the scripts folder and its
 * Debug subfolder, reports a failure and closes the dialog; Cancel just rejects. Edits on the
 * Folders tab set IsChanged, and the Interface tab's reset button calls ResetAppSettings.
 */
#include "services/FOptions.h"

#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "platform/PropertyInspector.h"
#include "services/KXUtilsUI.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

// FFolders reads the same ASettings, so its getters answer what Save last wrote.
TFrmOptions::TFrmOptions(TIniFile &ASettings, QWidget *AParent)
  : QDialog(AParent), FSettings(ASettings), FFolders(ASettings)
{
  setObjectName(QStringLiteral("FrmOptions"));
  setWindowTitle(QStringLiteral("Options"));
  // Wide enough for the usual folder paths beside their captions.
  resize(640, 360);
  setMinimumSize(300, 200);

  auto *layout = new QVBoxLayout(this);
  auto *tabs = new QTabWidget(this);
  layout->addWidget(tabs, 1);

  InspOptsFolders = new TPropertyInspector;
  InspOptsFolders->setObjectName(QStringLiteral("InspOptsFolders"));
  InspOptsFolders->SetNameColumnWidth(200);
  TInspectorItem *dataSource = InspOptsFolders->AddCategory(tr("Data Source"));
  IIFolderXMLDB = InspOptsFolders->AddFolder(dataSource, tr("XML Report Folder"), {},
                                             tr("Browse for XML Reports Folder"));
  IIFolderIndexer =
      InspOptsFolders->AddFolder(dataSource, tr("Indexer Folder"), {}, tr("Browse for Indexer Folder"));
  IIFolder_Scripts =
      InspOptsFolders->AddFolder(dataSource, tr("Scripts Folder"), {}, tr("Browse for Scripts"));
  IIFolderPlugs = InspOptsFolders->AddFolder(dataSource, tr("Plugins Folder"), {}, tr("Browse for Plugins"));
  IIFolderXMLDB->SetName(QStringLiteral("IIFolderXMLDB"));
  IIFolderIndexer->SetName(QStringLiteral("IIFolderIndexer"));
  IIFolder_Scripts->SetName(QStringLiteral("IIFolder_Scripts"));
  IIFolderPlugs->SetName(QStringLiteral("IIFolderPlugs"));
  InspOptsFolders->AddCategory(tr("Import/Export"));
  tabs->addTab(InspOptsFolders, tr("Folders"));

  InspOptsInt = new TPropertyInspector;
  InspOptsInt->setObjectName(QStringLiteral("InspOptsInt"));
  TInspectorItem *common = InspOptsInt->AddCategory(tr("Common"));
  nxbtntm1 = InspOptsInt->AddButton(common, tr("Reset Interface settings"), tr("Reset "));
  nxbtntm1->SetName(QStringLiteral("nxbtntm1"));
  TInspectorItem *hasse = InspOptsInt->AddCategory(tr("Hasse Diagram"));
  IICheckShowObjs = InspOptsInt->AddCheck(hasse, tr("Show Objects"), false);
  IICheckShowObjs->SetName(QStringLiteral("IICheckShowObjs"));
  tabs->addTab(InspOptsInt, tr("Interface"));

  auto *buttons = new QDialogButtonBox(this);
  QPushButton *save = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
  buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  save->setObjectName(QStringLiteral("Btn1"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TFrmOptions::Btn1Click);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Only the Folders inspector's changes set IsChanged; the Interface inspector's Changed is not
  // connected.
  connect(InspOptsFolders, &TPropertyInspector::Changed, this, [this] { IsChanged = true; });
  // ButtonClicked carries the item, so the reset button is told apart by its pointer.
  connect(InspOptsInt, &TPropertyInspector::ButtonClicked, this, [this](TInspectorItem *AItem) {
    if (AItem == nxbtntm1)
      nxbtntm1ButtonClick();
  });

  // Runs last, once every inspector item it fills exists.
  LoadOptions();
}

TFrmOptions::~TFrmOptions() = default;

void TFrmOptions::LoadOptions()
{
  QString documents;
  try {
    // With documents "/home/u/Documents" the XML default becomes "/home/u/Documents/DB".
    documents = GetMyDocumentsFolder() + QLatin1Char('/');
  } catch (const std::runtime_error &) {
    // Without a documents folder the proposals stay relative to the working folder.
  }
  // These defaults only fill the dialog; until Save writes the keys, TFolderSettings keeps
  // answering its own bare names.
  IIFolderXMLDB->SetText(
      FSettings.ReadString(PathsSection, QStringLiteral("PathXMLDB"), documents + QStringLiteral("DB")));
  IIFolderIndexer->SetText(FSettings.ReadString(PathsSection, QStringLiteral("PathIndexer"),
                                                documents + QStringLiteral("DB_Index")));
  IIFolder_Scripts->SetText(FSettings.ReadString(PathsSection, QStringLiteral("Scripts"),
                                                 documents + QStringLiteral("QuandelScripts")));
  IIFolderPlugs->SetText(FSettings.ReadString(PathsSection, QStringLiteral("Plugins"),
                                              documents + QStringLiteral("GlobalPlugins")));
  // The application folder with a trailing '/' is the browse root when LastFolder was never saved;
  // the XML and indexer items share it.
  QString programFolder = QCoreApplication::applicationDirPath();
  if (!programFolder.endsWith(QLatin1Char('/')))
    programFolder += QLatin1Char('/');
  const QString root = FSettings.ReadString(PathsSection, QStringLiteral("LastFolder"), programFolder);
  IIFolderIndexer->SetRootFolder(root);
  IIFolderXMLDB->SetRootFolder(root);
}

bool TFrmOptions::SaveOptions()
{
  // LastFolder comes from the XML item's root only; the indexer item's root is not saved.
  FSettings.WriteString(PathsSection, QStringLiteral("PathXMLDB"), IIFolderXMLDB->Text());
  FSettings.WriteString(PathsSection, QStringLiteral("PathIndexer"), IIFolderIndexer->Text());
  FSettings.WriteString(PathsSection, QStringLiteral("LastFolder"), IIFolderXMLDB->RootFolder());
  FSettings.WriteString(PathsSection, QStringLiteral("Scripts"), IIFolder_Scripts->Text());
  FSettings.WriteString(PathsSection, QStringLiteral("Plugins"), IIFolderPlugs->Text());
  // The file is written before the folders are made, so a failed mkpath still leaves the keys
  // saved.
  bool written = FSettings.UpdateFile();
  const QString scripts = IIFolder_Scripts->Text();
  // An empty value would make the Debug folder in the working folder's root ("/Debug").
  if (scripts.isEmpty())
    return written;
  // The && chain stops at the first failed mkpath, skipping Debug; "/data/S/" makes "/data/S",
  // then "/data/S/Debug".
  return QDir().mkpath(scripts) && QDir().mkpath(WithoutTrailingSlash(scripts) + QStringLiteral("/Debug")) &&
         written;
}

bool TFrmOptions::ResetInterfaceSettings()
{
  QString error;
  // error is filled by ResetAppSettings on failure and passed on to the error message.
  if (ResetAppSettings(error))
    return true;
  ShowErrorMsg(tr("Could not delete the interface settings"), {}, error);
  return false;
}

void TFrmOptions::Btn1Click()
{
  // The dialog is accepted even when saving failed, after the error has been shown.
  if (!SaveOptions())
    ShowErrorMsg(tr("Could not save the options"), {},
                 tr("The settings file or the scripts folder \"%1\" could not be written.")
                     .arg(IIFolder_Scripts->Text()));
  accept();
}

void TFrmOptions::nxbtntm1ButtonClick()
{
  // The result is dropped: ResetInterfaceSettings has already told the user of a failure.
  ResetInterfaceSettings();
}
