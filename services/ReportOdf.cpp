/*
 * Repairs the tables in an OpenDocument text package written from a QTextDocument. FixOdfTables
 * collects the document's tables depth-first and unpacks the zip package with ReadZip. It parses
 * content.xml and pairs each QTextTable with the table:table element at the same index, and
 * RebuildTable then regroups that table's rows. The package is written again with WriteZip,
 * keeping the entries in their order. A mismatch in counts, layout or archive structure returns
 * false before AOdt is assigned.
 */
#include "services/ReportOdf.h"

#include <QDomDocument>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtEndian>

#include <zlib.h>

#include <optional>
#include <vector>

namespace {

// Rows and tables are matched by this namespace and their local name, not by the prefix the file
// uses.
const QString TableNS = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
// Largest uncompressed size Inflate allocates for. The size is read from the archive itself, so it
// is capped before the buffer is made.
constexpr qint64 MaxEntrySize = 512LL * 1024 * 1024;

struct TZipEntry {
  QString Name;
  QByteArray Data;
};

quint32 Read32(const QByteArray &AData, qsizetype AAt)
{
  return qFromLittleEndian<quint32>(AData.constData() + AAt);
}

quint16 Read16(const QByteArray &AData, qsizetype AAt)
{
  return qFromLittleEndian<quint16>(AData.constData() + AAt);
}

// Inflates raw deflate data (negative window bits: no zlib header, as in zip entries) into exactly
// ASize bytes in one call. Anything but a complete stream that fills the buffer exactly gives
// nullopt, e.g. 100 bytes out when 120 were declared.
std::optional<QByteArray> Inflate(const QByteArray &AData, qint64 ASize)
{
  if (ASize < 0 || ASize > MaxEntrySize)
    return std::nullopt;
  QByteArray out(qsizetype(ASize), Qt::Uninitialized);
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AData.constData()));
  stream.avail_in = uInt(AData.size());
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = uInt(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const bool whole = result == Z_STREAM_END && stream.total_out == uLong(ASize);
  inflateEnd(&stream);
  return whole ? std::optional<QByteArray>(out) : std::nullopt;
}

// One-shot raw deflate. deflateBound sizes the buffer so Z_FINISH can complete in one call, and
// the buffer is then cut to the bytes written; any failure gives an empty array.
QByteArray Deflate(const QByteArray &AData)
{
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  QByteArray out(qsizetype(deflateBound(&stream, uLong(AData.size()))), Qt::Uninitialized);
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AData.constData()));
  stream.avail_in = uInt(AData.size());
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = uInt(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(qsizetype(stream.total_out));
  deflateEnd(&stream);
  return result == Z_STREAM_END ? out : QByteArray();
}

// The entries of a zip archive through its central directory; none when it is not one.
std::optional<std::vector<TZipEntry>> ReadZip(const QByteArray &AZip)
{
  // The end record is at least 22 bytes and may be followed by an archive comment, so its
  // signature is searched backwards from the last place it can start.
  constexpr int EndSize = 22;
  qsizetype end = AZip.size() - EndSize;
  while (end >= 0 && Read32(AZip, end) != 0x06054b50)
    --end;
  if (end < 0)
    return std::nullopt;
  // Entry count is at offset 10 of the end record, and the central directory's offset is at 16.
  const int count = Read16(AZip, end + 10);
  qsizetype at = Read32(AZip, end + 16);
  std::vector<TZipEntry> entries;
  for (int i = 0; i < count; ++i) {
    // Each central header needs its 46 fixed bytes before the end record and must start with its
    // signature.
    if (at + 46 > end || Read32(AZip, at) != 0x02014b50)
      return std::nullopt;
    const int method = Read16(AZip, at + 10);
    const quint32 packed = Read32(AZip, at + 20);
    const quint32 size = Read32(AZip, at + 24);
    const int nameLength = Read16(AZip, at + 28);
    // The next header follows this one's name, extra field and comment, whose lengths are at 28,
    // 30 and 32.
    const qsizetype next = at + 46 + nameLength + Read16(AZip, at + 30) + Read16(AZip, at + 32);
    const qsizetype local = Read32(AZip, at + 42);
    if (next > end || local + 30 > AZip.size() || Read32(AZip, local) != 0x04034b50)
      return std::nullopt;
    // The local header's own name and extra lengths decide where the data starts, not the central
    // header's.
    const qsizetype data = local + 30 + Read16(AZip, local + 26) + Read16(AZip, local + 28);
    if (data + qsizetype(packed) > AZip.size())
      return std::nullopt;
    TZipEntry entry;
    entry.Name = QString::fromUtf8(AZip.mid(at + 46, nameLength));
    const QByteArray raw = AZip.mid(data, packed);
    // A stored entry is accepted only when its packed and unpacked sizes agree, and method 8 is
    // inflated; any other method rejects the whole archive.
    if (method == 0 && packed == size)
      entry.Data = raw;
    else if (method == 8) {
      std::optional<QByteArray> inflated = Inflate(raw, size);
      if (!inflated)
        return std::nullopt;
      entry.Data = std::move(*inflated);
    } else
      return std::nullopt;
    entries.push_back(std::move(entry));
    at = next;
  }
  return entries;
}

void Append16(QByteArray &AOut, quint16 AValue)
{
  char bytes[2];
  qToLittleEndian(AValue, bytes);
  AOut.append(bytes, 2);
}

void Append32(QByteArray &AOut, quint32 AValue)
{
  char bytes[4];
  qToLittleEndian(AValue, bytes);
  AOut.append(bytes, 4);
}

// A zip archive of AEntries in their order; "mimetype" is stored as it is, as the format asks.
QByteArray WriteZip(const std::vector<TZipEntry> &AEntries)
{
  constexpr quint16 DosDate = (1 << 5) | 1; // 1980-01-01
  QByteArray out;
  QByteArray directory;
  for (const TZipEntry &entry : AEntries) {
    const QByteArray name = entry.Name.toUtf8();
    // Only the entry named mimetype is stored; all others are deflated. The CRC is always taken
    // over the uncompressed data.
    const bool store = entry.Name == QLatin1String("mimetype");
    const QByteArray packed = store ? entry.Data : Deflate(entry.Data);
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.Data.constData()), uInt(entry.Data.size())));
    const quint32 offset = quint32(out.size());
    // Fields shared by the local and central headers, from version needed to the extra-field
    // length, which is 0.
    auto common = [&](QByteArray &AOut) {
      Append16(AOut, 20);
      Append16(AOut, 0x0800); // UTF-8 names
      Append16(AOut, store ? 0 : 8);
      Append16(AOut, 0);
      Append16(AOut, DosDate);
      Append32(AOut, crc);
      Append32(AOut, quint32(packed.size()));
      Append32(AOut, quint32(entry.Data.size()));
      Append16(AOut, quint16(name.size()));
      Append16(AOut, 0);
    };
    Append32(out, 0x04034b50);
    common(out);
    out.append(name);
    out.append(packed);
    Append32(directory, 0x02014b50);
    // Version made by, which only the central header carries, comes before the shared fields.
    Append16(directory, 20);
    common(directory);
    Append16(directory, 0); // comment
    Append16(directory, 0); // disk
    Append16(directory, 0); // internal attributes
    Append32(directory, 0); // external attributes
    Append32(directory, offset);
    directory.append(name);
  }
  // The end record holds disk numbers 0, the entry count on this disk and in total, the
  // directory's size and offset, and comment length 0.
  const quint32 start = quint32(out.size());
  out.append(directory);
  Append32(out, 0x06054b50);
  Append16(out, 0);
  Append16(out, 0);
  Append16(out, quint16(AEntries.size()));
  Append16(out, quint16(AEntries.size()));
  Append32(out, quint32(directory.size()));
  Append32(out, start);
  Append16(out, 0);
  return out;
}

// Pre-order walk, so a table comes before the tables nested in it, matching the pre-order in which
// elementsByTagNameNS lists table:table elements.
void CollectTables(QTextFrame *AFrame, std::vector<QTextTable *> &ATables)
{
  for (QTextFrame *child : AFrame->childFrames()) {
    if (auto *table = qobject_cast<QTextTable *>(child))
      ATables.push_back(table);
    CollectTables(child, ATables);
  }
}

// The writer's rows hold, in document order, one element per paragraph of the table (a cell) and
// per frame in it (a nested table). Gathers them by the cell they belong to and lays the rows out
// again, a cell element at each cell's top left and a covered cell at every other place.
bool RebuildTable(QTextTable &ATable, QDomElement &AElement)
{
  // Only table-row children are gathered; column definitions and other children stay where they
  // are.
  std::vector<QDomElement> parts;
  std::vector<QDomElement> rows;
  for (QDomElement row = AElement.firstChildElement(); !row.isNull(); row = row.nextSiblingElement()) {
    if (row.namespaceURI() != TableNS || row.localName() != QLatin1String("table-row"))
      continue;
    rows.push_back(row);
    for (QDomElement part = row.firstChildElement(); !part.isNull(); part = part.nextSiblingElement())
      parts.push_back(part);
  }
  // Iterating the table frame yields each block and each child frame in order, each mapped to the
  // cell holding its first position, so owners[i] is the cell of parts[i].
  std::vector<QTextTableCell> owners;
  for (QTextFrame::iterator it = ATable.begin(); !it.atEnd(); ++it)
    owners.push_back(it.currentFrame() ? ATable.cellAt(it.currentFrame()->firstPosition())
                                       : ATable.cellAt(it.currentBlock().position()));
  // Unequal counts mean the rows do not hold one element per paragraph or frame, so the table is
  // not touched.
  if (owners.size() != parts.size() || rows.empty())
    return false;

  const int columns = ATable.columns();
  // One slot per grid place in row-major order; only the top-left slot of a cell is filled.
  std::vector<QDomElement> cells(size_t(ATable.rows()) * size_t(columns));
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!owners[i].isValid())
      return false;
    QDomElement &cell = cells[size_t(owners[i].row()) * size_t(columns) + size_t(owners[i].column())];
    const bool isCell = parts[i].localName() == QLatin1String("table-cell");
    // Example: a cell with two paragraphs arrives as parts P1 and P2. P1 becomes the cell, and
    // P2's children move into it. When a cell's first part is a nested table, a new table-cell is
    // made to hold it.
    if (cell.isNull()) {
      if (isCell) {
        cell = parts[i];
        continue;
      }
      cell = AElement.ownerDocument().createElementNS(TableNS, QStringLiteral("table:table-cell"));
    }
    if (isCell)
      while (!parts[i].firstChild().isNull())
        cell.appendChild(parts[i].firstChild());
    else
      cell.appendChild(parts[i]);
  }
  for (QDomElement &row : rows)
    AElement.removeChild(row);
  // The cell elements still sit in the removed rows; appending them to the new rows moves them
  // there.
  QDomDocument doc = AElement.ownerDocument();
  for (int r = 0; r < ATable.rows(); ++r) {
    QDomElement row = doc.createElementNS(TableNS, QStringLiteral("table:table-row"));
    for (int c = 0; c < columns; ++c) {
      const QTextTableCell cell = ATable.cellAt(r, c);
      QDomElement &element = cells[size_t(r) * size_t(columns) + size_t(c)];
      // cellAt gives the spanning cell for a covered place, so only its top-left place gets the
      // element. A cell spanning columns 0 and 1 yields a cell, then a covered-table-cell.
      if (cell.row() == r && cell.column() == c) {
        if (element.isNull()) {
          // A place whose cell had no part at all still gets a cell with an empty paragraph.
          element = doc.createElementNS(TableNS, QStringLiteral("table:table-cell"));
          element.appendChild(doc.createElementNS(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0"),
                                                  QStringLiteral("text:p")));
        }
        row.appendChild(element);
      } else
        row.appendChild(doc.createElementNS(TableNS, QStringLiteral("table:covered-table-cell")));
    }
    AElement.appendChild(row);
  }
  return true;
}

} // namespace

bool FixOdfTables(const QTextDocument &ADocument, QByteArray &AOdt)
{
  std::vector<QTextTable *> tables;
  CollectTables(ADocument.rootFrame(), tables);
  // With no tables there is nothing to regroup, and AOdt stays as written.
  if (tables.empty())
    return true;
  std::optional<std::vector<TZipEntry>> entries = ReadZip(AOdt);
  if (!entries)
    return false;
  for (TZipEntry &entry : *entries) {
    if (entry.Name != QLatin1String("content.xml"))
      continue;
    QDomDocument content;
    // Parsed namespace-aware so that namespaceURI and localName are filled in.
    if (!content.setContent(entry.Data, true))
      return false;
    const QDomNodeList found = content.elementsByTagNameNS(TableNS, QStringLiteral("table"));
    // Counts must agree for the index pairing with CollectTables' order to hold.
    if (found.size() != qsizetype(tables.size()))
      return false;
    // Taken before any change: rebuilding moves nested tables, which a live list would follow.
    std::vector<QDomElement> elements;
    for (int i = 0; i < found.size(); ++i)
      elements.push_back(found.at(i).toElement());
    for (size_t i = 0; i < tables.size(); ++i)
      if (!RebuildTable(*tables[i], elements[i]))
        return false;
    // Serialised with no added indentation or line breaks.
    entry.Data = content.toByteArray(-1);
    AOdt = WriteZip(*entries);
    return true;
  }
  // The package has no content.xml.
  return false;
}
