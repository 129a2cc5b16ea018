#pragma once

#include <QObject>
#include <QPointer>

class QPushButton;
class TKXFeedback;

// Cancels a window's long operation: a "Stop" button beside the main window's progress bar while
// this object lives, and Esc anywhere (the busy window swallows its own input).
class TWindowStop : public QObject {
public:
  explicit TWindowStop(TKXFeedback &AFeedback);
  ~TWindowStop() override;
  TWindowStop(const TWindowStop &) = delete;
  TWindowStop &operator=(const TWindowStop &) = delete;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  TKXFeedback &FFeedback;
  QPointer<QPushButton> FButton;
};
