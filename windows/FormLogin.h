#pragma once

#include <QDialog>

// The login form: empty, made at start and never shown.
class TFrmLogin : public QDialog {
  Q_OBJECT
public:
  explicit TFrmLogin(QWidget *AParent = nullptr);
};
