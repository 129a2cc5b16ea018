/*
 * Runs the lattice window's script actions. ChooseScript lets the user pick a stored script of a
 * given type and readies the module with the script window's message editor. RunScript then runs
 * it inside a busy window and afterwards shows the script viewer or the module's errors.
 * Text-property scripts write into a new result tab, concept scripts change the concepts, and
 * drawing scripts lay out the diagram through TLayoutScriptModule. UpdateScriptActions enables the
 * three actions only when the lattice is ready.
 */
#include "windows/FormIndepLattice.h"

#include "core/KXBigFCA.h"
#include "scripting/FormDWSEditor.h"
#include "scripting/KXDWSLattice.h"
#include "scripting/KXDWSLatticeProps.h"
#include "scripting/ScriptServices.h"
#include "scripting/ScriptTextEdit.h"
#include "services/AppServices.h"
#include "services/KXUtilsUI.h"
#include "diagram/KXFCALatDraw.h"
#include "services/MainHost.h"
#include "windows/LatticeModels.h"
#include "windows/LatticeResults.h"
#include "windows/WindowBusy.h"

#include <QAction>
#include <QTabWidget>
#include <Qsci/qsciscintilla.h>

namespace {

// The drawer's layout run through a lattice script module.
class TLayoutScriptModule : public ILatticeLayoutScript {
public:
  // Only a reference is kept, so the module must outlive the adapter. In ActRedrawByScriptExecute
  // both are locals, and the adapter is declared second, so it is destroyed first.
  explicit TLayoutScriptModule(TDMDWSLattice &AModule) : FModule(AModule) {}
  // The drawer hands over its lattice, concepts, focused concept and drawing ranges, which are
  // stored in the module's fields before the script runs.
  void SetLayoutData(TKXLattice *ALat, std::vector<std::unique_ptr<TKXConcept>> *AConcepts,
                     TKXConcept *AFocused, float AXRange, float AYRange) override
  {
    FModule.Lat = ALat;
    FModule.LatConcepts = AConcepts;
    FModule.FocusedConcept = AFocused;
    FModule.LatXRange = AXRange;
    FModule.LatYRange = AYRange;
  }
  void PrepareForExecution() override { FModule.PrepareForExecution(); }
  void ExecuteScript(const QString &AScript) override { FModule.ExecuteScript(AScript); }
  void FinalizeAfterExecution() override { FModule.FinalizeAfterExecution(); }

private:
  TDMDWSLattice &FModule;
};

} // namespace

void TMDIIndepFCALattice::UpdateScriptActions()
{
  const bool ready = FLattice->ReadyLat();
  for (const char *name : {"ActCCInds", "ActConceptsProp", "ActRedrawByScript"})
    Action(name)->setEnabled(ready);
}

int TMDIIndepFCALattice::ChooseScript(TScriptType AType, TDMDWSBase &AModule)
{
  // A return of -1 means nothing was chosen. A busy window, an unready lattice, a closed store and
  // a failing store all give -1.
  if (FBuilding || !FLattice->ReadyLat())
    return -1;
  if (!ScriptServices().ScriptDB) {
    ShowErrorMsg("The script store is not open", "Error");
    return -1;
  }
  AModule.Init(ScriptServices().FrmDWSScript ? ScriptServices().FrmDWSScript->MsgEdit() : nullptr);
  int id = -1;
  // The store may fail to list or load the scripts: then nothing is chosen.
  Guarded([&] { id = ScriptServices().ScriptDB->SelectFromDialog(AType, &AModule); });
  return id;
}

template <class F>
bool TMDIIndepFCALattice::RunScript(TDMDWSBase &AModule, F ARun)
{
  // Returns false only when the busy state cannot start. A script that throws still returns true,
  // but then skips the viewer and error display.
  bool done = false;
  {
    // While the script runs, events still come through (the Stop window): the window takes no
    // input, neither it nor the program closes, and nothing else starts.
    TWindowBusy busy(*this, FBuilding);
    if (!busy.Started())
      return false;
    done = Guarded(ARun);
  }
  if (!done)
    return true;
  // When the store asks for the viewer to open automatically, the viewer is shown; otherwise the
  // module's errors, if any, appear in a message box.
  if (ScriptServices().ScriptDB && ScriptServices().ScriptDB->IsAutoLoadScriptViewer() && ScriptServices().FrmDWSScript) {
    ScriptServices().FrmDWSScript->show();
    ScriptServices().FrmDWSScript->raise();
  } else if (!AModule.LastErrors.isEmpty()) {
    ShowErrorMsg("ScriptError", "Error", AModule.LastErrors);
  }
  return true;
}

void TMDIIndepFCALattice::ActCCIndsExecute()
{
  TDMDWSLatticeProp module;
  const int id = ChooseScript(ST_LatticeTextPro, module);
  if (id < 0)
    return;
  // Checked again because the script chooser let events through while it was open.
  if (FBuilding || (MainHost() && MainHost()->IsBusy()))
    return;
  QString caption;
  if (!Guarded([&] { caption = ScriptServices().ScriptDB->GetScriptNameById(id); }))
    return;
  QsciScintilla *editor = AddResultTab(caption, true);
  // report wraps the new tab's editor, and module.SynEd points at it, so the script's output lands
  // in the tab. It stays alive until after RunScript returns.
  TScintillaTextEdit report(editor);
  RunScript(module, [&] {
    module.Lat = FLattice.get();
    module.LatConcepts = &FLattice->Concepts;
    module.SynEd = &report;
    module.ExecuteBound(ScriptServices().ScriptDB->GetScriptById(id));
  });
  PagesConMain->setCurrentWidget(editor);
}

void TMDIIndepFCALattice::ActConceptsPropExecute()
{
  TDMDWSLattice module;
  const int id = ChooseScript(ST_ConceptsProp, module);
  if (id < 0)
    return;
  const bool ran = RunScript(module, [&] {
    module.Lat = FLattice.get();
    module.LatConcepts = &FLattice->Concepts;
    module.LatSubContext = &FLattice->FormalContext();
    module.LatXRange = FLatDrawer->XRange();
    module.LatYRange = FLatDrawer->YRange();
    module.ExecuteBound(ScriptServices().ScriptDB->GetScriptById(id));
  });
  // The concepts view is refreshed only when the script was started.
  if (!ran)
    return;
  UpdateView();
  PagesConMain->setCurrentIndex(TabConcepts);
}

void TMDIIndepFCALattice::ActRedrawByScriptExecute()
{
  TDMDWSLattice module;
  const int id = ChooseScript(ST_LatticeDraw, module);
  if (id < 0)
    return;
  TLayoutScriptModule layout(module);
  if (!RunScript(module,
                 [&] { FLatDrawer->GenLayoutByScript(layout, ScriptServices().ScriptDB->GetScriptById(id)); }))
    return;
  UpdateView();
  PagesConMain->setCurrentIndex(TabLineDiagram);
}
