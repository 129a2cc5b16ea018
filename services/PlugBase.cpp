/*
 * Loads plug-in libraries one at a time, asks each for a JSON description, saves that text and the
 * registry to description files, then unloads it. AddFromFolder starts Walk over a folder tree,
 * and Walk hands each library lying inside the tree to AddFromDLL. AddFromDLL loads with all
 * symbols bound, calls PluginSystemInit with the host callback, copies and frees the description,
 * parses it into a TPlugDescription kept in FPlugDescrs by GUID, and leaves PluginSystemDone and
 * unloading to TLoadedPlugin on every exit. Problems go to the optional log through Report.
 */
#include "services/PlugBase.h"

#include "services/PlugCallBack.h"
#include "services/PlugDescr.h"
#include "services/PlugEntity.h"

#include "platform/JsonReader.h"
#include "platform/SafeSave.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <stdexcept>

namespace {

// Unloads the library on every exit, after PluginSystemDone once Init has run.
class TLoadedPlugin {
public:
  explicit TLoadedPlugin(QLibrary &ALibrary) : FLibrary(ALibrary) {}
  ~TLoadedPlugin()
  {
    if (Done)
      Done();
    FLibrary.unload();
  }
  TLoadedPlugin(const TLoadedPlugin &) = delete;
  TLoadedPlugin &operator=(const TLoadedPlugin &) = delete;

  // Stays null until all three exports are found, so a library that lacks one is unloaded without
  // PluginSystemDone.
  TPluginSystemDone Done = nullptr;

private:
  QLibrary &FLibrary;
};

// Needs a separator after ARoot: with root "/p", "/p/a.so" is inside but "/pq/a.so" is not.
bool IsInside(const QString &ARoot, const QString &APath)
{
  return APath == ARoot || APath.startsWith(ARoot + '/');
}

// Writes each UTF-16 unit low byte first after the BOM: "A" becomes FF FE 41 00. A character
// outside the BMP goes out as its two surrogate units.
QByteArray Utf16LEWithBOM(const QString &AText)
{
  QByteArray bytes("\xFF\xFE", 2);
  bytes.reserve(2 + AText.size() * 2);
  for (const QChar c : AText) {
    bytes.append(char(c.unicode() & 0xFF));
    bytes.append(char(c.unicode() >> 8));
  }
  return bytes;
}

} // namespace

TPlugBase::TPlugBase(const QString &ADescrFolder, IPlugLog *ALog) : FDescrFolder(ADescrFolder), FLog(ALog)
{}

TPlugBase::~TPlugBase() = default;

TPlugDescription &TPlugBase::Plugin(int Ind) const
{
  // With two descriptions, Ind 2 or -1 throws; nothing is clamped.
  if (Ind < 0 || Ind >= PluginsCount())
    throw std::out_of_range(QString("List index out of bounds (%1)").arg(Ind).toStdString());
  return *FPlugDescrs[size_t(Ind)];
}

void TPlugBase::RunPSBTest()
{
  // Does nothing when no description is kept; each call adds one more entity, held until the base
  // is destroyed.
  if (!FPlugDescrs.empty())
    FPlugEntities.push_back(std::make_unique<TPlugEntity>(FPlugDescrs.front().get(), false));
}

void TPlugBase::Report(const QString &AText)
{
  // Without a log every report is dropped.
  if (!FLog)
    return;
  FLog->AddTimeStamp();
  FLog->AddLogString(AText);
}

void TPlugBase::WriteDescr(const QString &AFileName, const QString &AText)
{
  const QString path = QDir(FDescrFolder).filePath(AFileName);
  // AFileName may hold subfolders ("sub/Alpha_Descr1.txt"), so the parent folder is made first;
  // when that fails nothing is written.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    Report(QString("Cannot write file \"%1\". The folder cannot be made").arg(QDir::toNativeSeparators(path)));
    return;
  }
  const QString error = SaveFileAtomically(path, Utf16LEWithBOM(AText));
  // An empty error text from SaveFileAtomically is taken as success.
  if (!error.isEmpty())
    Report(error);
}

void TPlugBase::AddFromFolder(const QString &APath)
{
  const QFileInfo root(APath);
  // False both for a missing path and for a path that is a file.
  if (!root.isDir()) {
    Report(QString("Plugins folder not found: %1").arg(QDir::toNativeSeparators(APath)));
    return;
  }
  QStringList visited;
  // The canonical root is used for the inside tests, the absolute path for walking, so reported
  // and loaded paths keep the names given.
  Walk(root.canonicalFilePath(), root.absoluteFilePath(), QString(), visited);
}

void TPlugBase::Walk(const QString &ARoot, const QString &AFolder, const QString &ARelative,
                     QStringList &AVisited)
{
  const QString canonical = QFileInfo(AFolder).canonicalFilePath();
  // Canonical paths catch a folder reached twice through links, which would otherwise recurse
  // without end.
  if (AVisited.contains(canonical))
    return;
  AVisited << canonical;
  const QDir folder(AFolder);
  // For relative "sub", "Alpha.so" is described as "sub/Alpha"; at the root the name has no
  // prefix.
  const QString prefix = ARelative.isEmpty() ? QString() : ARelative + '/';
  for (const QFileInfo &file : folder.entryInfoList(QDir::Files, QDir::Name)) {
    if (!file.fileName().endsWith(".so"))
      continue;
    // A link may name a library elsewhere; only what lies below the folder is loaded.
    const QString target = file.canonicalFilePath();
    if (!IsInside(ARoot, target) || !QFileInfo(target).isFile()) {
      Report(QString("Plugin skipped (outside the plugins folder): %1")
                 .arg(QDir::toNativeSeparators(file.filePath())));
      continue;
    }
    AddFromDLL(file.filePath(), prefix + file.completeBaseName());
  }
  for (const QFileInfo &sub : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    if (IsInside(ARoot, sub.canonicalFilePath()))
      Walk(ARoot, sub.filePath(), prefix + sub.fileName(), AVisited);
}

void TPlugBase::AddFromDLL(const QString &APath, const QString &ADescrName)
{
  // completeBaseName drops only the last suffix: "a.b.so" gives "a.b".
  const QString name = ADescrName.isEmpty() ? QFileInfo(APath).completeBaseName() : ADescrName;
  const QString shown = QDir::toNativeSeparators(APath);
  // Every symbol is bound now: one the library lacks fails the load here, not a later call.
  QLibrary library(APath);
  library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!library.load()) {
    // A path that does not exist is skipped without a report; an existing file that fails to load
    // is reported with Qt's error text.
    if (QFileInfo::exists(APath))
      Report("Plugin skipped (it cannot be loaded: " + library.errorString() + "): " + shown);
    return;
  }
  // Declared first, so that the log stays open through PluginSystemDone.
  TPlugLogScope logScope(FLog);
  TLoadedPlugin loaded(library);
  const auto init = reinterpret_cast<TPluginSystemInit>(library.resolve("PluginSystemInit"));
  const auto describe =
      reinterpret_cast<TPluginSystemGetDescription>(library.resolve("PluginSystemGetDescription"));
  const auto done = reinterpret_cast<TPluginSystemDone>(library.resolve("PluginSystemDone"));
  // A missing export ends here without a report; only the unload runs.
  if (!init || !describe || !done)
    return;

  // Set before init runs, so PluginSystemDone follows even when init refuses.
  loaded.Done = done;
  // Zero from PluginSystemInit is a refusal: the library is skipped without a report.
  if (init(&PluginHostCallback) == 0)
    return;
  const char *raw = describe();
  if (!raw) {
    Report(QString("Plugin skipped (no description): %1").arg(shown));
    return;
  }
  // A text in a host block is read no further than the block's end.
  const std::ptrdiff_t size = PlugHostBlockSize(raw);
  // The size is -1 when the text did not come from the host's blocks; then it is read up to its
  // NUL. A 10-byte host block with no NUL yields 10 bytes.
  const QByteArray utf8 =
      size >= 0 ? QByteArray(raw, qsizetype(qstrnlen(raw, size_t(size)))) : QByteArray(raw);
  const QString text = QString::fromUtf8(utf8);
  Report("Reading Plugs Descr: " + text);
  // Frees the text only when it is a host block; any other address is left alone. The bytes were
  // already copied.
  PlugHostFree(const_cast<char *>(raw));
  // Written before parsing, so a description that is then rejected is still on disk.
  WriteDescr(name + "_Descr1.txt", text);

  // Parses the copy, since raw has been freed.
  const TJsonRead read = ReadJson(std::string_view(utf8.constData(), size_t(utf8.size())));
  if (read.Status == TJsonRead::TooDeep) {
    Report("Plugin skipped (" + QString::fromStdString(JsonTooDeepMessage("its description")) + "): " + shown);
    return;
  }
  if (!read) {
    Report(QString("Plugin skipped (description is not JSON): %1").arg(shown));
    return;
  }
  const nlohmann::ordered_json &json = read.Value;
  if (!json.is_object()) {
    Report(QString("Plugin skipped (description is not a JSON object): %1").arg(shown));
    return;
  }
  std::unique_ptr<TPlugDescription> description;
  try {
    description = std::make_unique<TPlugDescription>(APath, json);
  } catch (const EPlugDescrError &e) {
    Report(QString("Plugin skipped (%1): %2").arg(QString::fromUtf8(e.what()), shown));
    return;
  }
  // A description with a GUID already kept replaces the old one in its place, so the indexes of
  // the others stay the same; the old object is destroyed.
  auto same = std::find_if(FPlugDescrs.begin(), FPlugDescrs.end(),
                           [&](const auto &AKept) { return AKept->GUID() == description->GUID(); });
  if (same != FPlugDescrs.end())
    *same = std::move(description);
  else
    FPlugDescrs.push_back(std::move(description));

  QString all;
  // Every kept description, each preceded by CRLF, so the file starts with a line break.
  for (const auto &kept : FPlugDescrs)
    all += "\r\n" + QString::fromStdString(kept->AsJSON());
  WriteDescr(name + "_Descr2.txt", all);
}
