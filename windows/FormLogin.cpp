/*
 * Sets up the login dialog's object name, title and starting size, adding no controls.
 */
#include "windows/FormLogin.h"

TFrmLogin::TFrmLogin(QWidget *AParent) : QDialog(AParent)
{
  setObjectName(QStringLiteral("FrmLogin"));
  setWindowTitle(QStringLiteral("Login"));
  resize(343, 291);
}
