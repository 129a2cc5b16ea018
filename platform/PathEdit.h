#pragma once

#include <QLineEdit>

// A line edit for paths: a path that does not fit is drawn with its middle elided while the field
// is not being edited, so that both its start and the file or folder name stay visible.
class TPathEdit : public QLineEdit {
public:
  using QLineEdit::QLineEdit;

  // The text as drawn while the field has no focus: the whole text, or its middle elided.
  QString ShownText() const;

protected:
  void paintEvent(QPaintEvent *AEvent) override;

private:
  QRect TextRoom() const;
};
