/*
 * Runs the lattice window's result actions. Association rules or the implication basis go to a
 * result tab or a text file, the lattice is saved to a graph file, and context, lattice or editor
 * text is added to a report. Result tabs come after the fixed tabs (context through concepts), and
 * all tab closing goes through PagesConMainTabClose. Long runs hold the window busy with
 * TWindowBusy and can be stopped through TWindowStop. Their feedback reports progress through
 * ProgressWithMessage. Report actions share AddToReport, which asks the side bar for a report and
 * refreshes it after the addition.
 */
#include "windows/FormIndepLattice.h"

#include "core/KXBigFCA.h"
#include "core/KXFCAUtils.h"
#include "core/KXFeedback.h"
#include "core/KXLimits.h"
#include "scripting/ScriptTextEdit.h"
#include "services/AppServices.h"
#include "services/FormReport.h"
#include "services/KXUtilsUI.h"
#include "services/MainHost.h"
#include "services/ModalDialogs.h"
#include "services/SideBar.h"
#include "windows/FormSolverParams.h"
#include "diagram/KXFCALatDraw.h"
#include "windows/LatticeResults.h"
#include "windows/WindowBusy.h"
#include "windows/WindowServices.h"
#include "windows/WindowStop.h"
#include "windows/damDialogs.h"

#include <Qsci/qsciscintilla.h>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <limits>
#include <string>

namespace {

// A run's progress on the host's bar, and what the run does now (its feedback's message) in the
// status bar whenever that changes. AFeedback's own progress may be this.
TMyProgressProc ProgressWithMessage(const TWindowBusy &ABusy, const TKXFeedback &AFeedback)
{
  // The lambda keeps references to ABusy and AFeedback, so both must outlive every call of the
  // returned procedure. The mutable copy of shown survives between calls, so the status bar is set
  // only when the message changes.
  return [&ABusy, &AFeedback, shown = std::string()](int32_t ACurrent, int32_t AMaximum) mutable {
    if (std::string message = AFeedback.Message(); message != shown) {
      shown = std::move(message);
      if (MainHost())
        MainHost()->SetItemCountText(QString::fromStdString(shown));
    }
    // Progress goes to the busy window on every call, whether or not the message changed.
    ABusy.Progress(ACurrent, AMaximum);
  };
}

} // namespace

bool TMDIIndepFCALattice::IsFixedTab(int AIndex) const
{
  // The fixed tabs are taken to be one unbroken index range from TabContext to TabConcepts.
  return AIndex >= TabContext && AIndex <= TabConcepts;
}

void TMDIIndepFCALattice::UpdateTabCloseButtons()
{
  // At most one close button shows: the one on the current tab, and only when that tab is not
  // fixed.
  QTabBar *bar = PagesConMain->tabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (QWidget *button = bar->tabButton(i, QTabBar::RightSide))
      button->setVisible(i == bar->currentIndex() && !IsFixedTab(i));
}

// The new tab is appended after every existing tab. With AWithReportMenu, a right click first
// records the editor as FSynEdTarget and then opens PopUpSynEd, so ActSynEdRepAsTextExecute later
// knows whose selection to copy.
QsciScintilla *TMDIIndepFCALattice::AddResultTab(const QString &ACaption, bool AWithReportMenu)
{
  QsciScintilla *editor = NewResultEditor(PagesConMain);
  editor->setObjectName("ResultEditor");
  if (AWithReportMenu) {
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint &APos) {
      PopUpSynEdPopup(editor);
      PopUpSynEd->popup(editor->viewport()->mapToGlobal(APos));
    });
  }
  PagesConMain->addTab(editor, ACaption);
  // The new tab's close button must be hidden unless it is the current tab.
  UpdateTabCloseButtons();
  return editor;
}

void TMDIIndepFCALattice::PagesConMainTabClose(int AIndex)
{
  // Fixed tabs and indices past the end are ignored, so callers can pass any index.
  if (IsFixedTab(AIndex) || AIndex >= PagesConMain->count())
    return;
  QWidget *sheet = PagesConMain->widget(AIndex);
  PagesConMain->removeTab(AIndex);
  // The request may come from the tab's own close button, still inside its click.
  sheet->deleteLater();
}

// Walks from the last tab down to just after TabConcepts, so removing a tab never shifts the
// indices still to be visited. Only tabs tagged with LatticeResultProperty are closed; script tabs
// made by AddResultTab carry no tag here.
void TMDIIndepFCALattice::CloseLatticeResults()
{
  for (int i = PagesConMain->count() - 1; i > TabConcepts; --i)
    if (PagesConMain->widget(i)->property(LatticeResultProperty).isValid())
      PagesConMainTabClose(i);
}

void TMDIIndepFCALattice::PopUpSynEdPopup(QsciScintilla *AEditor)
{
  FSynEdTarget = AEditor;
}

void TMDIIndepFCALattice::RunResults(bool ARules)
{
  // A build or another run already holds the window.
  if (FBuilding)
    return;
  TFrmSolverParams dialog(this);
  if (ARules)
    dialog.setWindowTitle("Parameters (Association rules)");
  // The single integer parameter means minimum support for rules and the iteration count for the
  // basis.
  TSPIntParam *count =
      ARules ? dialog.AddIntegerParam("MinSupp", "Minimum support", "Minimum support (absolute)", 1)
             : dialog.AddIntegerParam("IterCount", "Iterations Count", "Count of iterations of algorithm",
                                      200000);
  TSPCheckParam *indices =
      dialog.AddCheckParam("IsIndices", "Output indices", "Output indices of Attributes/Objects", false);
  TSPCheckParam *toFile =
      dialog.AddCheckParam("IsFile", "Output to file", "Write rules to file instead of editor", false);
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return;

  // The output file is opened before the window goes busy, so a failed open only shows an error.
  TResultJob job(*FLattice, indices->Value());
  QString fileName;
  if (toFile->Value()) {
    if (!WindowServices().damDialogs || !WindowServices().damDialogs->SaveDTxt.Execute())
      return;
    fileName = WindowServices().damDialogs->SaveDTxt.FileName;
    if (!job.OpenFile(fileName)) {
      ShowErrorMsg("Cannot create file " + QDir::toNativeSeparators(fileName), "Error", job.ErrorString());
      return;
    }
  }
  TWindowBusy busy(*this, FBuilding);
  if (!busy.Started())
    return;
  QPointer<QsciScintilla> editor;
  if (!toFile->Value()) {
    // One tab of each kind: a new run replaces the last one's results.
    const QString caption = ARules ? "Association rules" : "Implications Basis";
    // Walks backwards so that closing tabs leaves the remaining indices valid.
    for (int i = PagesConMain->count() - 1; i > TabConcepts; --i)
      if (PagesConMain->widget(i)->property(LatticeResultProperty).toString() == caption)
        PagesConMainTabClose(i);
    editor = AddResultTab(caption, false);
    // The tag lets the next run of the same kind, and CloseLatticeResults, find this tab.
    editor->setProperty(LatticeResultProperty, caption);
  }

  TKXFeedback feedback;
  // busy and feedback are both locals of this function, so they outlive the run that calls this
  // procedure.
  feedback.SetProgressProc(ProgressWithMessage(busy, feedback));
  bool done = false;
  {
    const TWindowStop stop(feedback);
    // Whatever Guarded returns is taken as whether the run finished; false counts as stopped or
    // failed.
    done = Guarded([&] {
      if (ARules) {
        job.WriteRules(count->Value(), &feedback);
      } else {
        // No memory budget, as for the rules: the basis is as large as the run asks for.
        const TKXWorkGuard guard(&feedback, std::numeric_limits<size_t>::max(), "The implication basis",
                                 "implications");
        // Each implication goes to the callback as soon as it is found. It is written straight to
        // the file or gathered in job for the tab, whose text is set in one step after the run.
        ApproxImplicationBasis(
            FLattice->FormalContext(),
            [&](const TImplication &AImpl) {
              if (toFile->Value())
                job.WriteImplicationToFile(AImpl);
              else
                job.AddImplicationToTab(AImpl);
            },
            count->Value(), &guard);
      }
    });
  }
  // The window's own status again, in place of the run's message.
  UpdateSB();
  if (toFile->Value()) {
    // The file is committed only after a finished run.
    if (done && !job.CommitFile())
      ShowErrorMsg("Cannot write file " + QDir::toNativeSeparators(fileName), "Error", job.ErrorString());
    return;
  }
  // The tab may have been closed while the progress let events through.
  if (!editor)
    return;
  // A stopped or failed run leaves no tab: part of the lines would pass for all of them.
  if (!done) {
    if (const int index = PagesConMain->indexOf(editor); index >= 0)
      PagesConMainTabClose(index);
    return;
  }
  // The tab gets all its text at once, from what job gathered during the run.
  SetResultEditorText(editor, job.TabText());
  PagesConMain->setCurrentWidget(editor);
}

void TMDIIndepFCALattice::ActAssRulesExecute()
{
  RunResults(true);
}
void TMDIIndepFCALattice::ActImplBasisApprExecute()
{
  RunResults(false);
}

void TMDIIndepFCALattice::ActSaveLatExecute()
{
  if (FBuilding || !FLattice->ReadyLat() || !WindowServices().damDialogs)
    return;
  TFileDialog &dialog = WindowServices().damDialogs->SaveDGraph;
  if (!dialog.Execute())
    return;
  // FilterIndex counts from 1, so 1 is subtracted before the comparison. EMF is written by the
  // drawer directly, without a busy state. Every other filter choice saves XGMML through the
  // lattice.
  if (dialog.FilterIndex - 1 == LFT_EMF) {
    if (QString error; !FLatDrawer->SaveToEMF(dialog.FileName, &error))
      ShowErrorMsg("Cannot write file " + QDir::toNativeSeparators(dialog.FileName), "Error", error);
    return;
  }
  TWindowBusy busy(*this, FBuilding);
  if (!busy.Started())
    return;
  TKXFeedback feedback;
  feedback.SetProgressProc(ProgressWithMessage(busy, feedback));
  const TWindowStop stop(feedback);
  Guarded([&] { FLattice->SaveLatToFile(dialog.FileName.toStdString(), LFT_XGMML, &feedback); });
  UpdateSB();
}

// Does nothing while the window is busy or when no report is chosen. Otherwise AAdd appends to the
// report's editor, and the report is refreshed afterwards.
template <class F>
void TMDIIndepFCALattice::AddToReport(F AAdd)
{
  if (FBuilding)
    return;
  TMDIReport *report = SideBarSelectReport();
  if (!report)
    return;
  AAdd(report->GetEditor());
  report->UpdateReport();
}

void TMDIIndepFCALattice::ActConRepAsMatExecute()
{
  AddToReport([this](QTextEdit *AEditor) {
    AddContextMatrixTable(AEditor, FLattice->FormalContext(), windowTitle());
  });
}

void TMDIIndepFCALattice::ActConRepAsXMLExecute()
{
  AddToReport([this](QTextEdit *AEditor) {
    AppendReportText(AEditor, QString::fromStdString(FLattice->FormalContext().AsXML()));
  });
}

void TMDIIndepFCALattice::ActLatRepAsXMLExecute()
{
  AddToReport(
      [this](QTextEdit *AEditor) { AppendReportText(AEditor, QString::fromStdString(FLatDrawer->AsXML())); });
}

void TMDIIndepFCALattice::ActLatRepAsPictVectorExecute()
{
  // A rich-text document holds no metafile: the same drawing goes in as a picture at print
  // resolution.
  AddToReport(
      [this](QTextEdit *AEditor) { AppendReportPicture(AEditor, FLatDrawer->AsImage(300), windowTitle()); });
}

void TMDIIndepFCALattice::ActSynEdRepAsTextExecute()
{
  // The QPointer becomes null if the recorded editor is destroyed. The lambda captures it by
  // reference, which holds because AddToReport calls the lambda before it returns.
  const QPointer<QsciScintilla> editor = FSynEdTarget;
  if (!editor)
    return;
  AddToReport([&editor](QTextEdit *AEditor) {
    // The report choice lets events through; the editor may be gone by now.
    AppendReportText(AEditor, editor ? editor->selectedText() : QString());
  });
}
