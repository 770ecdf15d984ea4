#include "caldav_client.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

#include "almaquin_version.h"
#include "dav_xml.h"

namespace {

// A server that neither answers nor fails within this time is taken as unreachable.
constexpr int TransferTimeoutMs = 30000;
// Redirects followed while looking for the calendars (/.well-known/caldav).
constexpr int MaxRedirects = 5;

std::string Std(const QString& text) { return text.toStdString(); }

QString Host(const QUrl& url) { return url.host().isEmpty() ? url.toString() : url.host(); }

// The address as a folder, so that relative names resolve inside it.
QUrl AsFolder(QUrl url) {
  QString path = url.path();
  if (!path.endsWith(QLatin1Char('/'))) url.setPath(path + QLatin1Char('/'));
  return url;
}

bool SameResource(const QUrl& a, const QUrl& b) {
  return AsFolder(a).adjusted(QUrl::NormalizePathSegments) ==
         AsFolder(b).adjusted(QUrl::NormalizePathSegments);
}

}  // namespace

QByteArray HttpAnswer::Header(const QByteArray& name) const {
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

CalDavClient::CalDavClient(ServerAccount account)
    : account_(std::move(account)), network_(std::make_unique<QNetworkAccessManager>()) {
  const QString problem = PlainHttpProblem(account_.Url, account_.PlainHttpHost);
  if (!problem.isEmpty()) throw SyncError(SyncError::Kind::Refused, Std(problem));
  collection_ = AsFolder(account_.Url);
}

CalDavClient::~CalDavClient() = default;

void CalDavClient::SetCollection(const QUrl& collection) { collection_ = AsFolder(collection); }

std::string CalDavClient::Address() const { return Std(collection_.toString()); }

QUrl CalDavClient::Resolved(const QString& href) const {
  return collection_.resolved(QUrl(href, QUrl::TolerantMode));
}

HttpAnswer CalDavClient::Request(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                 const QList<std::pair<QByteArray, QByteArray>>& headers) {
  const QString problem = PlainHttpProblem(url, account_.PlainHttpHost);
  if (!problem.isEmpty()) throw SyncError(SyncError::Kind::Refused, Std(problem));
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(TransferTimeoutMs);
  request.setRawHeader("User-Agent", "Almaquin/" ALMAQUIN_VERSION);
  // Sent with the first request: a server that asks first costs a round trip each time.
  if (!account_.User.isEmpty() || !account_.Password.isEmpty())
    request.setRawHeader("Authorization",
                         "Basic " + (account_.User + QLatin1Char(':') + account_.Password)
                                        .toUtf8()
                                        .toBase64());
  if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/xml; charset=utf-8"));
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  ++requests_;

  QNetworkReply* reply = network_->sendCustomRequest(request, verb, body);
  QEventLoop loop;
  bool tooLarge = false;
  QString certificateProblem;
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                   [&](qint64 received, qint64 total) {
                     if (received > MaxAnswerBytes || total > MaxAnswerBytes) {
                       tooLarge = true;
                       reply->abort();
                     }
                   });
  QObject::connect(reply, &QNetworkReply::sslErrors, &loop,
                   [&](const QList<QSslError>& errors) {
                     // Never ignored: the reply fails with them.
                     if (!errors.isEmpty()) certificateProblem = errors.first().errorString();
                   });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  // Deleted when control is back in an event loop; read until then.
  reply->deleteLater();

  if (tooLarge)
    throw SyncError(SyncError::Kind::Server,
                    Std(QStringLiteral("The answer of %1 was larger than %2 MB: nothing was "
                                       "taken from it.")
                            .arg(Host(url))
                            .arg(MaxAnswerBytes >> 20)));
  const QNetworkReply::NetworkError error = reply->error();
  if (!certificateProblem.isEmpty() || error == QNetworkReply::SslHandshakeFailedError)
    throw SyncError(SyncError::Kind::Refused,
                    Std(QStringLiteral("The certificate of %1 is not trusted by this system (%2): "
                                       "nothing was sent to it.")
                            .arg(Host(url), certificateProblem.isEmpty() ? reply->errorString()
                                                                         : certificateProblem)));
  HttpAnswer answer;
  answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (answer.Status == 0) {
    throw SyncError(SyncError::Kind::Offline,
                    Std(QStringLiteral("Offline: %1 cannot be reached (%2).")
                            .arg(Host(url), reply->errorString())));
  }
  answer.Body = reply->readAll();
  if (answer.Body.size() > MaxAnswerBytes)
    throw SyncError(SyncError::Kind::Server,
                    Std(QStringLiteral("The answer of %1 was larger than %2 MB: nothing was "
                                       "taken from it.")
                            .arg(Host(url))
                            .arg(MaxAnswerBytes >> 20)));
  for (const QNetworkReply::RawHeaderPair& header : reply->rawHeaderPairs())
    answer.Headers.emplaceBack(header.first, header.second);
  if (answer.Status == 401)
    throw SyncError(SyncError::Kind::Refused,
                    Std(QStringLiteral("%1 refused the user name or password.").arg(Host(url))));
  if (answer.Status == 403)
    throw SyncError(SyncError::Kind::Refused,
                    Std(QStringLiteral("%1 does not allow this user to %2 %3.")
                            .arg(Host(url), QString::fromLatin1(verb), url.path())));
  return answer;
}

void CalDavClient::Unexpected(const QByteArray& verb, const QUrl& url, const HttpAnswer& answer) {
  if (answer.Status == 404 || answer.Status == 410)
    throw SyncError(SyncError::Kind::Missing,
                    Std(QStringLiteral("%1 has no calendar at %2 (it may have been deleted).")
                            .arg(Host(url), url.path())));
  throw SyncError(SyncError::Kind::Server,
                  Std(QStringLiteral("%1 answered %2 to %3 %4: not what a calendar server says.")
                          .arg(Host(url))
                          .arg(answer.Status)
                          .arg(QString::fromLatin1(verb), url.path())));
}

HttpAnswer CalDavClient::Propfind(const QUrl& url, int depth, const QByteArray& body) {
  return Request("PROPFIND", url, body, {{"Depth", QByteArray::number(depth)}});
}

std::vector<CalendarChoice> CalDavClient::FindCalendars(QUrl* home) {
  const QByteArray body = PropfindBody(
      {QStringLiteral("resourcetype"), QStringLiteral("displayname"),
       QStringLiteral("current-user-principal")},
      {QStringLiteral("calendar-home-set"), QStringLiteral("supported-calendar-component-set")});
  QUrl start = AsFolder(account_.Url);
  HttpAnswer answer = Propfind(start, 0, body);
  // Not a DAV resource: the host's well-known address leads to it (RFC 6764).
  if (answer.Status != 207) {
    QUrl known = start;
    known.setPath(QStringLiteral("/.well-known/caldav"));
    known.setQuery(QString());
    for (int hop = 0; hop <= MaxRedirects; ++hop) {
      answer = Propfind(known, 0, body);
      if (answer.Status < 300 || answer.Status > 399) break;
      const QUrl next = known.resolved(QUrl(QString::fromUtf8(answer.Header("Location"))));
      if (known.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))
        throw SyncError(SyncError::Kind::Refused,
                        Std(QStringLiteral("%1 sends the calendar to an unencrypted address.")
                                .arg(Host(known))));
      known = next;
    }
    if (answer.Status != 207)
      throw SyncError(SyncError::Kind::Server,
                      Std(QStringLiteral("%1 is not a calendar (CalDAV) server: it answered %2.")
                              .arg(account_.Url.toString())
                              .arg(answer.Status)));
    start = known;
  }
  const MultiStatus self = ReadMultiStatus(answer.Body);
  collection_ = AsFolder(start);
  for (const DavResponse& response : self.Responses) {
    if (response.IsCalendar) return {{start, response.DisplayName}};
  }
  QStringList homes, principals;
  for (const DavResponse& response : self.Responses) {
    homes << response.HomeSetHrefs;
    principals << response.PrincipalHrefs;
  }
  if (homes.isEmpty() && !principals.isEmpty()) {
    const QUrl principal = start.resolved(QUrl(principals.first()));
    const HttpAnswer principalAnswer =
        Propfind(principal, 0, PropfindBody({}, {QStringLiteral("calendar-home-set")}));
    if (principalAnswer.Status != 207) Unexpected("PROPFIND", principal, principalAnswer);
    for (const DavResponse& response : ReadMultiStatus(principalAnswer.Body).Responses)
      homes << response.HomeSetHrefs;
  }
  if (homes.isEmpty())
    throw SyncError(SyncError::Kind::Server,
                    Std(QStringLiteral("%1 names no calendars for this user.")
                            .arg(account_.Url.toString())));
  const QUrl homeUrl = AsFolder(start.resolved(QUrl(homes.first())));
  if (home != nullptr) *home = homeUrl;
  const HttpAnswer list = Propfind(homeUrl, 1, body);
  if (list.Status != 207) Unexpected("PROPFIND", homeUrl, list);
  std::vector<CalendarChoice> calendars;
  for (const DavResponse& response : ReadMultiStatus(list.Body).Responses) {
    if (!response.IsCalendar || (response.HasComponentSet && !response.TakesEvents)) continue;
    const QUrl url = AsFolder(homeUrl.resolved(QUrl(response.Href)));
    if (SameResource(url, homeUrl)) continue;
    calendars.push_back({url, response.DisplayName});
  }
  return calendars;
}

QUrl CalDavClient::MakeCalendar(const QUrl& home, const QString& displayName) {
  QUrl url = AsFolder(home).resolved(QUrl(QStringLiteral("almaquin-notes/")));
  const HttpAnswer answer = Request("MKCALENDAR", url, MakeCalendarBody(displayName));
  if (answer.Status != 201 && answer.Status != 200) Unexpected("MKCALENDAR", url, answer);
  return url;
}

RemoteChanges CalDavClient::ListByCTag(const std::string& ctag) {
  const HttpAnswer self =
      Propfind(collection_, 0, PropfindBody({}, {}, {QStringLiteral("getctag")}));
  if (self.Status != 207) Unexpected("PROPFIND", collection_, self);
  RemoteChanges changes;
  for (const DavResponse& response : ReadMultiStatus(self.Body).Responses)
    if (!response.CTag.isEmpty()) changes.CTag = Std(response.CTag);
  if (!changes.CTag.empty() && changes.CTag == ctag) {
    changes.Unchanged = true;
    return changes;
  }
  const HttpAnswer list = Propfind(collection_, 1, PropfindBody({QStringLiteral("getetag")}, {}));
  if (list.Status != 207) Unexpected("PROPFIND", collection_, list);
  changes.Complete = true;
  for (const DavResponse& response : ReadMultiStatus(list.Body).Responses) {
    const QUrl url = Resolved(response.Href);
    if (SameResource(url, collection_) || response.IsCollection) continue;
    changes.Items.push_back({Std(url.path()), Std(response.ETag)});
  }
  return changes;
}

RemoteChanges CalDavClient::ChangesSince(const std::string& token, const std::string& ctag) {
  // A server without sync tokens was seen before: its ctag tells the same in one request.
  if (token.empty() && !ctag.empty()) return ListByCTag(ctag);
  HttpAnswer answer = Request("REPORT", collection_,
                              SyncCollectionBody(QString::fromStdString(token)), {{"Depth", "1"}});
  bool complete = token.empty();
  if (!token.empty() && (answer.Status == 403 || answer.Status == 409 || answer.Status == 400)) {
    // The token expired (valid-sync-token): everything again.
    answer = Request("REPORT", collection_, SyncCollectionBody(QString()), {{"Depth", "1"}});
    complete = true;
  }
  if (answer.Status == 404 || answer.Status == 410) Unexpected("REPORT", collection_, answer);
  if (answer.Status != 207) return ListByCTag(ctag);
  const MultiStatus status = ReadMultiStatus(answer.Body);
  RemoteChanges changes;
  changes.Complete = complete;
  changes.Token = Std(status.SyncToken);
  for (const DavResponse& response : status.Responses) {
    const QUrl url = Resolved(response.Href);
    if (SameResource(url, collection_)) continue;
    if (response.Status == 404)
      changes.Removed.push_back(Std(url.path()));
    else
      changes.Items.push_back({Std(url.path()), Std(response.ETag)});
  }
  if (changes.Token.empty() && !complete) changes.Complete = false;
  return changes;
}

std::vector<RemoteData> CalDavClient::Fetch(const std::vector<std::string>& hrefs) {
  if (hrefs.empty()) return {};
  QStringList paths;
  for (const std::string& href : hrefs) paths << QString::fromStdString(href);
  const HttpAnswer answer =
      Request("REPORT", collection_, MultigetBody(paths), {{"Depth", "1"}});
  if (answer.Status != 207) Unexpected("REPORT", collection_, answer);
  std::vector<RemoteData> items;
  for (const DavResponse& response : ReadMultiStatus(answer.Body).Responses) {
    if (response.Status == 404 || response.CalendarData.isEmpty()) continue;
    items.push_back({Std(Resolved(response.Href).path()), Std(response.ETag),
                     response.CalendarData.toStdString()});
  }
  return items;
}

std::string CalDavClient::HrefOf(const std::string& fileName) const {
  return Std(collection_.resolved(QUrl(QString::fromStdString(fileName))).path());
}

WriteResult CalDavClient::Put(const std::string& href, const std::string& data,
                              const std::string& ifMatch) {
  const QUrl url = Resolved(QString::fromStdString(href));
  QList<std::pair<QByteArray, QByteArray>> headers = {
      {"Content-Type", "text/calendar; charset=utf-8"}};
  if (ifMatch.empty())
    headers.emplaceBack("If-None-Match", "*");
  else
    headers.emplaceBack("If-Match", QByteArray::fromStdString(ifMatch));
  const HttpAnswer answer = Request("PUT", url, QByteArray::fromStdString(data), headers);
  if (answer.Status == 412) return {WriteOutcome::Conflict, {}};
  if (answer.Status < 200 || answer.Status > 299) Unexpected("PUT", url, answer);
  return {WriteOutcome::Done, answer.Header("ETag").toStdString()};
}

WriteResult CalDavClient::Delete(const std::string& href, const std::string& ifMatch) {
  const QUrl url = Resolved(QString::fromStdString(href));
  QList<std::pair<QByteArray, QByteArray>> headers;
  if (!ifMatch.empty()) headers.emplaceBack("If-Match", QByteArray::fromStdString(ifMatch));
  const HttpAnswer answer = Request("DELETE", url, {}, headers);
  if (answer.Status == 412) return {WriteOutcome::Conflict, {}};
  if (answer.Status == 404 || answer.Status == 410) return {WriteOutcome::Missing, {}};
  if (answer.Status < 200 || answer.Status > 299) Unexpected("DELETE", url, answer);
  return {WriteOutcome::Done, {}};
}
