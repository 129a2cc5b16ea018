/*
 * Changes list membership and nesting for every paragraph a cursor's selection touches, with a
 * list's indent serving as its level. Both public functions gather the touched blocks first and
 * change them inside one edit block, so a single undo reverts the whole change. A paragraph
 * changing level is taken out of its list, then joins the nearest list at that level above it or
 * starts a new one.
 */
#include "services/ReportLists.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <vector>

namespace {

// Runs from the block holding the selection start to the one holding its end, both included; a
// caret with no selection gives one block.
std::vector<QTextBlock> SelectedBlocks(const QTextCursor &ACursor)
{
  std::vector<QTextBlock> blocks;
  QTextDocument *doc = ACursor.document();
  const QTextBlock last = doc->findBlock(ACursor.selectionEnd());
  for (QTextBlock block = doc->findBlock(ACursor.selectionStart()); block.isValid(); block = block.next()) {
    blocks.push_back(block);
    if (block == last)
      break;
  }
  return blocks;
}

// A nested level shows a different mark than the level around it.
QTextListFormat::Style NestedStyle(QTextListFormat::Style AOuter)
{
  switch (AOuter) {
  case QTextListFormat::ListDisc: return QTextListFormat::ListCircle;
  case QTextListFormat::ListCircle: return QTextListFormat::ListSquare;
  case QTextListFormat::ListSquare: return QTextListFormat::ListDisc;
  case QTextListFormat::ListDecimal: return QTextListFormat::ListLowerAlpha;
  case QTextListFormat::ListLowerAlpha: return QTextListFormat::ListLowerRoman;
  case QTextListFormat::ListUpperAlpha: return QTextListFormat::ListUpperRoman;
  default: return QTextListFormat::ListDecimal;
  }
}

// The list of level ALevel that a paragraph placed at ABlock at that level continues: the nearest
// above it, past deeper levels only.
QTextList *ListAbove(const QTextBlock &ABlock, int ALevel)
{
  for (QTextBlock block = ABlock.previous(); block.isValid(); block = block.previous()) {
    QTextList *list = block.textList();
    // A plain paragraph or a shallower list ends the search: asked for level 2, it passes level-3
    // items but stops at a level-1 one.
    if (!list || list->format().indent() < ALevel)
      return nullptr;
    if (list->format().indent() == ALevel)
      return list;
  }
  return nullptr;
}

void LeaveList(const QTextBlock &ABlock)
{
  if (QTextList *list = ABlock.textList())
    list->remove(ABlock);
  QTextBlockFormat format = ABlock.blockFormat();
  // Zeroed so the paragraph goes back to the margin instead of keeping the indent the removal
  // leaves.
  format.setIndent(0);
  QTextCursor(ABlock).setBlockFormat(format);
}

} // namespace

void SetReportListStyle(const QTextCursor &ACursor, QTextListFormat::Style AStyle)
{
  const std::vector<QTextBlock> blocks = SelectedBlocks(ACursor);
  QTextCursor edit(ACursor);
  edit.beginEditBlock();
  if (AStyle == QTextListFormat::ListStyleUndefined) {
    for (const QTextBlock &block : blocks)
      if (block.textList())
        LeaveList(block);
  } else {
    // The first list met in the selection, which every plain paragraph then joins.
    QTextList *joined = nullptr;
    for (const QTextBlock &block : blocks) {
      if (QTextList *list = block.textList()) {
        QTextListFormat format = list->format();
        format.setStyle(AStyle);
        list->setFormat(format);
        joined = joined ? joined : list;
      }
    }
    for (const QTextBlock &block : blocks) {
      if (block.textList())
        continue;
      if (joined) {
        joined->add(block);
        continue;
      }
      QTextListFormat format;
      format.setStyle(AStyle);
      // A paragraph indented once becomes a level-2 list; any later plain paragraphs then join
      // this first new list.
      format.setIndent(block.blockFormat().indent() + 1);
      joined = QTextCursor(block).createList(format);
    }
  }
  edit.endEditBlock();
}

void ChangeReportIndent(const QTextCursor &ACursor, int ADelta)
{
  const std::vector<QTextBlock> blocks = SelectedBlocks(ACursor);
  QTextCursor edit(ACursor);
  edit.beginEditBlock();
  for (const QTextBlock &block : blocks) {
    QTextList *list = block.textList();
    if (!list) {
      QTextBlockFormat format = block.blockFormat();
      format.setIndent(std::max(0, format.indent() + ADelta));
      QTextCursor(block).setBlockFormat(format);
      continue;
    }
    const QTextListFormat old = list->format();
    const int level = old.indent() + ADelta;
    // A level-1 item outdented falls to 0 and becomes a plain paragraph.
    if (level < 1) {
      LeaveList(block);
      continue;
    }
    // Taken out of a list a paragraph gets the list's indent on top of its own; in its new list it
    // keeps only its own, or it would stand a level or more further in than its list's marks.
    const int own = block.blockFormat().indent();
    list->remove(block);
    QTextBlockFormat plain = block.blockFormat();
    plain.setIndent(own);
    QTextCursor(block).setBlockFormat(plain);
    if (QTextList *target = ListAbove(block, level)) {
      target->add(block);
      continue;
    }
    QTextListFormat format = old;
    format.setIndent(level);
    // Only going deeper changes the mark; an outdented item keeps its list's style.
    if (ADelta > 0)
      format.setStyle(NestedStyle(old.style()));
    QTextCursor(block).createList(format);
  }
  edit.endEditBlock();
}
