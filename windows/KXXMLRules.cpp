/*
 * Turns a query text into the ontology's rules and the list of rules its query section names, and
 * moves that text through files between this program, a rules editor and an external indexer.
 * SetQuery wraps the two top-level sections in one root, refuses over-deep nesting and parses with
 * QDomDocument. It builds every list in locals, so a failure leaves the previous query untouched.
 * PrepareForEdit writes input.xml and removes output.xml before the editor runs, and LoadCommon
 * reads output.xml back. GenContext and Reindex clear the indexer's stale files and write
 * query.xml and DBPath.txt; RunIndexer then starts the indexer in its own process group, polls it
 * with a bounded wait and leaves the reason for any failure in FLastError.
 */
#include "windows/KXXMLRules.h"

#include "core/KXContextFiles.h"
#include "platform/SafeSave.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QXmlStreamReader>

#include <csignal>
#include <stdexcept>
#include <unistd.h>

// A rule's RType is its position in this list: SetQuery matches the lowercased element name
// against it, and RuleContent reads entries only for positions 0 and 1.
const QStringList RuleTypeTags = {"term", "termcluster", "temporalattribute", "compoundattribute",
                                  "segmentationattribute"};
// Parallel to RuleTypeTags: entry i is the display name of RType i.
const QStringList RuleTypeNames = {"Term", "Term Cluster", "Temporal", "Compaund", "Segmentation"};

namespace {

// error.txt is another program's free text: shown as it is, but only so much of it.
constexpr qint64 MaxErrorBytes = 64 * 1024;
constexpr int MaxErrorChars = 2000;
// Poll interval of RunIndexer, which is how often it reports progress and checks for cancel or
// timeout while the indexer runs.
constexpr int WaitStepMs = 50;
// A query is a few levels deep; the document tree is built and freed by recursion, so a deeper one
// is refused before it is built.
constexpr int MaxQueryDepth = 256;

std::runtime_error Failure(const QString &AText)
{
  return std::runtime_error(AText.toStdString());
}

QString ReadText(const QString &APath)
{
  return QString::fromStdString(DecodeText(ReadFileBytes(APath.toStdString())));
}

void WriteAtomically(const QString &APath, const QByteArray &AData)
{
  // SaveFileAtomically reports a failure as a non-empty message; throwing it here lets GenContext
  // catch it in the same handler as RemoveFile's failures.
  if (const QString error = SaveFileAtomically(APath, AData); !error.isEmpty())
    throw Failure(error);
}

void RemoveFile(const QString &APath)
{
  // A file that is already absent is not an error, so clearing stale results before a first run
  // succeeds.
  if (QFileInfo::exists(APath) && !QFile::remove(APath))
    throw Failure("Cannot delete " + QDir::toNativeSeparators(APath));
}

QString CutText(QString AText)
{
  // Example: a 2500-character text keeps its first 2000 characters and gains one ellipsis
  // character, so LastError stays bounded.
  if (AText.size() > MaxErrorChars) {
    AText.truncate(MaxErrorChars);
    AText += QStringLiteral("…");
  }
  return AText;
}

// The two top-level elements sit side by side; a root of our own makes them one document. An
// XML declaration cannot stand inside it and is dropped (the text is already decoded).
QString Wrapped(const QString &ASource)
{
  QString text = ASource;
  // With a byte-order mark in front, the declaration would not be first in the text and would be
  // left inside the wrapper root.
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  const qsizetype start = text.indexOf(QLatin1String("<?xml"));
  // Only a declaration preceded by nothing but whitespace is dropped; one that appears later in
  // the text is left in place.
  if (start >= 0 && text.left(start).trimmed().isEmpty()) {
    const qsizetype end = text.indexOf(QLatin1String("?>"), start);
    text.remove(0, end < 0 ? text.size() : end + 2);
  }
  // The root name only serves as a container; SetQuery reads its ontology and queryrules children
  // by name.
  return QStringLiteral("<baxelquery>") + text + QStringLiteral("</baxelquery>");
}

// Where AText nests its elements deeper than MaxQueryDepth, as "line L, column C"; empty when it
// does not (or is not well-formed: the document's own parse says where).
QString TooDeepAt(const QString &AText)
{
  // The wrapper root counts as one level, so the query's own elements may nest MaxQueryDepth - 1
  // deep: with 256, the start element that makes the depth 257 is reported.
  QXmlStreamReader xml(AText);
  int depth = 0;
  // After a parse error the reader reports itself at its end, so the loop stops and returns empty,
  // leaving the message to setContent.
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement && ++depth > MaxQueryDepth)
      return QStringLiteral("line %1, column %2")
          .arg(QString::number(xml.lineNumber()), QString::number(xml.columnNumber()));
    if (token == QXmlStreamReader::EndElement)
      --depth;
  }
  return {};
}

// Index of the first rule with each id.
QHash<QString, int> IndexById(const std::vector<std::unique_ptr<TXMLRule>> &ARules)
{
  QHash<QString, int> index;
  index.reserve(qsizetype(ARules.size()));
  // Walking backwards lets an earlier rule overwrite a later one with the same id, so the first
  // one wins: ids a, b, a at 0, 1, 2 end as a→0 and b→1.
  for (size_t i = ARules.size(); i-- > 0;)
    index.insert(ARules[i]->id, int(i));
  return index;
}

QString RuleContent(const QDomNode &ARule, int AType)
{
  // Content is built from the children of the rule's first child node, and only Term (0) and Term
  // Cluster (1) rules have any.
  if (AType != 0 && AType != 1)
    return {};
  QStringList parts;
  const QDomNodeList entries = ARule.firstChild().childNodes();
  for (int i = 0; i < entries.size(); ++i) {
    const QDomElement entry = entries.at(i).toElement();
    // Term entries give the element text (or the node value of a non-element child) with any
    // non-empty proximity appended, e.g. "fire [3] | smoke". Cluster entries give the name and id
    // attributes, e.g. "Smoke [r7]"; a non-element child gives " []".
    if (AType == 0) {
      const QString proximity = entry.attribute(QStringLiteral("proximity"));
      const QString text = entry.isNull() ? entries.at(i).nodeValue() : entry.text();
      parts << (proximity.isEmpty() ? text : text + " [" + proximity + "]");
    } else {
      parts << entry.attribute(QStringLiteral("name")) + " [" + entry.attribute(QStringLiteral("id")) + "]";
    }
  }
  return parts.join(QStringLiteral(" | "));
}

} // namespace

TXMLRules::TXMLRules() = default;
TXMLRules::~TXMLRules() = default;

void TXMLRules::Clear()
{
  FQuerySource.clear();
  RLS.clear();
  FById.clear();
  FRulesInQuery.clear();
  FSubInds.clear();
  FCurrentRule = -1;
}

void TXMLRules::Load(const QString &APath, const TMyProgressProc &)
{
  // The progress callback is unused. A missing path, or a path that is not a file, returns with
  // the query unchanged; a parse failure throws from SetQuery.
  if (!QFileInfo(APath).isFile())
    return;
  SetQuery(ReadText(APath));
}

void TXMLRules::LoadCommon()
{
  Load(GetOutputQueryPath());
}

void TXMLRules::SetQuery(const QString &ASource)
{
  const QString wrapped = Wrapped(ASource);
  // Depth is checked in a streaming pass before the DOM is built, because building and freeing an
  // over-deep tree recurses once per level.
  if (const QString at = TooDeepAt(wrapped); !at.isEmpty())
    throw Failure(QStringLiteral("Invalid query XML: elements nested deeper than %1 levels (%2)")
                      .arg(QString::number(MaxQueryDepth), at));
  QDomDocument doc;
  QString message;
  int line = 0, column = 0;
  // Reported positions refer to the wrapped text, so columns on the first line also count the
  // added root tag.
  if (!doc.setContent(wrapped, &message, &line, &column))
    throw Failure(
        QStringLiteral("Invalid query XML: %1 (line %2, column %3)")
            .arg(message, QString::number(line), QString::number(column)));
  const QDomElement root = doc.documentElement();
  std::vector<std::unique_ptr<TXMLRule>> rules;
  const QDomNodeList ontology = root.firstChildElement(QStringLiteral("ontology")).childNodes();
  // Every child node of ontology becomes a rule, element or not. A non-element or an unknown tag
  // gets RType -1 and so empty content. The rule's position here is its index for FindById and
  // GetRule.
  for (int i = 0; i < ontology.size(); ++i) {
    const QDomNode node = ontology.at(i);
    auto rule = std::make_unique<TXMLRule>();
    const QDomElement element = node.toElement();
    rule->RType = element.isNull() ? -1 : int(RuleTypeTags.indexOf(element.tagName().toLower()));
    rule->Name = element.attribute(QStringLiteral("name"));
    rule->id = element.attribute(QStringLiteral("id"));
    rule->RContent = RuleContent(node, rule->RType);
    // For rules the query section never names, IndexInQuery stays -1 and both flags keep their
    // false defaults.
    rule->IndexInQuery = -1;
    rules.push_back(std::move(rule));
  }
  QHash<QString, int> byId = IndexById(rules);
  std::vector<int> inQuery;
  std::vector<int> sub;
  const QDomNodeList query = root.firstChildElement(QStringLiteral("queryrules")).childNodes();
  // Each queryrules child names an ontology rule by id, and an unknown id throws before anything
  // is committed. A rule named twice appears twice in the query list and keeps the last position
  // as IndexInQuery.
  for (int k = 0; k < query.size(); ++k) {
    const QString id = query.at(k).toElement().attribute(QStringLiteral("id"));
    const int index = byId.value(id, -1);
    if (index < 0)
      throw Failure("QueryRule " + id + "don't exists in Ontology!");
    TXMLRule &rule = *rules[size_t(index)];
    inQuery.push_back(index);
    // The sub-context starts as the whole query: FSubInds holds every query position 0 .. n - 1 in
    // order, and callers may narrow it through SubInds.
    sub.push_back(k);
    rule.IsInQuery = true;
    rule.IsInSub = true;
    rule.IndexInQuery = k;
  }
  // Every check has passed, so only now are the members replaced. The cursor is reset because its
  // old index may not exist in the new list.
  FQuerySource = ASource;
  RLS = std::move(rules);
  FById = std::move(byId);
  FRulesInQuery = std::move(inQuery);
  FSubInds = std::move(sub);
  FCurrentRule = -1;
}

void TXMLRules::SaveQuery(const QString &APath) const
{
  // FQuerySource is the text as given to SetQuery, without the wrapper root, so the editor and the
  // indexer receive the same shape that was loaded.
  WriteAtomically(APath, FQuerySource.toUtf8());
}

void TXMLRules::PrepareForEdit() const
{
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(FFolders.EditorFolder))
    throw Failure("Cannot create the folder " + QDir::toNativeSeparators(FFolders.EditorFolder));
  SaveQuery(GetInputQueryPath());
  // Removing the old output means LoadCommon, which reads output.xml only when it exists, cannot
  // pick up the result of an earlier edit.
  RemoveFile(GetOutputQueryPath());
}

QString TXMLRules::GetInputQueryPath() const
{
  return QDir(FFolders.EditorFolder).filePath(QStringLiteral("input.xml"));
}

QString TXMLRules::GetOutputQueryPath() const
{
  return QDir(FFolders.EditorFolder).filePath(QStringLiteral("output.xml"));
}

void TXMLRules::UpdateDBPath() const
{
  QString folder = QFileInfo(FFolders.ReportsFolder).absoluteFilePath();
  // Trailing separators are cut but a lone "/" is kept, so "/data/reports/" becomes
  // "/data/reports".
  while (folder.size() > 1 && folder.endsWith('/'))
    folder.chop(1);
  WriteAtomically(DBPathPath(), QDir::toNativeSeparators(folder).toUtf8());
}

QString TXMLRules::ErrorPath() const
{
  return QDir(FFolders.IndexerFolder).filePath(QStringLiteral("error.txt"));
}
QString TXMLRules::ContextPath() const
{
  return QDir(FFolders.IndexerFolder).filePath(QStringLiteral("result.cxt"));
}
QString TXMLRules::QueryPath() const
{
  return QDir(FFolders.IndexerFolder).filePath(QStringLiteral("query.xml"));
}
QString TXMLRules::DBPathPath() const
{
  return QDir(FFolders.IndexerFolder).filePath(QStringLiteral("DBPath.txt"));
}

QString TXMLRules::IndexerProgram() const
{
  const QDir dir(FFolders.IndexerFolder);
  // An empty folder setting is refused explicitly, since a QDir of an empty path names the current
  // directory.
  if (FFolders.IndexerFolder.isEmpty() || !dir.exists())
    return {};
  for (const QFileInfo &entry : dir.entryInfoList(QDir::Files, QDir::Name)) {
    // Names are compared lowercased, so "Indexer.EXE" also matches; the first match in name order
    // wins.
    const QString name = entry.fileName().toLower();
    if (name == QLatin1String("indexer") || name == QLatin1String("indexer.exe"))
      return entry.absoluteFilePath();
  }
  return {};
}

QString TXMLRules::GetLastErrorDescr() const
{
  QFile file(ErrorPath());
  // A missing error.txt means the indexer reported no error.
  if (!file.open(QIODevice::ReadOnly))
    return {};
  // At most MaxErrorBytes are read, so a huge file costs no more than that before CutText shortens
  // the decoded text.
  return CutText(QString::fromStdString(DecodeText(file.read(MaxErrorBytes).toStdString())));
}

bool TXMLRules::RunIndexer(const QStringList &AArguments, TKXFeedback *AFeedback)
{
  // Cleared first, so a run that succeeds leaves LastError empty.
  FLastError.clear();
  const QString program = IndexerProgram();
  if (program.isEmpty()) {
    FLastError =
        "No indexer program (indexer or indexer.exe) in " + QDir::toNativeSeparators(FFolders.IndexerFolder);
    return false;
  }
  if (!QFileInfo(program).isExecutable()) {
    FLastError = "The indexer program " + QDir::toNativeSeparators(program) + " is not executable";
    return false;
  }
  QProcess process;
  // A group of its own, so that Stop and the timeout also end what the indexer started.
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
  process.setProgram(program);
  process.setArguments(AArguments);
  process.setWorkingDirectory(QFileInfo(FFolders.IndexerFolder).absoluteFilePath());
  // Input and both outputs go to the null device: nothing is fed to the indexer and whatever it
  // prints is discarded, so only error.txt and the exit status report the outcome.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted()) {
    FLastError = "The indexer could not be started: " + process.errorString();
    return false;
  }
  // Clamped to at least 1 ms, so the progress total is never zero and a non-positive setting still
  // ends the run at the first check.
  const int timeout = std::max(1, FFolders.IndexerTimeoutMs);
  QElapsedTimer clock;
  clock.start();
  // Short waits between progress calls: the progress keeps the window painted and may stop us.
  while (!process.waitForFinished(WaitStepMs)) {
    const qint64 elapsed = clock.elapsed();
    // Progress is elapsed out of timeout milliseconds, capped at the total: with a 300000 ms
    // timeout, 1200 ms elapsed reports (1200, 300000).
    FeedbackProgress(AFeedback, int(std::min<qint64>(elapsed, timeout)), timeout);
    const bool stopped = FeedbackCanceled(AFeedback);
    if (stopped || elapsed >= timeout) {
      // Killing the negative pid ends the whole group set up by setpgid; process.kill and the
      // unbounded wait then reap the indexer itself. With the default timeout the message reads
      // "300.0 s".
      if (const qint64 group = process.processId(); group > 0)
        ::kill(-pid_t(group), SIGKILL);
      process.kill();
      process.waitForFinished(-1);
      FLastError = stopped ? QStringLiteral("The indexer run was cancelled.")
                           : QStringLiteral("The indexer did not finish within %1 s and was stopped.")
                                 .arg(timeout / 1000.0, 0, 'f', 1);
      return false;
    }
  }
  // error.txt is checked before the exit status, so its text wins even when the indexer exited
  // with code 0.
  const QString described = GetLastErrorDescr();
  if (!described.isEmpty()) {
    FLastError = described;
    return false;
  }
  if (process.exitStatus() != QProcess::NormalExit) {
    FLastError = QStringLiteral("The indexer crashed.");
    return false;
  }
  if (process.exitCode() != 0) {
    FLastError = QStringLiteral("The indexer ended with exit code %1.").arg(process.exitCode());
    return false;
  }
  return true;
}

bool TXMLRules::GenContext(TKXFeedback *AFeedback)
{
  try {
    // The old result.cxt and error.txt are removed first so neither can be mistaken for this run's
    // outcome. Any failure while preparing becomes LastError instead of an exception.
    RemoveFile(ContextPath());
    RemoveFile(ErrorPath());
    SaveQuery(QueryPath());
    UpdateDBPath();
  } catch (const std::exception &e) {
    FLastError = QString::fromStdString(e.what());
    return false;
  }
  if (!RunIndexer({}, AFeedback))
    return false;
  // The indexer can exit cleanly without writing output, so a missing result.cxt is treated as a
  // failure.
  if (!QFileInfo(ContextPath()).isFile()) {
    FLastError = "The indexer wrote no " + QDir::toNativeSeparators(ContextPath());
    return false;
  }
  return true;
}

bool TXMLRules::Reindex(TKXFeedback *AFeedback)
{
  try {
    // The update run gets no new query.xml, only a fresh DBPath.txt and a cleared error.txt.
    RemoveFile(ErrorPath());
    UpdateDBPath();
  } catch (const std::exception &e) {
    FLastError = QString::fromStdString(e.what());
    return false;
  }
  return RunIndexer({QStringLiteral("-update")}, AFeedback);
}

int TXMLRules::FindById(const QString &AId) const
{
  return FById.value(AId, -1);
}

TXMLRule *TXMLRules::GetRule(int Ind) const
{
  // An out-of-range index gives null instead of throwing; GetRuleInQuery relies on this for the -1
  // that GetRuleInQueryInd returns.
  return Ind >= 0 && Ind < Count() ? RLS[size_t(Ind)].get() : nullptr;
}

TXMLRule *TXMLRules::GetRuleInQuery(int Ind) const
{
  return GetRule(GetRuleInQueryInd(Ind));
}

int TXMLRules::GetRuleInQueryInd(int Ind) const
{
  // Maps a query position to that rule's ontology index.
  return Ind >= 0 && Ind < CountInQuery() ? FRulesInQuery[size_t(Ind)] : -1;
}

void TXMLRules::SetCurrentRule(int AValue)
{
  if (AValue >= 0 && AValue < Count())
    FCurrentRule = AValue;
}

void TXMLRules::IncCurrent()
{
  // From -1, the first call selects rule 0 when any rules exist; the cursor never moves past the
  // last rule.
  if (FCurrentRule < Count() - 1)
    ++FCurrentRule;
}

void TXMLRules::DecCurrent()
{
  // Stops at 0, and a cursor at -1 stays there.
  if (FCurrentRule > 0)
    --FCurrentRule;
}
