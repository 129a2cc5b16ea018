#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>

#include <nlohmann/json.hpp>

#include <memory>
#include <map>
#include <mutex>
#include <vector>

class TServerWorker;

// A small HTTP/1.1 server on 127.0.0.1 in a thread of its own, for the HTTP client's and the query
// windows' tests.
// It serves a document store from AStore ({"dbs": {db: {collection: [elements]}}}) under the
// routes "/login/", "/logout" and "/g/...", and a few REST routes below "/rest/": "object",
// "array", "text" (not JSON), "redirect" (to "object"), "redirect-file" (to a file: address),
// "echo/..." (the requested target as JSON). Every request is recorded. Faults, set on request,
// apply to the next requests: Short announces more than it sends and closes, Large answers
// LargeAnswerBytes, Endless sends until the client goes, Deep answers JSON nested DeepLevels deep.
class THttpTestServer {
public:
  enum class TFault { None, ErrorStatus, Delay, NotJSON, Drop, Short, Large, Endless, Deep };
  static constexpr int LargeAnswerBytes = 3 << 20;
  static constexpr int DeepLevels = 100000;
  struct TRequest {
    QByteArray Method;
    QByteArray Target; // as sent, still percent-encoded
    QByteArray Accept;
  };

  // APort 0: a port the system picks.
  explicit THttpTestServer(nlohmann::ordered_json AStore = nlohmann::ordered_json::object(),
                           quint16 APort = 0);
  ~THttpTestServer();
  THttpTestServer(const THttpTestServer &) = delete;
  THttpTestServer &operator=(const THttpTestServer &) = delete;

  // 0 when the server could not listen.
  quint16 Port() const { return FPort; }
  // "http://127.0.0.1:port".
  QString BaseUrl() const;

  // The next ACount requests (-1: all) get AFault; Delay answers after ADelayMs.
  void SetFault(TFault AFault, int ACount = -1, int ADelayMs = 0);
  std::vector<TRequest> Requests() const;
  // The targets of the recorded requests, decoded for reading.
  QStringList Targets() const;
  void ClearRequests();

  // Shared with the server thread; guarded by Lock.
  struct TState {
    std::mutex Lock;
    nlohmann::ordered_json Store;
    std::map<std::string, std::pair<int, int>> Iterators; // "db.coll" -> next index, end
    std::vector<TRequest> Requests;
    TFault Fault = TFault::None;
    int FaultCount = 0;
    int DelayMs = 0;
  };

private:
  std::shared_ptr<TState> FState;
  QThread FThread;
  TServerWorker *FWorker = nullptr;
  quint16 FPort = 0;
};

// A small document store: two databases, the first with a collection of reviews (score and
// helpfulness) and one of people (Nick and Friends).
nlohmann::ordered_json LDSFixture();
