/*
 * Draws the text with its middle elided while the field is unfocused and the text is too wide, and
 * leaves every other case to QLineEdit's own painting.
 */
#include "platform/PathEdit.h"

#include <QPainter>

QString TPathEdit::ShownText() const
{
  // The text is elided to the width of TextRoom, so the result equals text() whenever the whole
  // text fits.
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextRoom().width());
}

void TPathEdit::paintEvent(QPaintEvent *AEvent)
{
  // With focus, the real text and cursor are needed for editing, so the default painting is used.
  if (hasFocus() || ShownText() == text()) {
    QLineEdit::paintEvent(AEvent);
    return;
  }
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  QPainter painter(this);
  painter.fillRect(rect(), palette().brush(group, QPalette::Base));
  painter.setPen(palette().color(group, QPalette::Text));
  painter.drawText(TextRoom(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}

QRect TPathEdit::TextRoom() const
{
  // QLineEdit keeps 2 pixels beside its text within the margins.
  return contentsRect().marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
}
