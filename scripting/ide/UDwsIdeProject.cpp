#include "scripting/ide/UDwsIdeForm.h"

#include "scripting/ide/UDwsIdeConfig.h"
#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeWatchesFrame.h"

#include <Qsci/qsciscintilla.h>

#include <QFileInfo>

void TDwsIdeForm::StartProject(const QString &AFileName)
{
  CloseOtherPages(-1);
  ClearOutput();
  ClearMessageLines();
  FProjectFileName = AFileName;
  DropProgram();
}

QString TDwsIdeForm::MakeUniqueName(const QString &AFileName) const
{
  // A name is free only when no page holds it and no file of it exists, so nothing on disk is
  // overwritten by a page that was never loaded from it.
  return MakeUniqueFileName(AFileName, [this](const QString &AName) {
    if (IsFileOpen(AName) || QFileInfo::exists(AName))
      return true;
    return AName.endsWith(QStringLiteral(".dwsproj"), Qt::CaseInsensitive) &&
           (IsFileOpen(ProjectSourceName(AName)) || QFileInfo::exists(ProjectSourceName(AName)));
  });
}

void TDwsIdeForm::NewProject()
{
  const QString name = MakeUniqueName(FScriptFolder + QStringLiteral("Project1.dwsproj"));
  StartProject(name);
  OpenEditorPage(ProjectSourceName(name), false);
}

void TDwsIdeForm::NewUnit()
{
  OpenEditorPage(MakeUniqueName(FScriptFolder + QStringLiteral("Unit1.pas")), false);
}

void TDwsIdeForm::NewIncludeFile()
{
  OpenEditorPage(MakeUniqueName(FScriptFolder + QStringLiteral("IncludeFile1.inc")), false);
}

void TDwsIdeForm::SaveProjectConfig(const QString &AFileName)
{
  const QString source = ProjectSourceName(AFileName);
  if (!QFileInfo::exists(source)) {
    const QString error = WriteTextFile(source, QString());
    if (!error.isEmpty())
      throw EDwsIde(error);
  }
  TProjectConfig config;
  for (const auto &page : FPages) {
    if (page->SaveIfModified(true) == TSaveResult::Abandoned)
      throw EIdeAbort{};
    config.EditorPages.push_back({BaseFileName(page->FileName()), ScriptsRelativePath(FScriptFolder, page->FileName())});
  }
  config.ActivePageIndex = FActivePageIndex;
  for (const TIdeBreakpoint &bp : FDebugger->Breakpoints())
    config.Breakpoints.push_back({bp.SourceName, bp.Line, bp.Enabled});
  for (const TIdeWatch &watch : FDebugger->Watches())
    config.Watches.push_back(watch.Expression);
  const QString error = SaveProjectConfigFile(AFileName, config);
  if (!error.isEmpty())
    throw EDwsIde(error);
  FProjectFileName = AFileName;
}

void TDwsIdeForm::LoadProjectConfig(const QString &AFileName)
{
  // Read first: a file that cannot be read changes nothing, and never becomes the project that
  // the close would write over.
  TProjectConfig config;
  QString error;
  if (!LoadProjectConfigFile(AFileName, config, error))
    throw EDwsIde(error);
  CloseOtherPages(-1);
  ClearOutput();
  ClearMessageLines();
  FProjectFileName = AFileName;
  DropProgram();
  ApplyProjectConfig(config);
}

void TDwsIdeForm::ApplyProjectConfig(const TProjectConfig &AConfig)
{
  // A project file may come from anyone: its pages open only from its own folder or the
  // scripts folder, and only what a page can hold.
  QStringList refused;
  const QString projectFolder = QFileInfo(FProjectFileName).absolutePath();
  for (const TProjectPage &entry : AConfig.EditorPages) {
    QString error;
    const QString path = ResolveProjectPage(FScriptFolder, projectFolder, entry.FileName, error);
    if (!error.isEmpty())
      refused << error;
    else if (!path.isEmpty() && !IsFileOpen(path))
      OpenEditorPage(path, true);
  }
  ActivatePage(AConfig.ActivePageIndex);
  FDebugger->ClearBreakpoints();
  for (const TProjectBreakpoint &bp : AConfig.Breakpoints) {
    const int page = FindPageByUnitName(bp.SourceName);
    if (bp.LineNum <= 0 || page < 0 || bp.LineNum > PageAt(page)->Editor()->lines())
      continue;
    FDebugger->AddBreakpoint(bp.SourceName, bp.LineNum, bp.Enabled);
  }
  FDebugger->ClearWatches();
  for (const QString &watch : AConfig.Watches)
    FDebugger->AddWatch(watch);
  FWatches->Redraw();
  ClearAllExecutableLines();
  for (const auto &page : FPages)
    page->RefreshMarks();
  if (!refused.isEmpty())
    ShowErrorBox(QStringLiteral("Pages of \"") + FProjectFileName + QStringLiteral("\" were not opened:\n") +
                 refused.join(u'\n'));
}

bool TDwsIdeForm::SaveProjectAsDialog()
{
  const QStringList names =
      ChooseFiles(true, false, QStringLiteral("Save Project File"), QStringLiteral("Project Files (*.dwsproj)"),
                  QStringLiteral("dwsproj"), QFileInfo(FProjectFileName).fileName());
  if (names.isEmpty())
    return false;
  const QString chosen = names.constFirst();
  const int source = FindProjectSourcePage();
  if (source >= 0) {
    // The source page moves to the new name with its text, so the new project is whole.
    PageAt(source)->SetFileName(ProjectSourceName(chosen));
    if (PageAt(source)->SaveToFile(false) == TSaveResult::Abandoned)
      throw EIdeAbort{};
    RepaintTabs();
  }
  SaveProjectConfig(chosen);
  return true;
}

void TDwsIdeForm::actSaveProjectAsExecute()
{
  SaveProjectAsDialog();
}
