/*
 * Performs blocking HTTP GET requests with Qt networking and turns each result into a
 * THttpResponse or an EHttpError. Get runs local event loops while the reply streams in. During
 * that wait it collects the body under the size limit, runs a timeout, polls the caller's feedback
 * for a cancel and, after a delay, shows THttpWaitWindow, whose Cancel calls back into
 * CancelWaiting. FReply and FFeedback describe the one request in flight, so a second Get while
 * one waits is refused. Free helpers read the limits from settings, join addresses, decode bodies
 * by charset and parse them as JSON.
 */
#include "services/KXHttp.h"

#include "core/KXFeedback.h"
#include "platform/IniFile.h"
#include "platform/JsonReader.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

const char *const HttpAcceptHeader = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const char *const HttpSettingsSection = "Network";

// The clamp keeps the product within int: a stored 0 or negative value gives 1000 ms, a huge one
// stops at INT_MAX/1000 seconds so the multiplication cannot overflow, and no settings gives
// 30000.
int HttpTimeoutMs(const TIniFile *ASettings)
{
  const int seconds = ASettings
                          ? ASettings->ReadInteger(HttpSettingsSection, "Timeout", HttpDefaultTimeoutSeconds)
                          : HttpDefaultTimeoutSeconds;
  return std::clamp(seconds, 1, std::numeric_limits<int>::max() / 1000) * 1000;
}

qint64 HttpMaxAnswerBytes(const TIniFile *ASettings)
{
  const int mb = ASettings ? ASettings->ReadInteger(HttpSettingsSection, "MaxAnswerMB", HttpDefaultMaxAnswerMB)
                           : HttpDefaultMaxAnswerMB;
  // The shift turns MB into bytes in 64 bits, so the default 32 gives 33554432; values below 1
  // become 1 MB.
  return qint64(std::max(mb, 1)) << 20;
}

QStringList THttpResponse::HeaderLines() const
{
  QStringList lines;
  for (const auto &header : Headers)
    lines.append(QString::fromLatin1(header.first) + '=' + QString::fromUtf8(header.second));
  return lines;
}

// Only the first Content-Type header is consulted; without a charset, or with one QStringDecoder
// does not know, the text is read as UTF-8. For text/html; charset="ISO-8859-1"; x=y the text
// after the 8 characters of "charset=" is cut at the next ';', trimmed and unquoted, leaving
// ISO-8859-1.
QString THttpResponse::Content(qsizetype AMaxBytes) const
{
  const QByteArray body = AMaxBytes >= 0 ? Body.left(AMaxBytes) : Body;
  for (const auto &header : Headers) {
    if (header.first.compare("content-type", Qt::CaseInsensitive) != 0)
      continue;
    const int at = header.second.toLower().indexOf("charset=");
    if (at < 0)
      break;
    QByteArray charset = header.second.mid(at + 8);
    charset = charset.left(charset.indexOf(';') < 0 ? charset.size() : charset.indexOf(';')).trimmed();
    charset.replace('"', "");
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid())
      return decoder.decode(body);
    break;
  }
  return QString::fromUtf8(body);
}

namespace {

// Below 1024 the count is exact, above it one decimal: 1536 gives "1.5 KB" and HttpShownBytes
// (1048576) gives "1.0 MB".
QString SizeText(qint64 ABytes)
{
  if (ABytes < 1024)
    return QString::number(ABytes) + " bytes";
  if (ABytes < 1024 * 1024)
    return QString::number(double(ABytes) / 1024, 'f', 1) + " KB";
  return QString::number(double(ABytes) / (1024 * 1024), 'f', 1) + " MB";
}

} // namespace

// In the JSON path JsonDumpBounded reports whether it cut; in the text path the raw body size
// decides. The note quotes the body size in bytes in both cases.
QString HttpShownText(const THttpResponse &AResponse, bool AAsJSON, int AIndent)
{
  bool cut = false;
  QString text;
  if (AAsJSON && AResponse.JSON) {
    text = QString::fromStdString(JsonDumpBounded(*AResponse.JSON, AIndent, size_t(HttpShownBytes), &cut));
  } else {
    cut = AResponse.Body.size() > HttpShownBytes;
    text = AResponse.Content(HttpShownBytes);
  }
  if (cut)
    text += "\n\n[Only the first " + SizeText(HttpShownBytes) + " are shown; the answer has " +
            SizeText(AResponse.Body.size()) + ".]";
  return text;
}

// what() holds the display address and reason joined by ": ", which Message returns; kind, address
// and reason are also kept apart for callers that branch on them.
EHttpError::EHttpError(TKind AKind, const QUrl &AUrl, const QString &AReason)
  : std::runtime_error((AUrl.toDisplayString() + ": " + AReason).toStdString()), FKind(AKind), FUrl(AUrl),
    FReason(AReason)
{}

QString EHttpError::Message() const
{
  return QString::fromStdString(what());
}

namespace {

// Requires a valid URL, an http or https scheme in any case, and a non-empty host, so relative
// paths and file: addresses fail.
bool IsWebUrl(const QUrl &AUrl)
{
  const QString scheme = AUrl.scheme().toLower();
  return AUrl.isValid() && (scheme == "http" || scheme == "https") && !AUrl.host().isEmpty();
}

} // namespace

QUrl HttpJoinUrl(const QString &ABase, const QString &AResource)
{
  QString base = ABase.trimmed();
  while (base.endsWith('/'))
    base.chop(1);
  QString resource = AResource.trimmed();
  while (resource.startsWith('/'))
    resource.remove(0, 1);
  const QString text = resource.isEmpty() ? base : base + '/' + resource;
  const QUrl url(text, QUrl::TolerantMode);
  if (!IsWebUrl(url))
    throw EHttpError(EHttpError::Address, url,
                     text.isEmpty() ? QStringLiteral("no address given")
                                    : QStringLiteral("only http and https addresses can be queried"));
  return url;
}

// Earlier results are cleared first so a reused response keeps no stale JSON. Only a too-deep
// failure sets JSONError; other parse failures leave both empty.
void HttpParseJSON(THttpResponse &AResponse)
{
  AResponse.JSON.reset();
  AResponse.JSONError.clear();
  TJsonRead read = ReadJson(std::string_view(AResponse.Body.constData(), size_t(AResponse.Body.size())));
  if (read)
    AResponse.JSON = std::move(read.Value);
  else if (read.Status == TJsonRead::TooDeep)
    AResponse.JSONError = QString::fromStdString(
        JsonTooDeepMessage("The answer of " + AResponse.Url.toDisplayString().toStdString()));
}

// Shown while a request takes long; Esc, the close box and "Cancel" end the request.
class THttpWaitWindow : public QDialog {
public:
  // The window keeps a reference to its client, which owns it through FWindow, so it never
  // outlives the client.
  explicit THttpWaitWindow(THttpClient &AClient) : FClient(AClient)
  {
    setObjectName(QStringLiteral("HttpWaitWindow"));
    setWindowTitle(QStringLiteral("Waiting for an answer"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    Address = new QLabel(this);
    Address->setObjectName(QStringLiteral("Address"));
    Address->setTextFormat(Qt::PlainText);
    layout->addWidget(Address);
    Elapsed = new QLabel(this);
    layout->addWidget(Elapsed);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    layout->addWidget(Cancel, 0, Qt::AlignHCenter);
    connect(Cancel, &QPushButton::clicked, this, [this] { FClient.CancelWaiting(); });
  }

  // Not calling the base keeps Esc and the close box from hiding the dialog; only Get hides it,
  // after the reply finishes.
  void reject() override { FClient.CancelWaiting(); }

  // Whole seconds, truncated: 1999 ms shows as 1 s.
  void ShowElapsed(qint64 AMs) { Elapsed->setText(QStringLiteral("Elapsed time: %1 s").arg(AMs / 1000)); }

  QLabel *Address;
  QLabel *Elapsed;
  QPushButton *Cancel;

private:
  THttpClient &FClient;
};

THttpClient::THttpClient(QObject *AParent) : QObject(AParent), FManager(new QNetworkAccessManager(this))
{}

THttpClient::~THttpClient()
{
  // The reply is aborted so no transfer continues after the client is gone.
  if (FReply)
    FReply->abort();
}

QWidget *THttpClient::WaitWindow() const
{
  return FWindow.get();
}

// The feedback is canceled first so AbortWhenCanceled sees it and aborts now instead of at the
// next poll.
void THttpClient::CancelWaiting()
{
  if (!FReply)
    return;
  FFeedback->Cancel();
  AbortWhenCanceled();
}

void THttpClient::AbortWhenCanceled()
{
  if (!FReply || FCancelled || !FFeedback->IsCanceled())
    return;
  // The flag makes the abort happen once and lets Get raise Cancelled rather than a transport
  // error, since an aborted reply also reports an error.
  FCancelled = true;
  FReply->abort();
}

// Waits in two stages: a loop ignoring user input until the reply finishes or WaitWindowDelayMs
// passes, then, if still unfinished, a loop over all events while the window shows. The outcome is
// then checked in a fixed order (cancel, size, refused redirect, timeout, transport error,
// truncation), and the first that applies is thrown.
THttpResponse THttpClient::Get(const QUrl &AUrl, TKXFeedback *AFeedback)
{
  if (!IsWebUrl(AUrl))
    throw EHttpError(EHttpError::Address, AUrl,
                     QStringLiteral("only http and https addresses can be queried"));
  // A nested Get started by an event handled inside the wait loop is refused here.
  if (FReply)
    throw EHttpError(EHttpError::Transport, AUrl, QStringLiteral("another request is still waited for"));

  QNetworkRequest request(AUrl);
  request.setRawHeader("Accept", HttpAcceptHeader);
  // Redirects are followed, but only to other web addresses.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  FCancelled = false;
  TKXFeedback own;
  // Without a caller's feedback a local one is used, so Cancel still works; FFeedback is cleared
  // before Get returns.
  FFeedback = AFeedback ? AFeedback : &own;
  QNetworkReply *reply = FManager->get(request);
  FReply = reply;
  QUrl refusedTarget;
  // A non-web target is recorded and the reply aborted, so Get reports the refused redirect
  // instead of following it.
  connect(reply, &QNetworkReply::redirected, reply, [&refusedTarget, reply](const QUrl &ATarget) {
    if (IsWebUrl(ATarget)) {
      emit reply->redirectAllowed();
      return;
    }
    refusedTarget = ATarget;
    reply->abort();
  });

  QEventLoop loop;
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The answer is taken as it streams in, so that one past the limit ends before it is kept.
  QByteArray body;
  bool tooLarge = false;
  // take may run many times and does nothing once tooLarge is set. A Content-Length above the
  // limit ends the transfer at the headers, e.g. 40 MB against the default 32 MB; without one, the
  // bytes kept plus those pending are compared.
  auto take = [&] {
    if (tooLarge)
      return;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > MaxAnswerBytes || body.size() + reply->bytesAvailable() > MaxAnswerBytes) {
      tooLarge = true;
      body.clear();
      reply->abort();
      return;
    }
    body += reply->readAll();
  };
  // Connected to metaDataChanged too, so the announced length is checked as soon as the headers
  // arrive.
  connect(reply, &QNetworkReply::metaDataChanged, &loop, take);
  connect(reply, &QNetworkReply::readyRead, &loop, take);
  bool timedOut = false;
  QTimer timeout;
  timeout.setSingleShot(true);
  connect(&timeout, &QTimer::timeout, reply, [&] {
    timedOut = true;
    reply->abort();
  });
  // The timeout spans the whole transfer, not the gaps between packets.
  timeout.start(TimeoutMs);
  // The feedback may be canceled from anywhere: it is looked at now and then.
  QTimer cancelPoll;
  connect(&cancelPoll, &QTimer::timeout, reply, [this] { AbortWhenCanceled(); });
  cancelPoll.start(CancelPollMs);
  bool showWindow = false;
  QTimer windowDelay;
  windowDelay.setSingleShot(true);
  // Quits only the first loop; showWindow tells this exit apart from the reply finishing.
  connect(&windowDelay, &QTimer::timeout, &loop, [&] {
    showWindow = true;
    loop.quit();
  });
  // A negative delay counts as 0.
  windowDelay.start(std::max(WaitWindowDelayMs, 0));
  QElapsedTimer clock;
  clock.start();
  emit RequestStarted(AUrl);
  // A feedback already canceled ends the request before any loop starts.
  AbortWhenCanceled();

  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!reply->isFinished() && showWindow) {
    // Created on first need and reused by later requests.
    if (!FWindow)
      FWindow = std::make_unique<THttpWaitWindow>(*this);
    FWindow->Address->setText(QStringLiteral("Waiting for %1").arg(AUrl.toDisplayString()));
    FWindow->ShowElapsed(clock.elapsed());
    // tick is a local, so its updates stop when this block ends.
    QTimer tick;
    connect(&tick, &QTimer::timeout, FWindow.get(), [&] { FWindow->ShowElapsed(clock.elapsed()); });
    tick.start(1000);
    FWindow->show();
    FWindow->raise();
    emit WaitWindowShown();
    // The window is application-modal: input reaches only its Cancel button.
    if (!reply->isFinished())
      loop.exec(QEventLoop::AllEvents);
    FWindow->hide();
  }
  timeout.stop();
  cancelPoll.stop();
  // Cleared before any throw below, so IsWaiting turns false and the next Get is accepted whatever
  // the outcome.
  FReply = nullptr;
  FFeedback = nullptr;
  // On every exit, exceptions included, the guard disconnects the reply, so lambdas capturing
  // locals of Get never run afterwards, and schedules its deletion.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> done(reply, [](QNetworkReply *AReply) {
    AReply->disconnect();
    AReply->deleteLater();
  });

  // Checked first because a cancel aborts the reply, which also shows as an error.
  if (FCancelled)
    throw EHttpError(EHttpError::Cancelled, AUrl, QStringLiteral("the request was cancelled"));
  if (tooLarge)
    throw EHttpError(EHttpError::TooLarge, AUrl,
                     "the answer is larger than " + QString::number(MaxAnswerBytes >> 20) +
                         " MB, the limit set by MaxAnswerMB in the [Network] section of Settings.ini");
  // A redirect to another scheme may end the reply without the redirected signal.
  if (refusedTarget.isEmpty()) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = QUrl::fromEncoded(reply->rawHeader("Location"));
    // The Location is resolved against the reply's address, so a relative target counts as web.
    if (status >= 300 && status < 400 && !target.isEmpty() && !IsWebUrl(reply->url().resolved(target)))
      refusedTarget = reply->url().resolved(target);
  }
  if (!refusedTarget.isEmpty())
    throw EHttpError(EHttpError::Address, AUrl,
                     QStringLiteral("redirected to %1, which is not an http or https address")
                         .arg(refusedTarget.toDisplayString()));
  if (timedOut)
    throw EHttpError(EHttpError::Timeout, AUrl,
                     QStringLiteral("no answer within %1 s").arg(QString::number(TimeoutMs / 1000.0)));
  THttpResponse response;
  response.StatusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // An error without an HTTP status means no answer at all; with a status such as 404 the answer
  // is returned.
  if (reply->error() != QNetworkReply::NoError && response.StatusCode == 0)
    throw EHttpError(EHttpError::Transport, AUrl, reply->errorString());
  response.Url = reply->url();
  response.StatusText =
      QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
  response.Headers = reply->rawHeaderPairs();
  // A last take collects bytes left after the final readyRead; they can still push the body past
  // the limit.
  take();
  if (tooLarge)
    throw EHttpError(EHttpError::TooLarge, AUrl,
                     "the answer is larger than " + QString::number(MaxAnswerBytes >> 20) +
                         " MB, the limit set by MaxAnswerMB in the [Network] section of Settings.ini");
  // A connection that ends early leaves an answer cut short: the length it announced (when the
  // body is not compressed) or a transport error after the headers tells.
  bool lengthKnown = false;
  const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lengthKnown);
  // With Content-Encoding the announced length counts encoded bytes, so the comparison is skipped.
  const bool compressed = !reply->rawHeader("Content-Encoding").isEmpty();
  if (lengthKnown && !compressed && body.size() < announced)
    throw EHttpError(EHttpError::Incomplete, AUrl,
                     "the connection closed after " + QString::number(body.size()) + " of the " +
                         QString::number(announced) + " bytes of the answer");
  // Codes below ProxyConnectionRefusedError are connection-level errors; HTTP-level ones such as
  // 404 keep the answer.
  if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ProxyConnectionRefusedError)
    throw EHttpError(EHttpError::Incomplete, AUrl,
                     "the answer was cut short after " + QString::number(body.size()) + " bytes: " +
                         reply->errorString());
  response.Body = std::move(body);
  // Parsed whatever the status, so an error answer with a JSON body still carries JSON.
  HttpParseJSON(response);
  return response;
}
