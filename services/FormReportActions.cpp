/*
 * Builds the report window's toolbars and its format and table actions, and runs the dialogs
 * behind them. Each action is made by AddAction or NewAction under a fixed object name, which is
 * how UpdateContextActions finds the table actions again. Its handler edits at the editor's cursor
 * and most then call UpdateLinkedControls, so the font boxes, the checked states and the ruler
 * follow the change. Character formats go through MergeFormat, while paragraphs, lists and tables
 * go through helper functions given the editor's cursor. Each dialog is run through
 * ModalDialogs().Exec and applies only when accepted.
 */
#include "services/FormReport.h"

#include "platform/Prompts.h"
#include "services/FormLogs.h"
#include "services/KXUtilsUI.h"
#include "services/ModalDialogs.h"
#include "services/ReportDialogs.h"
#include "services/ReportGlyphs.h"
#include "services/ReportStyles.h"
#include "services/ReportTables.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Pairs a caption offered by the list-style prompt with the Qt style it applies. The order of
// ListStyles is the order shown, and the prompt's chosen index indexes it directly. "None" maps to
// ListStyleUndefined, which SetList takes as ending the list.
struct TListStyle {
  const char *Name;
  QTextListFormat::Style Style;
};
const TListStyle ListStyles[] = {
    {"None", QTextListFormat::ListStyleUndefined},    {"Bullets", QTextListFormat::ListDisc},
    {"Circles", QTextListFormat::ListCircle},         {"Squares", QTextListFormat::ListSquare},
    {"1. 2. 3.", QTextListFormat::ListDecimal},       {"a. b. c.", QTextListFormat::ListLowerAlpha},
    {"A. B. C.", QTextListFormat::ListUpperAlpha},    {"i. ii. iii.", QTextListFormat::ListLowerRoman},
    {"I. II. III.", QTextListFormat::ListUpperRoman},
};

} // namespace

// Creates the Edit, Insert, Font and Paragraph toolbars and their actions. The font family and
// size boxes made here are kept in FFontBox and FSizeBox so that UpdateLinkedControls can set them
// from the cursor.
void TMDIReport::BuildToolbars()
{
  // Every toolbar gets an object name and 16-pixel icons.
  auto makeBar = [this](const QString &AName, const QString &ATitle) {
    QToolBar *bar = addToolBar(ATitle);
    bar->setObjectName(AName);
    bar->setIconSize(QSize(16, 16));
    return bar;
  };

  QToolBar *edit = makeBar("SPTBEdit", "Edit");
  QAction *saveAs = AddAction("RVEFilervActionSaveAs1", "Save As", SaveGlyph());
  saveAs->setToolTip("Save As");
  // The lambda drops the bool that ActSaveAsExecute returns, since a toolbar click has no use for
  // it.
  connect(saveAs, &QAction::triggered, this, [this] { ActSaveAsExecute(); });
  edit->addAction(saveAs);
  QAction *title = AddAction("ActSetTitle", "Title...", TitleGlyph());
  title->setToolTip("Change report title");
  connect(title, &QAction::triggered, this, &TMDIReport::ActSetTitleExecute);
  edit->addAction(title);

  QToolBar *insert = makeBar("TBInsert", "Insert");
  QAction *table = AddAction("RVEInsertTable", "Insert Table...", TableGlyph());
  connect(table, &QAction::triggered, this, &TMDIReport::ActInsertTableExecute);
  insert->addAction(table);
  QAction *picture = AddAction("RVEInsertPicture", "Picture...", PictureGlyph());
  connect(picture, &QAction::triggered, this, &TMDIReport::InsertPicture);
  // The table action appears both on the Insert toolbar and in this popup menu. Being one QAction,
  // it shares its enabled state and its handler in both places.
  auto *insertMenu = new QMenu(this);
  insertMenu->addAction(picture);
  insertMenu->addAction(table);
  QAction *symbol = AddAction("RVEInsertSymbol", "&Symbol...", LetterGlyph("\u03a9", nullptr));
  connect(symbol, &QAction::triggered, this, &TMDIReport::ActInsertSymbolExecute);
  insertMenu->addAction(symbol);
  // NewAction is called directly here because AddAction takes no key sequence, and the link needs
  // Ctrl+K.
  QAction *link = NewAction("RVEInsertHyperlink", "&Hyperlink...", {}, QKeySequence(Qt::CTRL | Qt::Key_K));
  link->setIcon(LetterGlyph("@", nullptr, QColor(0, 128, 0)));
  connect(link, &QAction::triggered, this, &TMDIReport::ActInsertHyperlinkExecute);
  insertMenu->addAction(link);
  auto *insertButton = new QToolButton(insert);
  insertButton->setText("Insert...");
  insertButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  insertButton->setPopupMode(QToolButton::InstantPopup);
  insertButton->setMenu(insertMenu);
  insert->addWidget(insertButton);

  QToolBar *font = makeBar("TBFont", "Font");
  FFontBox = new QFontComboBox(font);
  FFontBox->setObjectName("RVCBFont");
  FFontBox->setMaximumWidth(160);
  font->addWidget(FFontBox);
  // textActivated is emitted only when the user picks an entry. UpdateLinkedControls can therefore
  // set the box to the caret's font without applying that font back to the text.
  connect(FFontBox, &QFontComboBox::textActivated, this, [this](const QString &AFamily) {
    QTextCharFormat format;
    format.setFontFamilies({AFamily});
    MergeFormat(format);
  });
  FSizeBox = new QComboBox(font);
  FSizeBox->setObjectName("RVCBFontSize");
  FSizeBox->setEditable(true);
  FSizeBox->setMinimumContentsLength(3);
  for (int size : QFontDatabase::standardSizes())
    FSizeBox->addItem(QString::number(size));
  font->addWidget(FSizeBox);
  // The size box is editable, so typed text arrives here too. Anything that is not a positive
  // number, such as "abc", "0" or "-2", is ignored.
  connect(FSizeBox, &QComboBox::textActivated, this, [this](const QString &AText) {
    bool ok = false;
    const double size = AText.toDouble(&ok);
    if (!ok || size <= 0)
      return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    MergeFormat(format);
  });

  // Apply writes the on or off form of one character property into an empty format, which is then
  // merged. Keys stays empty where there is no shortcut, as for Strike Out.
  struct TStyleAction {
    const char *Name;
    const char *Caption;
    QIcon Icon;
    std::function<void(QTextCharFormat &, bool)> Apply;
    QKeySequence Keys = {};
  };
  const TStyleAction styles[] = {
      {"RVEBold", "Bold", LetterGlyph("B", nullptr),
       [](QTextCharFormat &f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); },
       QKeySequence::Bold},
      {"RVEItalic", "Italic", LetterGlyph("I", [](QFont &f) { f.setItalic(true); }),
       [](QTextCharFormat &f, bool on) { f.setFontItalic(on); }, QKeySequence::Italic},
      {"RVEUnderline", "Underline", LetterGlyph("U", [](QFont &f) { f.setUnderline(true); }),
       [](QTextCharFormat &f, bool on) { f.setFontUnderline(on); }, QKeySequence::Underline},
      {"RVEStrikeOut", "Strike Out", LetterGlyph("S", [](QFont &f) { f.setStrikeOut(true); }),
       [](QTextCharFormat &f, bool on) { f.setFontStrikeOut(on); }},
      {"RVESubscript", "Subscript", LetterGlyph("x\u2082", [](QFont &f) { f.setBold(false); }),
       [](QTextCharFormat &f, bool on) {
         // Subscript and Superscript both set the vertical alignment, so turning either on
         // replaces the other. Turning either off writes AlignNormal.
         f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
       }},
      {"RVESuperscript", "Superscript", LetterGlyph("x\u00b2", [](QFont &f) { f.setBold(false); }),
       [](QTextCharFormat &f, bool on) {
         f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
       }},
  };
  for (const TStyleAction &style : styles) {
    QAction *action = NewAction(style.Name, style.Caption, {}, style.Keys);
    action->setIcon(style.Icon);
    action->setCheckable(true);
    // The std::function is copied into the lambda because the styles array is local and is gone
    // once BuildToolbars returns.
    auto apply = style.Apply;
    // triggered passes the action's new checked state. The toggle therefore decides on or off, not
    // the current format of the text.
    connect(action, &QAction::triggered, this, [this, apply](bool AOn) {
      QTextCharFormat format;
      apply(format, AOn);
      MergeFormat(format);
    });
    font->addAction(action);
  }
  QAction *grow =
      AddAction("RVEFontGrow", "Grow Font", LetterGlyph("A+", [](QFont &f) { f.setPixelSize(10); }));
  // ChangeFontSize rounds after multiplying. Growing from 10 pt gives 12, then 14.4 rounded to 14.
  // Shrinking 12 by 1/1.2 gives 10.
  connect(grow, &QAction::triggered, this, [this] { ChangeFontSize(1.2); });
  font->addAction(grow);
  QAction *shrink =
      AddAction("RVEFontShrink", "Shrink Font", LetterGlyph("A-", [](QFont &f) { f.setPixelSize(10); }));
  connect(shrink, &QAction::triggered, this, [this] { ChangeFontSize(1 / 1.2); });
  font->addAction(shrink);
  QAction *colour =
      AddAction("RVEFontColor", "Font Color...", LetterGlyph("A", nullptr, QColor(200, 30, 30)));
  connect(colour, &QAction::triggered, this, [this] { PickColour(false); });
  font->addAction(colour);
  QAction *background = AddAction("RVEFontBackColor", "Text Background Color...",
                                  LetterGlyph(
                                      "ab", [](QFont &f) { f.setPixelSize(9); }, QColor(250, 230, 40)));
  connect(background, &QAction::triggered, this, [this] { PickColour(true); });
  font->addAction(background);

  QToolBar *paragraph = makeBar("TBParagraph", "Paragraph");
  paragraph->setObjectName("TBParagraph");
  struct TAlignAction {
    const char *Name;
    const char *Caption;
    QIcon Icon;
    Qt::Alignment Align;
  };
  // AlignAbsolute makes left and right literal sides even in a right-to-left layout; centre and
  // justify need no such flag.
  const TAlignAction aligns[] = {
      {"RVEAlignLeft", "Align Left", LinesGlyph({{1, 14}, {1, 9}, {1, 12}, {1, 7}}),
       Qt::AlignLeft | Qt::AlignAbsolute},
      {"RVEAlignCenter", "Center", LinesGlyph({{1, 14}, {3.5, 9}, {2, 12}, {4.5, 7}}), Qt::AlignHCenter},
      {"RVEAlignRight", "Align Right", LinesGlyph({{1, 14}, {6, 9}, {3, 12}, {8, 7}}),
       Qt::AlignRight | Qt::AlignAbsolute},
      {"RVEAlignJustify", "Justify", LinesGlyph({{1, 14}, {1, 14}, {1, 14}, {1, 9}}), Qt::AlignJustify},
  };
  // A QActionGroup is exclusive by default, so only one alignment action stays checked.
  auto *alignGroup = new QActionGroup(this);
  for (const TAlignAction &align : aligns) {
    QAction *action = AddAction(align.Name, align.Caption, align.Icon, true);
    alignGroup->addAction(action);
    const Qt::Alignment flags = align.Align;
    connect(action, &QAction::triggered, this, [this, flags] { SetAlignment(flags); });
    paragraph->addAction(action);
  }
  paragraph->addSeparator();
  QAction *bullets = AddAction("RVEBullets", "Bullets", ListGlyph(false), true);
  // Unchecking Bullets or Numbering passes ListStyleUndefined, which ends the list for the
  // selected paragraphs.
  connect(bullets, &QAction::triggered, this, [this](bool AOn) {
    SetList(AOn ? QTextListFormat::ListDisc : QTextListFormat::ListStyleUndefined);
  });
  paragraph->addAction(bullets);
  QAction *numbering = AddAction("RVENumbering", "Numbering", ListGlyph(true), true);
  connect(numbering, &QAction::triggered, this, [this](bool AOn) {
    SetList(AOn ? QTextListFormat::ListDecimal : QTextListFormat::ListStyleUndefined);
  });
  paragraph->addAction(numbering);
  QAction *listStyle = AddAction("RVEListStyle", "List...", ListGlyph(false));
  connect(listStyle, &QAction::triggered, this, &TMDIReport::ActListStyleExecute);
  paragraph->addAction(listStyle);
  QAction *outdent = AddAction("RVEIndentDec", "Decrease Indent", IndentGlyph(false));
  connect(outdent, &QAction::triggered, this, [this] { ChangeIndent(-1); });
  paragraph->addAction(outdent);
  QAction *indent = AddAction("RVEIndentInc", "Increase Indent", IndentGlyph(true));
  connect(indent, &QAction::triggered, this, [this] { ChangeIndent(1); });
  paragraph->addAction(indent);

  // The font toolbar is the widest: it gets a row of its own below the others.
  removeToolBar(font);
  // addToolBarBreak starts a new toolbar row, so the font bar, added again after it, lies below
  // the other bars.
  addToolBarBreak();
  addToolBar(font);
  // removeToolBar also hides the bar, so it has to be shown again after being re-added.
  font->show();
}

// Opens the colour prompt on the current text or background colour, or on black when none is set.
// A cancelled prompt or an invalid colour leaves the format unchanged.
void TMDIReport::PickColour(bool ABackground)
{
  const QTextCharFormat current = FEditor->currentCharFormat();
  const QColor initial = ABackground ? current.background().color() : current.foreground().color();
  QColor chosen = initial.isValid() ? initial : QColor(Qt::black);
  if (!Prompts().ChooseColour(ABackground ? "Text Background Color" : "Font Color", chosen) ||
      !chosen.isValid())
    return;
  QTextCharFormat format;
  if (ABackground)
    format.setBackground(chosen);
  else
    format.setForeground(chosen);
  MergeFormat(format);
}

// Creates the menu actions for the font, paragraph and picture-size dialogs, the two Clear
// actions, and one action per paragraph style and per text style. Both Clear actions also reset
// the current character format to LogTextStyle(0), so that text typed next starts from the base
// style.
void TMDIReport::BuildFormatActions()
{
  QAction *font = AddAction("RVEFont", "&Font...", QIcon());
  connect(font, &QAction::triggered, this, &TMDIReport::ActFontExecute);
  QAction *paragraph = AddAction("RVEParagraph", "&Paragraph...", QIcon());
  connect(paragraph, &QAction::triggered, this, &TMDIReport::ActParagraphExecute);
  QAction *pictureSize = AddAction("RVEPictureSize", "Picture &Size...", QIcon());
  connect(pictureSize, &QAction::triggered, this, &TMDIReport::ActPictureSizeExecute);
  QAction *clear =
      AddAction("RVEClearFormat", "Clear Format", LetterGlyph("A", nullptr, QColor(255, 255, 255)));
  connect(clear, &QAction::triggered, this, [this] {
    ClearReportFormat(FEditor->textCursor());
    FEditor->setCurrentCharFormat(LogTextStyle(0));
    UpdateLinkedControls();
  });
  QAction *clearText = AddAction("RVEClearTextFormat", "Clear Text Format", LetterGlyph("a", nullptr));
  connect(clearText, &QAction::triggered, this, [this] {
    ClearReportTextFormat(FEditor->textCursor());
    FEditor->setCurrentCharFormat(LogTextStyle(0));
    UpdateLinkedControls();
  });
  // Style actions are named RVEParaStyle0 onward, and each lambda captures its own index i.
  for (int i = 0; i < ReportParaStyleCount; ++i) {
    QAction *style = AddAction(QStringLiteral("RVEParaStyle%1").arg(i), ReportParaStyleName(i), QIcon());
    connect(style, &QAction::triggered, this, [this, i] {
      ApplyReportParaStyle(FEditor->textCursor(), i);
      UpdateLinkedControls();
    });
  }
  for (int i = 0; i < ReportTextStyleCount; ++i) {
    QAction *style = AddAction(QStringLiteral("RVETextStyle%1").arg(i), ReportTextStyleName(i), QIcon());
    connect(style, &QAction::triggered, this, [this, i] {
      ApplyReportTextStyle(FEditor->textCursor(), i);
      // With a selection, ApplyReportTextStyle styles the selected text. Without one, the style
      // also becomes the current format so that the next typed text uses it. This relies on
      // LogTextStyle taking the same index as the report text styles.
      if (!FEditor->textCursor().hasSelection())
        FEditor->setCurrentCharFormat(LogTextStyle(i));
      UpdateLinkedControls();
    });
  }
  // A checkable action with no handler connected here.
  AddAction("ActShowAllStyles", "Show All Styles", QIcon(), true);
}

// Creates the row, column, cell and table edit actions. Each runs its helper on a copy of the
// editor's cursor and ignores the bool result. Their names must match the list in
// UpdateContextActions, which enables them only inside a table.
void TMDIReport::BuildTableActions()
{
  const struct {
    const char *Name;
    const char *Caption;
    std::function<bool(const QTextCursor &)> Edit;
  } edits[] = {
      {"RVETableInsertRowsAbove", "Insert Row &Above",
       [](const QTextCursor &c) { return TableInsertRows(c, false); }},
      {"RVETableInsertRowsBelow", "Insert Row &Below",
       [](const QTextCursor &c) { return TableInsertRows(c, true); }},
      {"RVETableInsertColLeft", "Insert Column &Left",
       [](const QTextCursor &c) { return TableInsertColumns(c, false); }},
      {"RVETableInsertColRight", "Insert Column &Right",
       [](const QTextCursor &c) { return TableInsertColumns(c, true); }},
      {"RVETableDeleteRows", "Delete R&ows", TableDeleteRows},
      {"RVETableDeleteCols", "Delete Colu&mns", TableDeleteColumns},
      {"RVETableDeleteTable", "&Delete Table", TableDelete},
      {"RVETableCellMerge", "&Merge Cells", TableMergeCells},
      {"RVETableCellSplit", "&Split Cell", TableSplitCell},
  };
  for (const auto &edit : edits) {
    QAction *action = AddAction(edit.Name, edit.Caption, QIcon());
    auto run = edit.Edit;
    connect(action, &QAction::triggered, this, [this, run] {
      run(FEditor->textCursor());
      UpdateLinkedControls();
    });
  }
}

// The dialog receives pixels per centimetre, the logical DPI divided by 2.54; 96 DPI gives about
// 37.8. Its format is merged, so properties it leaves unset keep their current values.
void TMDIReport::ActParagraphExecute()
{
  TReportParagraphDialog dialog(FEditor->textCursor().blockFormat(), FEditor->logicalDpiX() / 2.54, this);
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return;
  FEditor->textCursor().mergeBlockFormat(dialog.Format());
  UpdateLinkedControls();
}

// An accepted dialog with no symbol chosen inserts nothing.
void TMDIReport::ActInsertSymbolExecute()
{
  TReportSymbolDialog dialog(this);
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted || dialog.Symbol().isEmpty())
    return;
  FEditor->textCursor().insertText(dialog.Symbol());
}

// With an empty address, a selection loses its link and gets the plain style, while no selection
// means nothing changes. With an address, a selection whose text was left empty or unchanged
// becomes the link. Otherwise the typed text, or the address itself, is inserted as a link in
// place of any selection.
void TMDIReport::ActInsertHyperlinkExecute()
{
  QTextCursor cursor = FEditor->textCursor();
  const QString selected = cursor.selectedText();
  TReportLinkDialog dialog(selected, cursor.charFormat().anchorHref(), this);
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return;
  const QString address = dialog.Target->text().trimmed();
  const QString text = dialog.Text->text();
  // The whole change is one undo step. The invalid-address branch closes the edit block before
  // returning.
  cursor.beginEditBlock();
  if (address.isEmpty()) {
    if (cursor.hasSelection()) {
      QTextCharFormat plain = LogTextStyle(0);
      plain.setAnchorHref(QString());
      cursor.mergeCharFormat(plain);
    }
  } else {
    // fromUserInput accepts addresses typed without a scheme. Only a result that QUrl still finds
    // invalid is refused.
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid()) {
      cursor.endEditBlock();
      ShowErrorMsg("Not a valid address: " + address, "Error");
      return;
    }
    QTextCharFormat link = LogTextStyle(4);
    link.setAnchorHref(url.toString());
    if (cursor.hasSelection() && (text.isEmpty() || text == selected))
      cursor.mergeCharFormat(link);
    else {
      cursor.insertText(text.isEmpty() ? url.toString() : text, link);
      // What is typed next is plain text again.
      FEditor->setTextCursor(cursor);
      FEditor->setCurrentCharFormat(LogTextStyle(0));
    }
  }
  cursor.endEditBlock();
  UpdateLinkedControls();
}

// After a successful insertion, the caret moves into the first cell of the new table. A null table
// leaves the caret where it was.
void TMDIReport::ActInsertTableExecute()
{
  TReportTableDialog dialog(this);
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return;
  QTextCursor cursor = FEditor->textCursor();
  if (QTextTable *table = InsertReportTable(cursor, dialog.Rows->value(), dialog.Columns->value()))
    FEditor->setTextCursor(table->firstCursorPosition());
}

void TMDIReport::ActListStyleExecute()
{
  QStringList names;
  for (const TListStyle &style : ListStyles)
    names.append(style.Name);
  // The prompt preselects the style of the caret's list, or "None" when the caret is outside a
  // list or its style is not in the table.
  QString current = names.front();
  if (const QTextList *list = FEditor->textCursor().currentList())
    for (const TListStyle &style : ListStyles)
      if (style.Style == list->format().style())
        current = style.Name;
  const int chosen = Prompts().SelectItem("List", "List style:", QString(), names, current);
  // A negative index, which covers a cancelled prompt, or any index past the table changes
  // nothing.
  if (chosen < 0 || chosen >= int(names.size()))
    return;
  SetList(ListStyles[chosen].Style);
}
