/*
 * Reads and writes a project's settings as XML: the editor pages with the active page index, the
 * breakpoints and the watch expressions. It also turns stored page paths into absolute paths and
 * checks them. WriteProjectConfig and ReadProjectConfig work on bytes. The Load and Save functions
 * add file access and put the file name into the error messages. ReadProjectConfig fills a local
 * copy and hands it over only when the whole document has been read, so a failed read leaves the
 * caller's config as it was.
 */
#include "scripting/ide/UDwsIdeConfig.h"

#include "platform/RegularFile.h"
#include "platform/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

bool ToInt(const QString &AText, int &AValue)
{
  bool ok = false;
  // Surrounding spaces are allowed, and AValue changes only when the text parses.
  const int value = AText.trimmed().toInt(&ok);
  if (ok)
    AValue = value;
  return ok;
}

bool ToBool(const QString &AText, bool &AValue)
{
  // Accepts true, false, 1 and 0 in any letter case; any other text leaves AValue untouched and
  // fails.
  const QString text = AText.trimmed().toLower();
  if (text == QLatin1String("true") || text == QLatin1String("1"))
    AValue = true;
  else if (text == QLatin1String("false") || text == QLatin1String("0"))
    AValue = false;
  else
    return false;
  return true;
}

QString NotANumber(const QString &AElement, const QString &AText)
{
  return QStringLiteral("'%1' is not a valid value of %2").arg(AText, AElement);
}

// A text element whose carriage returns survive: a reader turns a raw one into a line feed.
void WriteText(QXmlStreamWriter &AWriter, const QString &AName, const QString &AText)
{
  if (!AText.contains(u'\r')) {
    AWriter.writeTextElement(AName, AText);
    return;
  }
  AWriter.writeStartElement(AName);
  // Each CR becomes a &#13; reference between the parts. For example, "a\r\nb" is written as "a",
  // then &#13;, then "\nb", so a reader gets the CR back.
  const QStringList parts = AText.split(u'\r');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0)
      AWriter.writeEntityReference(QStringLiteral("#13"));
    if (!parts[i].isEmpty())
      AWriter.writeCharacters(parts[i]);
  }
  AWriter.writeEndElement();
}

} // namespace

QByteArray WriteProjectConfig(const TProjectConfig &AConfig)
{
  QByteArray body;
  QXmlStreamWriter w(&body);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartElement("ProjectConfig");
  w.writeStartElement("EditorPages");
  for (const TProjectPage &page : AConfig.EditorPages) {
    w.writeStartElement("EditorPage");
    w.writeAttribute("name", page.Name);
    WriteText(w, "FileName", page.FileName);
    w.writeEndElement();
  }
  // The active index is written inside EditorPages, and the reader looks for it only there.
  w.writeTextElement("ActivePageIndex", QString::number(AConfig.ActivePageIndex));
  w.writeEndElement();
  w.writeStartElement("Breakpoints");
  for (const TProjectBreakpoint &bp : AConfig.Breakpoints) {
    w.writeStartElement("Breakpoint");
    WriteText(w, "SourceName", bp.SourceName);
    w.writeTextElement("LineNum", QString::number(bp.LineNum));
    w.writeTextElement("Enabled", bp.Enabled ? QStringLiteral("true") : QStringLiteral("false"));
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeStartElement("Watches");
  for (const QString &watch : AConfig.Watches) {
    w.writeStartElement("Watch");
    WriteText(w, "Expression", watch);
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  // The writer's own declaration would name an encoding; this one gives the version alone.
  return QByteArray("<?xml version=\"1.0\"?>\n") + body.trimmed() + '\n';
}

bool ReadProjectConfig(const QByteArray &AData, TProjectConfig &AConfig, QString &AError)
{
  QXmlStreamReader r(AData);
  TProjectConfig config;
  bool sawActive = false;
  // The first element must be ProjectConfig. A parse error is reported with its line; any other
  // root gives "Not a project file".
  if (!r.readNextStartElement() || r.name() != QLatin1String("ProjectConfig")) {
    AError = r.hasError() ? QStringLiteral("%1 (line %2)").arg(r.errorString(), QString::number(r.lineNumber()))
                          : QStringLiteral("Not a project file");
    return false;
  }
  // At every level, elements with unknown names are skipped, so extra content neither fails the
  // read nor adds data.
  while (r.readNextStartElement()) {
    if (r.name() == QLatin1String("EditorPages")) {
      while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("EditorPage")) {
          TProjectPage page;
          page.Name = r.attributes().value("name").toString();
          while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("FileName"))
              page.FileName = r.readElementText();
            else
              r.skipCurrentElement();
          }
          config.EditorPages.push_back(page);
        } else if (r.name() == QLatin1String("ActivePageIndex")) {
          const QString text = r.readElementText();
          // A non-numeric index fails the whole read rather than falling back to a default.
          if (!ToInt(text, config.ActivePageIndex)) {
            AError = NotANumber("ActivePageIndex", text);
            return false;
          }
          sawActive = true;
        } else {
          r.skipCurrentElement();
        }
      }
    } else if (r.name() == QLatin1String("Breakpoints")) {
      while (r.readNextStartElement()) {
        if (r.name() != QLatin1String("Breakpoint")) {
          r.skipCurrentElement();
          continue;
        }
        TProjectBreakpoint bp;
        QString line, enabled;
        while (r.readNextStartElement()) {
          if (r.name() == QLatin1String("SourceName"))
            bp.SourceName = r.readElementText();
          else if (r.name() == QLatin1String("LineNum"))
            line = r.readElementText();
          else if (r.name() == QLatin1String("Enabled"))
            enabled = r.readElementText();
          else
            r.skipCurrentElement();
        }
        // A missing LineNum or Enabled leaves its text empty, which fails here. For example, with
        // no LineNum the error reads "'' is not a valid value of LineNum".
        if (!ToInt(line, bp.LineNum)) {
          AError = NotANumber("LineNum", line);
          return false;
        }
        if (!ToBool(enabled, bp.Enabled)) {
          AError = NotANumber("Enabled", enabled);
          return false;
        }
        config.Breakpoints.push_back(bp);
      }
    } else if (r.name() == QLatin1String("Watches")) {
      while (r.readNextStartElement()) {
        if (r.name() != QLatin1String("Watch")) {
          r.skipCurrentElement();
          continue;
        }
        QString expression;
        while (r.readNextStartElement()) {
          if (r.name() == QLatin1String("Expression"))
            expression = r.readElementText();
          else
            r.skipCurrentElement();
        }
        // A watch with no Expression element is still kept, as an empty string.
        config.Watches.push_back(expression);
      }
    } else {
      r.skipCurrentElement();
    }
  }
  // The loop also ends on a parse error, so a damaged document is caught here with its line
  // number.
  if (r.hasError()) {
    AError = QStringLiteral("%1 (line %2)").arg(r.errorString(), QString::number(r.lineNumber()));
    return false;
  }
  if (!sawActive)
    config.ActivePageIndex = -1;
  AConfig = std::move(config);
  return true;
}

bool LoadProjectConfigFile(const QString &AFileName, TProjectConfig &AConfig, QString &AError)
{
  QByteArray data;
  switch (ReadRegularFile(AFileName, MaxProjectFileBytes, data, AError)) {
  case TRegularFileRead::Read: break;
  case TRegularFileRead::Missing:
    AError = QStringLiteral("Project file does not exist (") + AFileName + u')';
    return false;
  // For any other outcome the function returns false, with AError as ReadRegularFile left it.
  default: return false;
  }
  if (ReadProjectConfig(data, AConfig, AError))
    return true;
  // The parser's message is wrapped with the file name, for example "Cannot read project file
  // "p.xml": Not a project file".
  AError = QStringLiteral("Cannot read project file \"%1\": %2").arg(AFileName, AError);
  return false;
}

QString SaveProjectConfigFile(const QString &AFileName, const TProjectConfig &AConfig)
{
  return SaveFileAtomically(AFileName, WriteProjectConfig(AConfig));
}

QString ScriptsRelativePath(const QString &AScriptsFolder, const QString &APath)
{
  // The path is cleaned first. For example, with folder "/s" and path "/s/lib/../u.dws", the
  // result is "u.dws".
  return QDir(AScriptsFolder).relativeFilePath(QDir::cleanPath(APath));
}

QString ScriptsAbsolutePath(const QString &AScriptsFolder, const QString &AStored)
{
  QString stored = AStored;
  stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QDir::cleanPath(AScriptsFolder + QLatin1Char('/') + stored);
}

QString ResolveProjectPage(const QString &AScriptsFolder, const QString &AProjectFolder, const QString &AStored,
                           QString &AError)
{
  AError.clear();
  const QString path = ScriptsAbsolutePath(AScriptsFolder, AStored);
  const QFileInfo info(path);
  // A page that does not exist yields an empty path with an empty error, which a caller can tell
  // apart from a refused page.
  if (!info.exists())
    return {};
  // Canonical paths resolve links and "..", so the check below applies to where the file really
  // is.
  const QString real = info.canonicalFilePath();
  const auto inside = [&real](const QString &AFolder) {
    const QString folder = QFileInfo(AFolder).canonicalFilePath();
    // The slash keeps "/s" from matching "/s2/x". A folder that does not exist has an empty
    // canonical path and holds nothing.
    return !folder.isEmpty() && real.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
  };
  if (!inside(AProjectFolder) && !inside(AScriptsFolder)) {
    AError = QStringLiteral("The page \"") + AStored +
             QStringLiteral("\" lies outside the project's folder and the scripts folder");
    return {};
  }
  if (!info.isFile()) {
    AError = QStringLiteral("The page \"") + AStored + QStringLiteral("\" is not a regular file");
    return {};
  }
  if (info.size() > MaxProjectPageBytes) {
    // The limit is shown in whole megabytes by shifting right by 20 bits.
    AError = QStringLiteral("The page \"") + AStored + QStringLiteral("\" is larger than ") +
             QString::number(MaxProjectPageBytes >> 20) + QStringLiteral(" MB");
    return {};
  }
  // The cleaned path is returned, not the canonical one.
  return path;
}

QString BaseFileName(const QString &AFileName)
{
  QString name = AFileName;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  // A dot at position 0 is not treated as an extension dot, so ".profile" stays whole, while
  // "C:\dir\x.dws" gives "x".
  return dot > 0 ? name.left(dot) : name;
}

QString ProjectSourceName(const QString &AProjectFile)
{
  const QFileInfo info(AProjectFile);
  const QString folder = info.path();
  // The source file sits next to the project file. For example, "/p/game.xml" gives "/p/game.dws".
  return QDir(folder).filePath(BaseFileName(AProjectFile) + QStringLiteral(".dws"));
}

QString MakeUniqueFileName(const QString &AFileName, const std::function<bool(const QString &)> &ATaken)
{
  QString name = AFileName;
  int counter = 0;
  while (ATaken(name)) {
    ++counter;
    const QFileInfo info(name);
    QString base = BaseFileName(name);
    // Trailing digits are stripped before the counter is added. For example, if "page.dws" and
    // "page1.dws" are both taken, the second pass turns "page1" into "page" and yields
    // "page2.dws".
    while (!base.isEmpty() && base.back().isDigit())
      base.chop(1);
    // The extension is whatever follows the base name, so "a.tar.gz" keeps ".gz" and the base
    // "a.tar".
    const QString ext = info.fileName().mid(BaseFileName(name).size());
    name = QDir(info.path()).filePath(base + QString::number(counter) + ext);
  }
  return name;
}
