/*
 * Defines the report's named paragraph and text styles, applies them to the editor's selection,
 * recognises them back from formats and lists them in a panel. Paragraph styles are block formats
 * built by ReportParaStyle and recognised by ReportParaStyleOf. Text styles come from LogTextStyle
 * and are recognised by weight, italics, underline and colour. TReportStylesPanel lists the
 * styles, with the ones at the cursor in bold, and mirrors a show-all action in a check box. It
 * applies a clicked style by its name through Apply.
 */
#include "services/ReportStyles.h"

#include "services/FormLogs.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

#include <set>
#include <vector>

namespace {

const char *const ParaNames[ReportParaStyleCount] = {"Normal Paragraph", "Centered Paragraph",
                                                     "Code Paragraph"};
const char *const TextNames[ReportTextStyleCount] = {"Normal text", "Heading", "Subheading",
                                                     "Keywords",    "Jump 1",  "Jump 2"};
// Left margin in pixels of a code paragraph; together with the background it is how
// ReportParaStyleOf recognises the code style.
constexpr int CodeIndent = 30;
const QColor CodeBackground(240, 240, 240);

// Items carry their kind and index: paragraph styles 0.., text styles 100..
constexpr int TextStyleBase = 100;

// Without a selection, the word under the cursor is selected on this copy, so the caller's cursor
// keeps its position.
QTextCursor WithSelection(QTextCursor ACursor)
{
  if (!ACursor.hasSelection())
    ACursor.select(QTextCursor::WordUnderCursor);
  return ACursor;
}

// Calls AVisit for every paragraph the selection of ACursor touches.
template <typename F>
void ForEachSelectedBlock(const QTextCursor &ACursor, F AVisit)
{
  QTextDocument *doc = ACursor.document();
  // The block holding the selection end is included and ends the walk. Without a selection, only
  // the cursor's block is visited.
  const QTextBlock last = doc->findBlock(ACursor.selectionEnd());
  for (QTextBlock block = doc->findBlock(ACursor.selectionStart()); block.isValid(); block = block.next()) {
    AVisit(block);
    if (block == last)
      break;
  }
}

} // namespace

QString ReportParaStyleName(int AIndex)
{
  // Out-of-range indices give the name of style 0.
  return ParaNames[AIndex >= 0 && AIndex < ReportParaStyleCount ? AIndex : 0];
}

QTextBlockFormat ReportParaStyle(int AIndex)
{
  // Each property any style sets is reset first, so merging this over a paragraph removes the
  // previous style's traits.
  QTextBlockFormat format;
  format.setAlignment(Qt::AlignLeft);
  format.setLeftMargin(0);
  format.setTopMargin(0);
  format.setBottomMargin(0);
  format.setTextIndent(0);
  format.clearBackground();
  switch (AIndex) {
  case 1:
    format.setAlignment(Qt::AlignHCenter);
    format.setTopMargin(1);
    format.setBottomMargin(1);
    break;
  case 2:
    format.setLeftMargin(CodeIndent);
    format.setBackground(CodeBackground);
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    break;
  default: break;
  }
  return format;
}

int ReportParaStyleOf(const QTextBlockFormat &AFormat)
{
  const Qt::Alignment align = AFormat.alignment();
  const bool plainAlign = !(align & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify));
  // The code style is checked first and ignores the top and bottom margins and the text indent.
  // Any other background, left margin or indent means no named style.
  if (AFormat.leftMargin() == CodeIndent && AFormat.background().color() == CodeBackground && plainAlign)
    return 2;
  if (AFormat.background().style() != Qt::NoBrush || AFormat.leftMargin() != 0 || AFormat.textIndent() != 0)
    return -1;
  // Example: centred with top and bottom margins of 1 is style 1, while centred with margins of 0
  // gives -1. The right margin is never looked at.
  if ((align & Qt::AlignHCenter) && AFormat.topMargin() == 1 && AFormat.bottomMargin() == 1)
    return 1;
  if (plainAlign && AFormat.topMargin() == 0 && AFormat.bottomMargin() == 0)
    return 0;
  return -1;
}

QString ReportTextStyleName(int AIndex)
{
  return TextNames[AIndex >= 0 && AIndex < ReportTextStyleCount ? AIndex : 0];
}

int ReportTextStyleOf(const QTextCharFormat &AFormat)
{
  const auto same = [&](const QTextCharFormat &AStyle) {
    // Only boldness (DemiBold or heavier), italics, underline and foreground colour are compared;
    // font size and family do not count.
    return (AFormat.fontWeight() >= QFont::DemiBold) == (AStyle.fontWeight() >= QFont::DemiBold) &&
           AFormat.fontItalic() == AStyle.fontItalic() && AFormat.fontUnderline() == AStyle.fontUnderline() &&
           AFormat.foreground().color() == AStyle.foreground().color();
  };
  // "Jump 2" looks as "Jump 1" does: the first of equal styles is the one shown.
  for (int i = 0; i < ReportTextStyleCount; ++i)
    if (same(LogTextStyle(i)))
      return i;
  return -1;
}

void ApplyReportParaStyle(QTextCursor ACursor, int AIndex)
{
  const QTextBlockFormat style = ReportParaStyle(AIndex);
  ACursor.beginEditBlock();
  ForEachSelectedBlock(ACursor, [&](const QTextBlock &ABlock) {
    QTextCursor at(ABlock);
    // The paragraph leaves any list, and setIndent(0) drops its indent level.
    if (QTextList *list = ABlock.textList())
      list->remove(ABlock);
    QTextBlockFormat format = ABlock.blockFormat();
    format.setIndent(0);
    format.merge(style);
    // merge copies only the properties the style has set, and a cleared background is unset, so
    // the old background would otherwise survive.
    if (AIndex != 2)
      format.clearBackground();
    at.setBlockFormat(format);
  });
  ACursor.endEditBlock();
}

void ApplyReportTextStyle(QTextCursor ACursor, int AIndex)
{
  QTextCursor cursor = WithSelection(ACursor);
  QTextCharFormat style = LogTextStyle(AIndex);
  // A jump style keeps the link the text already has.
  if (AIndex < 4)
    style.setAnchor(false);
  cursor.beginEditBlock();
  cursor.mergeCharFormat(style);
  // Styles below 4 are not jumps, so the underline and link target are removed as well, and a
  // former jump becomes plain text.
  if (AIndex < 4) {
    QTextCharFormat plain;
    plain.setFontUnderline(false);
    plain.setAnchorHref(QString());
    cursor.mergeCharFormat(plain);
  }
  cursor.endEditBlock();
}

void ClearReportTextFormat(QTextCursor ACursor)
{
  QTextCursor cursor = WithSelection(ACursor);
  // setCharFormat replaces the whole format, links included, unlike the merge that text styles
  // use.
  cursor.setCharFormat(LogTextStyle(0));
}

void ClearReportFormat(QTextCursor ACursor)
{
  // Both clears share one edit block, so they undo as one step.
  ACursor.beginEditBlock();
  ClearReportTextFormat(ACursor);
  ApplyReportParaStyle(ACursor, 0);
  ACursor.endEditBlock();
}

TReportStylesPanel::TReportStylesPanel(QTextEdit *AEditor, QAction *AShowAll, QWidget *AParent)
  : QWidget(AParent), FEditor(AEditor), FShowAll(AShowAll)
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  FBar = new QToolBar(this);
  FBar->setObjectName("TBStyles");
  FBar->setIconSize(QSize(16, 16));
  layout->addWidget(FBar);
  FShowAllBox = new QCheckBox(AShowAll->text(), this);
  FShowAllBox->setObjectName("CBShowAllStyles");
  layout->addWidget(FShowAllBox);
  FList = new QListWidget(this);
  FList->setObjectName("LBStylesRep");
  FList->setUniformItemSizes(true);
  layout->addWidget(FList, 1);

  FShowAllBox->setChecked(AShowAll->isChecked());
  // The box triggers the action only when their states differ. The action's toggled handler sets
  // the box with its signals blocked, so neither side loops, and then refreshes the list.
  connect(FShowAllBox, &QCheckBox::clicked, AShowAll, [AShowAll](bool AOn) {
    if (AShowAll->isChecked() != AOn)
      AShowAll->trigger();
  });
  connect(AShowAll, &QAction::toggled, this, [this](bool AOn) {
    const QSignalBlocker block(FShowAllBox);
    FShowAllBox->setChecked(AOn);
    Refresh();
  });
  connect(FList, &QListWidget::itemClicked, this, &TReportStylesPanel::ItemClicked);
  Refresh();
}

QStringList TReportStylesPanel::Names() const
{
  QStringList names;
  for (int i = 0; i < FList->count(); ++i)
    names.append(FList->item(i)->text());
  return names;
}

void TReportStylesPanel::Refresh()
{
  // Keys 0 and TextStyleBase, Normal Paragraph and Normal text, are always listed.
  std::set<int> used = {0, TextStyleBase};
  const bool all = FShowAll->isChecked();
  if (!all) {
    // Each format in use is looked at once, not once per paragraph: a long report has few.
    const QList<QTextFormat> formats = FEditor->document()->allFormats();
    std::vector<bool> inUse(size_t(formats.size()), false);
    const auto mark = [&](int AIndex) {
      if (AIndex >= 0 && AIndex < int(inUse.size()))
        inUse[size_t(AIndex)] = true;
    };
    for (QTextBlock block = FEditor->document()->begin(); block.isValid(); block = block.next()) {
      // Block and fragment format indices point into allFormats.
      mark(block.blockFormatIndex());
      for (auto it = block.begin(); !it.atEnd(); ++it)
        mark(it.fragment().charFormatIndex());
    }
    for (size_t i = 0; i < inUse.size(); ++i) {
      if (!inUse[i])
        continue;
      const QTextFormat &format = formats[qsizetype(i)];
      if (format.isBlockFormat())
        used.insert(ReportParaStyleOf(format.toBlockFormat()));
      else if (const int text = format.isCharFormat() ? ReportTextStyleOf(format.toCharFormat()) : -1; text >= 0)
        used.insert(TextStyleBase + text);
    }
  }
  const QTextCursor cursor = FEditor->textCursor();
  const int currentPara = ReportParaStyleOf(cursor.blockFormat());
  const int currentText = ReportTextStyleOf(cursor.charFormat());

  // Blocked so that clearing and refilling emit no list signals.
  const QSignalBlocker block(FList);
  FList->clear();
  auto add = [&](int AKey, const QString &AName, bool ACurrent) {
    if (!all && !used.count(AKey))
      return;
    auto *item = new QListWidgetItem(AName, FList);
    item->setData(Qt::UserRole, AKey);
    QFont font = item->font();
    font.setBold(ACurrent);
    item->setFont(font);
  };
  for (int i = 0; i < ReportParaStyleCount; ++i)
    add(i, ReportParaStyleName(i), i == currentPara);
  for (int i = 0; i < ReportTextStyleCount; ++i)
    add(TextStyleBase + i, ReportTextStyleName(i), i == currentText);
}

bool TReportStylesPanel::Apply(const QString &AName)
{
  // Paragraph names are tried before text names; an unknown name returns false and changes
  // nothing.
  for (int i = 0; i < ReportParaStyleCount; ++i)
    if (AName == ReportParaStyleName(i)) {
      ApplyReportParaStyle(FEditor->textCursor(), i);
      Refresh();
      return true;
    }
  for (int i = 0; i < ReportTextStyleCount; ++i)
    if (AName == ReportTextStyleName(i)) {
      ApplyReportTextStyle(FEditor->textCursor(), i);
      // With no selection, the style is also set as the format for typing at the cursor.
      if (!FEditor->textCursor().hasSelection())
        FEditor->setCurrentCharFormat(LogTextStyle(i));
      Refresh();
      return true;
    }
  return false;
}

void TReportStylesPanel::ItemClicked(QListWidgetItem *AItem)
{
  Apply(AItem->text());
  FEditor->setFocus();
}
