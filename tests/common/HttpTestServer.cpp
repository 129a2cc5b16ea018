/*
 * A local HTTP server for tests that runs on its own thread. The constructor moves a TServerWorker
 * there and waits until it listens on 127.0.0.1. Each connection is read up to the end of its
 * headers; Route then answers with fixed REST replies or, under /g/, from the JSON store, which
 * keeps an iterator per collection. TState is shared between the test thread and the worker under
 * its Lock. It holds the store, the logged requests, and a fault that SetFault arms to drop,
 * delay, cut or replace the next answers.
 */
#include "common/HttpTestServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

using json = nlohmann::ordered_json;

// An answer before encoding; a non-empty Location becomes a redirect header.
struct TAnswer {
  int Status = 200;
  QByteArray Reason = "OK";
  QByteArray Type = "application/json";
  QByteArray Body;
  QByteArray Location;
};

TAnswer Json(const json &AValue, int AStatus = 200, const QByteArray &AReason = "OK")
{
  return {AStatus, AReason, "application/json; charset=utf-8", QByteArray::fromStdString(AValue.dump()), {}};
}

TAnswer NotFound()
{
  return Json({{"error", "not found"}}, 404, "Not Found");
}

std::string Decoded(const QByteArray &AText)
{
  return QByteArray::fromPercentEncoding(AText).toStdString();
}

TAnswer Store(THttpTestServer::TState &AState, const QByteArray &APath)
{
  // Without a "dbs" key an empty object stands in, so every lookup below ends in 404.
  const json &dbs = AState.Store.contains("dbs") ? AState.Store["dbs"] : json::object();
  if (APath == "db.names") {
    json names = json::array();
    for (const auto &db : dbs.items())
      names.push_back(db.key());
    return Json({{"names", names}});
  }
  // Paths have the form "db.coll.command", and only db and coll are percent-decoded: with
  // LDSFixture, "films.reviews.elnum" gives {"elnum":4}.
  const qsizetype dot = APath.indexOf('.');
  if (dot < 0)
    return NotFound();
  const std::string db = Decoded(APath.left(dot));
  const QByteArray rest = APath.mid(dot + 1);
  if (!dbs.contains(db))
    return NotFound();
  if (rest == "cnames") {
    json names = json::array();
    for (const auto &coll : dbs[db].items())
      names.push_back(coll.key());
    return Json({{"cnames", names}});
  }
  const qsizetype dot2 = rest.indexOf('.');
  if (dot2 < 0)
    return NotFound();
  const std::string coll = Decoded(rest.left(dot2));
  const QByteArray command = QByteArray::fromPercentEncoding(rest.mid(dot2 + 1));
  if (!dbs[db].contains(coll))
    return NotFound();
  const json &elements = dbs[db][coll];
  const int count = int(elements.size());
  // Each collection has its own iterator, a window [first, second) that "iter|from,n" sets and
  // "iter|next" consumes.
  auto &iterator = AState.Iterators[db + "." + coll];
  if (command == "elnum")
    return Json({{"elnum", count}});
  if (!command.startsWith("iter|"))
    return NotFound();
  const QByteArray arg = command.mid(5);
  if (arg == "next") {
    // Past the end of the window or of the collection, next answers JSON null: after "iter|1,2" it
    // returns elements 1 and 2, then null.
    if (iterator.first >= iterator.second || iterator.first >= count)
      return Json(nullptr);
    return Json(elements[size_t(iterator.first++)]);
  }
  const qsizetype colon = arg.indexOf(':');
  // colon > 0, so a leading colon is not read as a slice.
  if (colon > 0) {
    // A slice "a:b" holds the elements a to b-1; anything after b is the query's own.
    const int from = arg.left(colon).toInt();
    QByteArray end = arg.mid(colon + 1);
    qsizetype digits = 0;
    while (digits < end.size() && std::isdigit(static_cast<unsigned char>(end[digits])))
      ++digits;
    // Only the leading digits of b count, and b is capped at the element count: "1:3&x" on 4
    // elements gives elements 1 and 2, and a negative a starts from 0.
    const int to = std::min(end.left(digits).toInt(), count);
    json slice = json::array();
    for (int i = std::max(from, 0); i < to; ++i)
      slice.push_back(elements[size_t(i)]);
    return Json({{"slice", slice}});
  }
  const QList<QByteArray> parts = arg.split(',');
  bool okFrom = false, okCount = false;
  const int from = parts.value(0).toInt(&okFrom);
  const int n = parts.value(1).toInt(&okCount);
  // A bad pair, or a start outside the collection, is answered with status 200 and plain text
  // rather than JSON; n is not checked, because next stops at the collection's end anyway.
  if (!okFrom || !okCount || from < 0 || from >= count)
    return {200, "OK", "text/plain", "Index out of range", {}};
  iterator = {from, from + n};
  return Json({{"iter", from}});
}

TAnswer Route(THttpTestServer::TState &AState, const QByteArray &ATarget)
{
  // Login and logout always succeed.
  if (ATarget.startsWith("/login/?") || ATarget == "/logout")
    return Json({{"result", "ok"}});
  if (ATarget.startsWith("/g/"))
    return Store(AState, ATarget.mid(3));
  // ordered_json keeps the keys in written order, so they come out unsorted, along with non-ASCII
  // text.
  if (ATarget == "/rest/object")
    return Json(json::parse(R"({"zeta":1,"alpha":[1,2],"mid":{"text":"été"}})"));
  if (ATarget == "/rest/array")
    return {200, "OK", "application/json", "[3, 2, 1]", {}};
  if (ATarget == "/rest/text")
    return {200, "OK", "text/plain; charset=utf-8", "plain words, not JSON", {}};
  // One redirect points to a relative path, the next to a file URL.
  if (ATarget == "/rest/redirect")
    return {302, "Found", "text/plain", "moved", "/rest/object"};
  if (ATarget == "/rest/redirect-file")
    return {302, "Found", "text/plain", "moved", "file:///etc/hostname"};
  // The full request target is echoed back.
  if (ATarget.startsWith("/rest/echo"))
    return Json({{"path", ATarget.toStdString()}});
  return NotFound();
}

QByteArray Encode(const TAnswer &AAnswer)
{
  // Content-Length is the body's byte count, and Connection: close means the socket ends with the
  // answer.
  QByteArray head = "HTTP/1.1 " + QByteArray::number(AAnswer.Status) + ' ' + AAnswer.Reason + "\r\n";
  head += "Content-Type: " + AAnswer.Type + "\r\n";
  head += "Content-Length: " + QByteArray::number(AAnswer.Body.size()) + "\r\n";
  if (!AAnswer.Location.isEmpty())
    head += "Location: " + AAnswer.Location + "\r\n";
  head += "X-Test-Server: baxel\r\nConnection: close\r\n\r\n";
  return head + AAnswer.Body;
}

} // namespace

class TServerWorker : public QObject {
public:
  explicit TServerWorker(std::shared_ptr<THttpTestServer::TState> AState) : FState(std::move(AState)) {}

  quint16 Listen(quint16 APort)
  {
    FServer = new QTcpServer(this);
    // Several connections may be pending at once, so all of them are taken.
    connect(FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = FServer->nextPendingConnection())
        Serve(socket);
    });
    // Gives 0 on failure; with APort 0 the system picks a free port, and serverPort reports it.
    return FServer->listen(QHostAddress::LocalHost, APort) ? FServer->serverPort() : 0;
  }

private:
  void Serve(QTcpSocket *ASocket)
  {
    // The socket deletes itself once the client disconnects.
    connect(ASocket, &QTcpSocket::disconnected, ASocket, &QObject::deleteLater);
    connect(ASocket, &QTcpSocket::readyRead, ASocket, [this, ASocket] {
      // Bytes are gathered per socket until the blank line that ends the headers; any body is
      // ignored.
      QByteArray &buffer = FBuffers[ASocket];
      buffer += ASocket->readAll();
      const qsizetype end = buffer.indexOf("\r\n\r\n");
      if (end < 0)
        return;
      // Lines split on '\n' keep a trailing '\r', which trimmed removes; a first line "GET /x
      // HTTP/1.1" yields "GET" and "/x".
      const QList<QByteArray> lines = buffer.left(end).split('\n');
      FBuffers.remove(ASocket);
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      THttpTestServer::TRequest request{first.value(0), first.value(1), {}};
      for (const QByteArray &line : lines.mid(1))
        if (line.toLower().startsWith("accept:"))
          request.Accept = line.mid(7).trimmed();
      Answer(ASocket, request);
    });
  }

  void Answer(QTcpSocket *ASocket, const THttpTestServer::TRequest &ARequest)
  {
    THttpTestServer::TFault fault = THttpTestServer::TFault::None;
    int delay = 0;
    TAnswer answer;
    {
      // Logging, taking the fault and routing share one lock, because tests read and set the state
      // from their own thread.
      std::lock_guard lock(FState->Lock);
      FState->Requests.push_back(ARequest);
      // A negative FaultCount never runs out, while a positive one counts down: SetFault(Drop, 2)
      // drops two requests, then answers are normal again.
      if (FState->FaultCount != 0) {
        fault = FState->Fault;
        delay = FState->DelayMs;
        if (FState->FaultCount > 0)
          --FState->FaultCount;
      }
      answer = Route(*FState, ARequest.Target);
    }
    switch (fault) {
    // Drop and Endless send nothing built here, so they return early.
    case THttpTestServer::TFault::Drop: ASocket->abort(); return;
    case THttpTestServer::TFault::ErrorStatus:
      answer = Json({{"error", "the store failed"}}, 500, "Internal Server Error");
      break;
    case THttpTestServer::TFault::NotJSON:
      answer = {200, "OK", "text/html", "<html><body>Not JSON at all</body></html>", {}};
      break;
    case THttpTestServer::TFault::Large:
      answer = {200, "OK", "text/plain", QByteArray(THttpTestServer::LargeAnswerBytes, 'x'), {}};
      break;
    case THttpTestServer::TFault::Deep:
      // Deep keeps the routed status and headers but swaps the body for DeepLevels nested empty
      // arrays.
      answer.Body = QByteArray(THttpTestServer::DeepLevels, '[') + QByteArray(THttpTestServer::DeepLevels, ']');
      break;
    case THttpTestServer::TFault::Endless: SendEndless(ASocket); return;
    default: break;
    }
    QByteArray bytes = Encode(answer);
    if (fault == THttpTestServer::TFault::Short)
      bytes.chop(answer.Body.size() / 2 + 1);
    // The QPointer lets a delayed send skip a socket deleted in the meantime.
    const QPointer<QTcpSocket> socket(ASocket);
    auto send = [socket, bytes] {
      if (!socket)
        return;
      socket->write(bytes);
      socket->disconnectFromHost();
    };
    if (fault == THttpTestServer::TFault::Delay)
      QTimer::singleShot(delay, ASocket, send);
    else
      send();
  }

  // A body without a length, sent as fast as the client reads it until it goes.
  static void SendEndless(QTcpSocket *ASocket)
  {
    ASocket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
    const QByteArray chunk(1 << 16, 'y');
    auto more = [ASocket, chunk] {
      // Writes 64 KiB chunks while less than 1 MiB waits to be sent; each bytesWritten calls this
      // again, so the stream stops only when the client disconnects.
      while (ASocket->state() == QAbstractSocket::ConnectedState && ASocket->bytesToWrite() < (1 << 20))
        ASocket->write(chunk);
    };
    connect(ASocket, &QTcpSocket::bytesWritten, ASocket, more);
    more();
  }

  std::shared_ptr<THttpTestServer::TState> FState;
  QTcpServer *FServer = nullptr;
  QHash<QTcpSocket *, QByteArray> FBuffers;
};

THttpTestServer::THttpTestServer(nlohmann::ordered_json AStore, quint16 APort)
  : FState(std::make_shared<TState>())
{
  FState->Store = std::move(AStore);
  FWorker = new TServerWorker(FState);
  FWorker->moveToThread(&FThread);
  FThread.start();
  // BlockingQueuedConnection makes the constructor wait until the worker, on its own thread, has
  // set FPort.
  QMetaObject::invokeMethod(
      FWorker, [this, APort] { FPort = FWorker->Listen(APort); }, Qt::BlockingQueuedConnection);
}

THttpTestServer::~THttpTestServer()
{
  // The worker, and the server it parents, are deleted on their own thread before that thread
  // stops.
  QMetaObject::invokeMethod(
      FWorker, [this] { delete FWorker; }, Qt::BlockingQueuedConnection);
  FThread.quit();
  FThread.wait();
}

QString THttpTestServer::BaseUrl() const
{
  return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

void THttpTestServer::SetFault(TFault AFault, int ACount, int ADelayMs)
{
  std::lock_guard lock(FState->Lock);
  FState->Fault = AFault;
  // None also clears the count, so no fault stays armed.
  FState->FaultCount = AFault == TFault::None ? 0 : ACount;
  FState->DelayMs = ADelayMs;
}

std::vector<THttpTestServer::TRequest> THttpTestServer::Requests() const
{
  std::lock_guard lock(FState->Lock);
  // Returns a copy, so the caller can read it without holding the lock.
  return FState->Requests;
}

QStringList THttpTestServer::Targets() const
{
  QStringList targets;
  // Targets are read as Latin-1 bytes.
  for (const TRequest &request : Requests())
    targets.append(QString::fromLatin1(request.Target));
  return targets;
}

void THttpTestServer::ClearRequests()
{
  std::lock_guard lock(FState->Lock);
  FState->Requests.clear();
}

nlohmann::ordered_json LDSFixture()
{
  // Two databases whose records mix value types, key casing and missing fields; music.ratings ends
  // with a bare number.
  return nlohmann::ordered_json::parse(R"({"dbs": {
    "films": {
      "reviews": [
        {"id": "r1", "score": 1.99, "helpfulness": "3/4", "text": "Too long"},
        {"id": "r2", "score": "2", "helpfulness": "1/4", "tags": ["a", "b", "c"]},
        {"id": "r3", "score": 4.99, "helpfulness": "5/4", "nested": [[1, 2], {"k": null}]},
        {"id": "r4", "score": 5, "helpfulness": "0/3", "ok": true}
      ],
      "people": [
        {"Nick": "A", "Friends": ["B", "C"]},
        {"nick": "B", "friends": ["A"]},
        {"Nick": "C", "Friends": []}
      ]
    },
    "music": {
      "albums": [{"title": "One"}, {"score": "inf"}],
      "ratings": [
        {"score": "inf", "helpfulness": "1/2"},
        {"score": 3, "helpfulness": "x"},
        {"score": 2, "helpfulness": "1/2"},
        7
      ]
    }
  }})");
}
