#pragma once

#include "services/KXAABase.h"

#include <QString>

#include <memory>
#include <stdexcept>

class QTreeWidget;
class TSQLModel;
class TSQLRestServerDB;

// A broken assumption of the program, named by unit and line.
class EAssertionFailed : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// An analysis session: a folder holding the session database, and the session's artifacts.
// Nothing makes a session active or gives it a folder yet, so NewSession only warns.
class TAASession {
public:
  TAASession() = default;
  // Frees the database server, then the model.
  ~TAASession();
  TAASession(const TAASession &) = delete;
  TAASession &operator=(const TAASession &) = delete;

  // A new session; AFolder is not kept.
  static std::unique_ptr<TAASession> Make(const QString &AFolder);
  // No effect.
  static void CloseSessions() {}

  // Opens (creating when new) the session database of the folder. Warns "Session manager
  // deactivated" when the session is not active; throws EAssertionFailed without a folder.
  void NewSession();
  // Builds the session model (CreateSessionModel).
  void CreateModel();
  // Frees the model, and the database server that works through it.
  void CloseModel();
  // No effect.
  void Load(const QString &) {}
  void Save(const QString &) {}
  void UpdateVT(QTreeWidget *) {}
  void SynchronizeVT(QTreeWidget *) {}
  // Always true.
  bool IsCanClose() const { return true; }

  bool Active() const { return FActive; }
  QString Folder() const { return FFolder; }
  TSQLModel *Model() const { return FModel.get(); }
  TSQLRestServerDB *Client() const { return FClient.get(); }
  int AACount() const { return FAACount; }
  const TAAList &Artifacts() const { return FAAS; }

private:
  friend class TAASessionProbe;

  bool FActive = false;
  QString FFolder;
  std::unique_ptr<TSQLModel> FModel;
  std::unique_ptr<TSQLRestServerDB> FClient;
  int FAACount = 0;
  TAAList FAAS;
};
