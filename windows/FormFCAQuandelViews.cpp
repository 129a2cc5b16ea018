/*
 * Keeps the Quandel query window's views in step with its lattice, reports and rules. A context
 * grid cell stands for an object and an attribute of the formal context. The object leads to a
 * report through its uuid, and the attribute leads to a rule through its query position. Selecting
 * a cell makes them the current report and rule, and the two inspectors then show them. Ticking
 * rules rebuilds the sub-attribute list, changes the context and refreshes the grid and the
 * diagram. Mouse presses on PB select and drag diagram vertices, and the find actions search
 * whichever editor has focus.
 */
#include "windows/FormFCAQuandel.h"

#include "windows/LatticeDiagram.h"

#include "scripting/KXSynEditSearchTools.h"
#include "scripting/ScriptServices.h"
#include "services/AppServices.h"

#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "platform/PropertyInspector.h"
#include "services/KXUtilsUI.h"
#include "diagram/KXFCALatDraw.h"
#include "windows/KXXMLReports.h"
#include "windows/KXXMLRules.h"
#include "windows/LatticeModels.h"
#include "windows/QuandelModels.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <Qsci/qsciscintilla.h>

#include <cmath>
#include <stdexcept>

namespace {

// The editor lays out all it is given at once: a long report is shown up to this many characters.
constexpr qsizetype MaxShownReportChars = 512 * 1024;

// AText, or its beginning with a line saying how much is left out.
QString ShownReportText(const QString &AText)
{
  // Text within the limit is returned as it is.
  if (AText.size() <= MaxShownReportChars)
    return AText;
  qsizetype cut = MaxShownReportChars;
  // When the last kept character is a high surrogate, the cut moves one earlier so a surrogate
  // pair is never split. The left-out count then includes that character.
  if (AText.at(cut - 1).isHighSurrogate())
    --cut;
  // Example: a 600000-character report shows its first 524288 characters and says 75712 more are
  // left out.
  return AText.left(cut) + QStringLiteral("\n\n[The report goes on for %1 more characters, not shown here.]")
                               .arg(QLocale().toString(qlonglong(AText.size() - cut)));
}

QColor ColourOf(TColor AColor)
{
  // Goes through ColorToRgb, so the TColor value is turned into plain RGB before it becomes a
  // QColor.
  return QColor::fromRgb(ColorToRgb(AColor));
}

TColor ColorOf(const QColor &AColour)
{
  // Red goes in the low byte, green in the next and blue in the third. For example, RGB (0x12,
  // 0x34, 0x56) gives 0x563412.
  return TColor(AColour.red()) | TColor(AColour.green()) << 8 | TColor(AColour.blue()) << 16;
}

} // namespace

// Maps an object of the formal context to a report id by the object's uuid string. The result is
// -1 for a negative or too large index, for a context that is not ready, or when IdByUUID throws
// out_of_range for an unknown uuid.
int TMDIQuandelQuery::ReportOfObject(int32_t AObj) const
{
  // ReadyCon is checked before the object count is read from the formal context.
  if (AObj < 0 || !FLattice->ReadyCon() || AObj >= FLattice->FormalContext().ObjsCount())
    return -1;
  try {
    return FReports->IdByUUID(QString::fromStdString(FLattice->GetObj(AObj)));
  } catch (const std::out_of_range &) {
    return -1;
  }
}

// An attribute index of the formal context is a position in SubAttrs, whose entries are query
// positions. The rule is looked up by that query position, and out-of-range indices give -1.
int TMDIQuandelQuery::RuleOfAttribute(int32_t AAttr) const
{
  const std::vector<int32_t> &sub = FLattice->SubAttrs();
  if (AAttr < 0 || AAttr >= int(sub.size()))
    return -1;
  return FRules->GetRuleInQueryInd(sub[size_t(AAttr)]);
}

QString TMDIQuandelQuery::ObjectText(int32_t AObj) const
{
  // Prefers the report's uuid, then the object's own string. When GetObj throws, it falls back to
  // the 1-based number, so object 4 shows as "5".
  if (const TReport *rep = FReports->GetRep(ReportOfObject(AObj)))
    return rep->uuid;
  try {
    return QString::fromStdString(FLattice->GetObj(AObj));
  } catch (const std::out_of_range &) {
    return QString::number(AObj + 1);
  }
}

QString TMDIQuandelQuery::AttributeText(int32_t AAttr) const
{
  // Uses the rule's name, or else the 1-based attribute number.
  if (const TXMLRule *rule = FRules->GetRule(RuleOfAttribute(AAttr)))
    return rule->Name;
  return QString::number(AAttr + 1);
}

void TMDIQuandelQuery::SelectReport(int AIndex)
{
  // Indices at or past Count become -1, meaning no current report. The inspector is then refreshed
  // either way.
  FReports->SetCurrentReport(AIndex < FReports->Count() ? AIndex : -1);
  ShowCurrentReport();
}

void TMDIQuandelQuery::SelectRule(int AIndex)
{
  FRules->SetCurrentRule(AIndex < FRules->Count() ? AIndex : -1);
  ShowCurrentRule();
}

// Rebuilds both selections from the ticked grid rows. IndexInQuery is 1-based, and 0 or less marks
// a row that is not in the query. Every ticked position goes into sel, but only those below the
// initial context's attribute count go into subAttrs. Example: ticked rows with positions 3 and 1
// and two attributes give sel {2, 0} and subAttrs {0}.
void TMDIQuandelQuery::ApplyRulesSelection()
{
  std::vector<int> &sel = FRules->SubInds();
  std::vector<int32_t> &subAttrs = FLattice->SubAttrs();
  sel.clear();
  subAttrs.clear();
  const int attrs = FLattice->ReadyInitCon() ? FLattice->InitialContext().AttrsCount() : 0;
  for (int row = 0; row < FRulesModel->rowCount(); ++row) {
    const int a = FRulesModel->IndexInQuery(row);
    if (a <= 0 || !FRulesModel->IsTicked(row))
      continue;
    sel.push_back(a - 1);
    if (a - 1 < attrs)
      subAttrs.push_back(a - 1);
    // Sets IsInSub on each ticked rule that the query holds.
    if (TXMLRule *rule = FRules->GetRuleInQuery(a - 1))
      rule->IsInSub = true;
  }
  // Generation stays ordered: query positions ascending, as the grid rows may not be.
  std::sort(subAttrs.begin(), subAttrs.end());
  // A failure of ChangeContext is shown as a message. The grid and status bar are still refreshed
  // from whatever state the lattice is left in.
  try {
    FLattice->ChangeContext();
  } catch (const std::exception &e) {
    ShowErrorMsg(QString::fromStdString(e.what()), "Error");
  }
  UpdateContextGrid();
  UpdateSB();
  // The layout and redraw run only when a lattice exists.
  if (FLattice->ReadyLat())
    ActRedrawExecute();
}

void TMDIQuandelQuery::UpdateContextGrid()
{
  FGridModel->UpdateContextGrid();
  GridTable->verticalHeader()->setMinimumWidth(110);
  // The node lists are emptied and the current report and rule are cleared, since the refreshed
  // grid's old selection may no longer mean the same cell.
  FRepsModel->Fill(nullptr);
  FNodeRulesModel->Fill(nullptr);
  SelectReport(-1);
  SelectRule(-1);
  GridTable->viewport()->update();
}

void TMDIQuandelQuery::UpdateRulesViews()
{
  // Reloads the query text, the rules grid and the rules combo box, then clears the current
  // selection through UpdateContextGrid.
  MemoXML->setText(FRules->Query());
  FRulesModel->Reload();
  NXGridRules->resizeColumnsToContents();
  // Blocking the combo box's signals keeps the refill from calling back into rule selection.
  const QSignalBlocker block(cbRulesEditorList);
  cbRulesEditorList->clear();
  for (const auto &rule : FRules->RulesArr()) {
    cbRulesEditorList->addItem(rule->Name);
    // Rules in the query are shown bold on the tooltip background colour.
    if (rule->IsInQuery) {
      const int i = cbRulesEditorList->count() - 1;
      QFont font = cbRulesEditorList->font();
      font.setBold(true);
      cbRulesEditorList->setItemData(i, font, Qt::FontRole);
      cbRulesEditorList->setItemData(i, QApplication::palette().color(QPalette::ToolTipBase),
                                     Qt::BackgroundRole);
    }
  }
  UpdateSB();
  UpdateContextGrid();
}

void TMDIQuandelQuery::ShowPersons(const QString &APersons)
{
  // Deletes children from the last one so that the remaining child indices stay valid.
  while (FIIPersons->ChildCount() > 0)
    InspRep->DeleteItem(FIIPersons->Child(FIIPersons->ChildCount() - 1));
  // Persons are separated by '|'. An empty string still gives one empty entry, "Person 1".
  const QStringList persons = APersons.split('|');
  for (int i = 0; i < persons.size(); ++i)
    InspRep->AddText(FIIPersons, "Person " + QString::number(i + 1), persons[i])->SetReadOnly(true);
}

void TMDIQuandelQuery::ShowCurrentReport()
{
  const TReport *rep = FReports->GetRep(FReports->CurrentReport());
  // Each name used with set must be an item of InspRep, since ItemByName's result is used
  // directly.
  auto set = [this](const char *AName, const QString &AText) { InspRep->ItemByName(AName)->SetText(AText); };
  InspRep->BeginUpdate();
  // With no current report, every field and person is cleared and the counter shows "? : " with
  // the report count.
  if (!rep) {
    MemoReport->clear();
    for (const char *name : {"Id", "Lang", "File Name", "File URL", "Date", "Time", "Title", "Location"})
      set(name, {});
    while (FIIPersons->ChildCount() > 0)
      InspRep->DeleteItem(FIIPersons->Child(0));
    EditCurrentReport->setText("? : " + QString::number(FReports->Count()));
  } else {
    MemoReport->setText(ShownReportText(rep->Report));
    set("Id", rep->uuid);
    set("Lang", rep->Language);
    set("File Name", rep->Filename);
    set("File URL", rep->Fileurl);
    set("Location", rep->location);
    set("Title", rep->title);
    set("Date", TXMLReportsDB::DateText(rep->Date));
    set("Time", rep->Date == 0 && rep->Time == 0 ? QString() : TXMLReportsDB::TimeText(rep->Time));
    ShowPersons(rep->persons);
    EditCurrentReport->setText(QString::number(FReports->CurrentReport() + 1) + " : " +
                               QString::number(FReports->Count()));
  }
  InspRep->EndUpdate();
  // The navigation actions are left alone while a run is going on. Back is enabled above the first
  // report, and Forward below HighRepInd.
  if (!FRunning) {
    Action("ActRepBack")->setEnabled(FReports->CurrentReport() > 0);
    Action("ActRepForward")->setEnabled(FReports->CurrentReport() < FReports->HighRepInd());
  }
}

void TMDIQuandelQuery::ShowCurrentRule()
{
  const TXMLRule *rule = FRules->GetRule(FRules->CurrentRule());
  // Blocking signals keeps setting the index from calling back into SelectRule.
  const QSignalBlocker block(cbRulesEditorList);
  cbRulesEditorList->setCurrentIndex(rule ? FRules->CurrentRule() : -1);
  InspRule->ItemByName("id")->SetText(rule ? rule->id : QString());
  InspRule->ItemByName("Name")->SetText(rule ? rule->Name : QString());
  InspRule->ItemByName("Type")->SetItemIndex(rule ? rule->RType : -1);
  InspRule->ItemByName("In Query")->SetChecked(rule && rule->IsInQuery);
  InspRule->ItemByName("Content")->SetText(rule ? rule->RContent : QString());
}

void TMDIQuandelQuery::GridCellSelected(int ARow, int AColumn)
{
  // Row 0 and column 0 are headers, so cell (3, 2) stands for object 2 and attribute 1.
  if (FRunning || ARow <= 0 || AColumn <= 0 || !FLattice->ReadyCon())
    return;
  SelectReport(ReportOfObject(ARow - 1));
  SelectRule(RuleOfAttribute(AColumn - 1));
}

void TMDIQuandelQuery::LoadLatticeInspector()
{
  const TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  QStringList styles;
  FillNodeReprNames(styles);
  InspLattice->BeginUpdate();
  FIIDirEdges->SetChecked(o.FIsDirEdges);
  // The four styles and four colours are kept in the same fixed order that InspLatticeChange reads
  // them back in.
  const TLatticeNodeRepr reprs[4] = {o.FNormalNodeAttrsRepr, o.FNormalNodeObjsRepr, o.FSelectedNodeAttrsRepr,
                                     o.FSelectedNodeObjsRepr};
  for (int i = 0; i < 4; ++i) {
    FIIStyles[i]->SetChoices(styles);
    FIIStyles[i]->SetItemIndex(int(reprs[i]));
  }
  const TColor colours[4] = {o.FCAttrsBK, o.FCObjsBK, o.FCChildrenHL, o.FCParentsHL};
  for (int i = 0; i < 4; ++i)
    FIIColours[i]->SetColour(ColourOf(colours[i]));
  InspLattice->EndUpdate();
}

void TMDIQuandelQuery::InspLatticeChange()
{
  TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  o.FIsDirEdges = FIIDirEdges->Checked();
  TLatticeNodeRepr *reprs[4] = {&o.FNormalNodeAttrsRepr, &o.FNormalNodeObjsRepr, &o.FSelectedNodeAttrsRepr,
                                &o.FSelectedNodeObjsRepr};
  // A style index outside the known representations leaves that option unchanged.
  for (int i = 0; i < 4; ++i)
    if (const int index = FIIStyles[i]->ItemIndex(); index >= 0 && index < LatticeNodeReprCount)
      *reprs[i] = TLatticeNodeRepr(index);
  TColor *colours[4] = {&o.FCAttrsBK, &o.FCObjsBK, &o.FCChildrenHL, &o.FCParentsHL};
  for (int i = 0; i < 4; ++i)
    *colours[i] = ColorOf(FIIColours[i]->Colour());
  // Light colours are derived from the new base colours before the repaint.
  o.CalcLightColors();
  UpdateView();
}

void TMDIQuandelQuery::UpdateView()
{
  // A paint measures the node boxes; when they reach past the scroll range it changes and the
  // view is painted once more.
  PB->ManualUpdateBuffer();
  // The second paint happens only when FitScrollRange reports that the scroll range changed.
  if (FitScrollRange(*FLattice, *FLatDrawer, *PB, !FRunning, FPBOutside))
    PB->ManualUpdateBuffer();
}

void TMDIQuandelQuery::ActRedrawExecute()
{
  if (!FLattice->ReadyLat())
    return;
  FLatDrawer->GenLayout();
  UpdateView();
}

void TMDIQuandelQuery::FillNodeTrees(int AConcept)
{
  // An out-of-range concept index empties both node lists.
  const TKXConcept *c = AConcept >= 0 && AConcept < FLattice->VertexCount()
                            ? FLattice->Concepts[size_t(AConcept)].get()
                            : nullptr;
  FRepsModel->Fill(c ? &c->Objs : nullptr);
  FNodeRulesModel->Fill(c ? &c->Attrs : nullptr);
}

void TMDIQuandelQuery::PBMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y)
{
  // The modifiers are recorded for any button, but only a left press can select.
  mstate = AShift;
  if (AButton != Qt::LeftButton || FRunning || !FLattice->ReadyLat())
    return;
  const int previous = FLatDrawer->SelectedVertex();
  FLatDrawer->DeSelectAllVertices();
  // The mx, my, dx and dy passed here are the values PBMouseMove then works from.
  const int hit = FLatDrawer->VertexUnderMouseWithOffset(X, Y, mx, my, dx, dy);
  FLatDrawer->SetSelectedVertex(hit);
  // A drag starts only when a vertex is hit.
  FDragging = hit >= 0;
  FillNodeTrees(hit);
  // Repaints only when the selection changed.
  if (FLatDrawer->SelectedVertex() != previous)
    UpdateView();
}

void TMDIQuandelQuery::PBMouseMove(Qt::KeyboardModifiers, int X, int Y)
{
  const int selected = FLatDrawer->SelectedVertex();
  if (!FDragging || selected < 0 || FRunning || !FLattice->ReadyLat())
    return;
  // Keeps the vertex inside [1, Width-1]. std::max keeps the upper bound no lower than 1 on a tiny
  // drawer. For example, a width of 500 and X-dx of 600 gives 499.
  const int nx = std::clamp(X - dx, 1, std::max(1, FLatDrawer->Width() - 1));
  const int ny = std::clamp(Y - dy, 1, std::max(1, FLatDrawer->Height() - 1));
  // A move that lands on the same pixel causes no repaint.
  if (nx == mx && ny == my)
    return;
  mx = nx;
  my = ny;
  const TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  // Turns the pixel into a layout coordinate: it is multiplied by the scaling factor, divided by
  // the scale, and then the origin is subtracted. For example, nx=200 with factor 1, scale 2 and
  // origin 10 gives 90.
  FLatDrawer->SetVXcoords(selected, std::round(float(nx) * o.FScalingFactor.X / o.FScale - o.FOrigin.X));
  FLatDrawer->SetVYcoords(selected, std::round(float(ny) * o.FScalingFactor.Y / o.FScale - o.FOrigin.Y));
  UpdateView();
}

QsciScintilla *TMDIQuandelQuery::FindEditor() const
{
  // The report editor is used whenever the XML editor lacks focus.
  return MemoXML->hasFocus() ? MemoXML : MemoReport;
}

void TMDIQuandelQuery::ActRepFindExecute()
{
  // Does nothing when no search service exists.
  if (TDMSynSearch *search = ScriptServices().DMSynSearch)
    search->ShowSearchReplaceDialog(FindEditor(), false);
}

void TMDIQuandelQuery::ActRepFindNextExecute(bool AForward)
{
  // AForward is passed inverted as the third argument.
  if (TDMSynSearch *search = ScriptServices().DMSynSearch)
    search->DoSearchReplaceText(FindEditor(), false, !AForward);
}
