#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;
class TIniFile;
class TKXFeedback;
class THttpWaitWindow;

// The Accept header of every request.
extern const char *const HttpAcceptHeader;

// "Settings.ini" section and key of the transfer timeout in seconds (default 30).
extern const char *const HttpSettingsSection;
constexpr int HttpDefaultTimeoutSeconds = 30;
// The transfer timeout in ms from ASettings (none: the default); at least one second.
int HttpTimeoutMs(const TIniFile *ASettings);
// Key "MaxAnswerMB" of the same section: the largest answer taken, in MB (default 32).
constexpr int HttpDefaultMaxAnswerMB = 32;
// The largest answer in bytes from ASettings (none: the default); at least 1 MB.
qint64 HttpMaxAnswerBytes(const TIniFile *ASettings);

// One answer as it arrived, whatever its status.
struct THttpResponse {
  QUrl Url; // the address that answered, after redirects
  int StatusCode = 0;
  QString StatusText;
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  // The body parsed as JSON with members in document order; none when it is not JSON or is
  // nested too deep, JSONError then saying the latter.
  std::optional<nlohmann::ordered_json> JSON;
  QString JSONError;

  bool IsSuccess() const { return StatusCode >= 200 && StatusCode < 300; }
  // One "name=value" line per header, in arrival order.
  QStringList HeaderLines() const;
  // The body (its first AMaxBytes when >= 0) as text: the charset of Content-Type, UTF-8 otherwise.
  QString Content(qsizetype AMaxBytes = -1) const;
};

// At most this much of an answer is shown in a window.
constexpr qsizetype HttpShownBytes = 1 << 20;
// The text a window shows for AResponse: with AAsJSON and a JSON body, its JSON text (AIndent < 0:
// on one line), else the body as text; at most HttpShownBytes of it, then a line saying how
// much was left out.
QString HttpShownText(const THttpResponse &AResponse, bool AAsJSON, int AIndent);

// A request that got no answer. Message() names the address and the reason.
class EHttpError : public std::runtime_error {
public:
  // TooLarge: past the client's MaxAnswerBytes; Incomplete: the transfer ended before the whole
  // answer arrived.
  enum TKind { Address, Transport, Timeout, Cancelled, TooLarge, Incomplete };
  EHttpError(TKind AKind, const QUrl &AUrl, const QString &AReason);
  TKind Kind() const { return FKind; }
  QUrl Url() const { return FUrl; }
  QString Reason() const { return FReason; }
  QString Message() const;

private:
  TKind FKind;
  QUrl FUrl;
  QString FReason;
};

// ABase followed by AResource, one "/" between them. Only absolute http and https addresses
// with a host are accepted; anything else raises EHttpError (Address).
QUrl HttpJoinUrl(const QString &ABase, const QString &AResource);
// Fills AResponse.JSON from its body; AResponse.JSONError names its address when the body is
// nested too deep to be read.
void HttpParseJSON(THttpResponse &AResponse);

// GET requests that the caller waits for: redirects followed, the Accept header above, bounded
// by the transfer timeout and by MaxAnswerBytes (checked while the answer streams in: past it the
// transfer is ended and nothing kept). While waiting, events other than user input are processed, so the
// program stays painted; after WaitWindowDelayMs an application-modal window names the address
// and offers "Cancel", which cancels the request's feedback. Answers with any status are returned;
// no answer raises EHttpError.
class THttpClient : public QObject {
  Q_OBJECT
public:
  explicit THttpClient(QObject *AParent = nullptr);
  ~THttpClient() override;

  int TimeoutMs = HttpDefaultTimeoutSeconds * 1000;
  qint64 MaxAnswerBytes = qint64(HttpDefaultMaxAnswerMB) << 20;
  int WaitWindowDelayMs = 500;

  // A cancel of AFeedback (may be null: the client's own) ends the wait within CancelPollMs;
  // Get then raises Cancelled.
  THttpResponse Get(const QUrl &AUrl, TKXFeedback *AFeedback = nullptr);
  static constexpr int CancelPollMs = 50;
  bool IsWaiting() const { return FReply != nullptr; }
  // The wait window; none before it first showed.
  QWidget *WaitWindow() const;

signals:
  // A request was sent and is waited for.
  void RequestStarted(const QUrl &AUrl);
  // The wait window is showing.
  void WaitWindowShown();

private:
  friend class THttpWaitWindow;
  // Cancels the request waited for and ends it now; nothing without one.
  void CancelWaiting();
  // Ends the request waited for when its feedback was canceled.
  void AbortWhenCanceled();

  QNetworkAccessManager *FManager;
  QNetworkReply *FReply = nullptr;
  TKXFeedback *FFeedback = nullptr;
  bool FCancelled = false;
  std::unique_ptr<THttpWaitWindow> FWindow;
};
