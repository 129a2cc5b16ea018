#pragma once

#include <QDialog>

class QLabel;

// The About box: product name, description, version, notice, a link to the project page, "Ok".
class TFrmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TFrmAbout(QWidget *AParent = nullptr);

  // The address the "Web page" link opens.
  static QString WebPageAddress();
  QLabel *LinkLabel() const { return FLink; }

private:
  QLabel *FLink;
};
