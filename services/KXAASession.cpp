/*
 * A session owns its model and the database server built on that model. NewSession builds the
 * model first, then the server. Every teardown path frees the server before the model, because the
 * server only holds a reference to the model.
 */
#include "services/KXAASession.h"

#include "services/KXAASessionModel.h"
#include "services/KXUtilsUI.h"

TAASession::~TAASession()
{
  CloseModel();
}

std::unique_ptr<TAASession> TAASession::Make(const QString &)
{
  return std::make_unique<TAASession>();
}

void TAASession::NewSession()
{
  if (!FActive) {
    ShowWarningMsg(QStringLiteral("Session manager deactivated"));
    return;
  }
  if (FFolder.isEmpty())
    throw EAssertionFailed("Assertion failure (KXAASession, line 98)");
  CreateModel();
  // A slash is appended only when missing, so both "/data/s" and "/data/s/" lead to
  // "/data/s/MainSDB.db3".
  QString folder = FFolder;
  if (!folder.endsWith('/'))
    folder += '/';
  FClient = std::make_unique<TSQLRestServerDB>(folder + SessionDBFileName, *FModel);
  FClient->CreateMissingTables();
}

void TAASession::CreateModel()
{
  // The server works through the model it was made with.
  FClient.reset();
  FModel = CreateSessionModel();
}

void TAASession::CloseModel()
{
  FClient.reset();
  FModel.reset();
}
