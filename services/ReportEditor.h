#pragma once

#include <QTextEdit>

#include <functional>

// The report's text editor. What is pasted or dropped goes first to the insert handler, so that
// the window can insert large content in steps.
class TReportEditor : public QTextEdit {
  Q_OBJECT
public:
  using TInsertHandler = std::function<bool(const QMimeData &AData)>;
  explicit TReportEditor(QWidget *AParent = nullptr) : QTextEdit(AParent) {}
  // AHandler returns true when it inserted the data itself; may be empty.
  void SetInsertHandler(TInsertHandler AHandler) { FInsertHandler = std::move(AHandler); }

protected:
  void insertFromMimeData(const QMimeData *ASource) override;

private:
  TInsertHandler FInsertHandler;
};
