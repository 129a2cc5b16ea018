#pragma once

#include <QMarginsF>
#include <QWidget>

class QTextEdit;

// The ruler above the report editor, in centimetres: the page with its left and right margins,
// the default tab stops, and the current paragraph's first-line, left and right indents. Dragging
// an indent changes the selected paragraphs; dragging a margin changes the page margins and the
// editor's text width with them.
class TReportRuler : public QWidget {
  Q_OBJECT
public:
  enum THandle { RH_None, RH_LeftMargin, RH_RightMargin, RH_FirstIndent, RH_LeftIndent, RH_RightIndent };

  // AEditor's wrap width is the page width less the margins; the page width is the editor's
  // text width plus AMargins at the start.
  TReportRuler(QTextEdit *AEditor, const QMarginsF &AMargins, QWidget *AParent = nullptr);

  // Page margins in millimetres.
  QMarginsF Margins() const { return FMargins; }
  // Takes new margins (the top and bottom are only kept) and sets the editor's text width.
  void SetMargins(const QMarginsF &AMargins);
  // Distance of default tab stops in pixels of the editor (1.27 cm).
  double TabWidth() const;
  // Where AHandle is drawn, in the ruler's own coordinates.
  double HandleX(THandle AHandle) const;
  // The handle nearest to APos within reach, or RH_None.
  THandle HandleAt(const QPointF &APos) const;
  QSize sizeHint() const override;

signals:
  void MarginsChanged(const QMarginsF &AMargins);

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
  double PixelsPerMm() const;
  // The ruler x of the text's left edge in the editor.
  double TextLeft() const;
  double TextWidth() const;
  void Drop(double AX);

  QTextEdit *FEditor;
  QMarginsF FMargins;
  double FPageWidthMm;
  THandle FDragging = RH_None;
  double FDragX = 0;
};
