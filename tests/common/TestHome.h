#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>

// Points HOME and the XDG folders at a fresh temporary folder for its lifetime, so that
// nothing a test does reaches the real home folder. Restores the previous values on destruction.
class TTestHome {
public:
  TTestHome();
  ~TTestHome();
  TTestHome(const TTestHome &) = delete;
  TTestHome &operator=(const TTestHome &) = delete;

  QString Path() const { return FDir.path(); }
  // The folder QStandardPaths reports as the documents folder (created).
  QString DocumentsPath() const;
  // The local application-data folder (XDG_DATA_HOME, created).
  QString DataPath() const;

private:
  QTemporaryDir FDir;
  std::map<QByteArray, QByteArray> FSaved;
};
