/*
 * Saves HOME and five XDG variables, points each into a new temporary folder and creates most of
 * their subfolders, and restores every saved value on destruction. The folder goes away with the
 * object.
 */
#include "TestHome.h"

#include <QDir>

namespace {
const char *const HomeVariables[] = {"HOME",           "XDG_DATA_HOME",  "XDG_CONFIG_HOME",
                                     "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"};
}

TTestHome::TTestHome()
{
  // Saved before anything is set; a variable that was unset reads back as a null array, so the
  // destructor unsets it instead of leaving it empty.
  for (const char *name : HomeVariables)
    FSaved[name] = qgetenv(name);
  const QString root = FDir.path();
  QDir(root).mkpath("Documents");
  QDir(root).mkpath(".local/share");
  QDir(root).mkpath(".config");
  QDir(root).mkpath(".cache");
  qputenv("HOME", root.toLocal8Bit());
  qputenv("XDG_DATA_HOME", (root + "/.local/share").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (root + "/.config").toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (root + "/.cache").toLocal8Bit());
  // This folder is named but not created here, unlike the other four.
  qputenv("XDG_STATE_HOME", (root + "/.local/state").toLocal8Bit());
  qputenv("XDG_DOCUMENTS_DIR", (root + "/Documents").toLocal8Bit());
}

TTestHome::~TTestHome()
{
  for (const auto &[name, value] : FSaved) {
    if (value.isNull())
      qunsetenv(name.constData());
    else
      qputenv(name.constData(), value);
  }
}

QString TTestHome::DocumentsPath() const
{
  return FDir.path() + "/Documents";
}

QString TTestHome::DataPath() const
{
  return FDir.path() + "/.local/share";
}
