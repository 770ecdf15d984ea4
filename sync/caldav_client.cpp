/*
 * Speaks CalDAV over Qt Network. Each server exchange goes through Request, which sends one
 * request and waits for it in a local QEventLoop. Before sending, Request refuses addresses that
 * plain http may not reach and addresses outside the account's origin, and it attaches Basic
 * credentials. Afterwards it turns network, certificate, size and 401/403 failures into SyncError.
 * FindCalendars discovers calendars from the account address and leaves collection_ on the
 * resource it reached; SetCollection can replace it. ChangesSince, Fetch, Put and Delete then work
 * on collection_, resolving hrefs against it, and MultiStatusOf admits only 207 XML answers.
 */
#include "caldav_client.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <cstdlib>

#include "almaquin_version.h"
#include "dav_xml.h"

namespace {

// A server that neither answers nor fails within this time is taken as unreachable;
// ALMAQUIN_SYNC_TIMEOUT (seconds) sets another, for a slow server or link.
constexpr int DefaultTransferTimeoutMs = 30000;

// Reads the environment on every call, so a change takes effect with the next request. Anything
// but a whole decimal number of seconds from 1 to 3600 falls back to 30 s: "90" gives 90000 ms,
// while "90s", "0", "" or "7200" give 30000.
int TransferTimeoutMs() {
  const char* seconds = std::getenv("ALMAQUIN_SYNC_TIMEOUT");
  if (seconds == nullptr) return DefaultTransferTimeoutMs;
  char* end = nullptr;
  const long value = std::strtol(seconds, &end, 10);
  // end == seconds catches an empty or non-numeric value and *end catches trailing characters; the
  // 3600 cap keeps value * 1000 well inside int.
  if (end == seconds || *end != '\0' || value < 1 || value > 3600) return DefaultTransferTimeoutMs;
  return static_cast<int>(value * 1000);
}
// Redirects followed while looking for the calendars (/.well-known/caldav).
constexpr int MaxRedirects = 5;

std::string Std(const QString& text) { return text.toStdString(); }

// A URL without a host (relative or unparsable) is named by its whole text, so messages still say
// something.
QString Host(const QUrl& url) { return url.host().isEmpty() ? url.toString() : url.host(); }

// Scheme, host and port: where a password may go is decided by all three.
QString Origin(const QUrl& url) {
  const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
  return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
         QString::number(port);
}

// The host as the user wrote it, with its port when it has one: two servers of one host
// differ by their ports.
QString HostAndPort(const QUrl& url) {
  // url.port() is -1 when the address names no port; then only the host is shown.
  return url.port() == -1 ? Host(url) : Host(url) + QLatin1Char(':') + QString::number(url.port());
}

// Used only in error messages; the raw header text is shown, parameters included.
QString ContentType(const HttpAnswer& answer) {
  const QByteArray type = answer.Header("Content-Type");
  return type.isEmpty() ? QStringLiteral("no content type") : QString::fromLatin1(type).trimmed();
}

// A web page where a calendar server's answer was due: a login page, a proxy's error.
bool IsWebPage(const HttpAnswer& answer) {
  // Any type containing "html" counts, text/html and application/xhtml+xml alike. Without such a
  // type, the first 512 bytes are sniffed for an HTML start.
  if (answer.Header("Content-Type").toLower().contains("html")) return true;
  const QByteArray start = answer.Body.left(512).trimmed().toLower();
  return start.startsWith("<!doctype html") || start.startsWith("<html");
}

bool IsXml(const HttpAnswer& answer) {
  const QByteArray type = answer.Header("Content-Type").toLower();
  // Parameters after ';' are dropped, so "application/xml; charset=utf-8" matches. Any type ending
  // in "+xml" is also taken as XML.
  const qsizetype end = type.indexOf(';');
  const QByteArray mime = (end < 0 ? type : type.left(end)).trimmed();
  return mime == "application/xml" || mime == "text/xml" || mime.endsWith("+xml");
}

// The address as a folder, so that relative names resolve inside it.
QUrl AsFolder(QUrl url) {
  // Only a missing slash is added: "/cal" becomes "/cal/", so resolving "a.ics" gives "/cal/a.ics"
  // rather than "/a.ics".
  QString path = url.path();
  if (!path.endsWith(QLatin1Char('/'))) url.setPath(path + QLatin1Char('/'));
  return url;
}

// Both sides get a trailing slash and resolved ".." segments before comparing, so "/cal", "/cal/"
// and "/x/../cal/" count as one resource. Scheme, host, port and query still have to match.
bool SameResource(const QUrl& a, const QUrl& b) {
  return AsFolder(a).adjusted(QUrl::NormalizePathSegments) ==
         AsFolder(b).adjusted(QUrl::NormalizePathSegments);
}

}  // namespace

// Case-insensitive linear search in which the first header of that name wins. An absent header
// gives an empty array, which every caller here treats as "not sent".
QByteArray HttpAnswer::Header(const QByteArray& name) const {
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// The plain-http check runs before anything else, so a barred address never yields an object.
// Until FindCalendars or SetCollection moves it, collection_ is the account address treated as a
// folder.
CalDavClient::CalDavClient(ServerAccount account)
    : account_(std::move(account)), network_(std::make_unique<QNetworkAccessManager>()) {
  const QString problem = PlainHttpProblem(account_.Url, account_.PlainHttpHost);
  if (!problem.isEmpty()) throw SyncError(SyncError::Kind::Refused, Std(problem));
  collection_ = AsFolder(account_.Url);
}

CalDavClient::~CalDavClient() = default;

void CalDavClient::SetCollection(const QUrl& collection) { collection_ = AsFolder(collection); }

std::string CalDavClient::Address() const { return Std(collection_.toString()); }

// An absolute href or path from the server replaces the collection's path; a relative one resolves
// inside the collection folder.
QUrl CalDavClient::Resolved(const QString& href) const {
  return collection_.resolved(QUrl(href, QUrl::TolerantMode));
}

// Runs its checks in this order: the address checks, then sending and waiting, then oversize, TLS,
// timeout, no-answer, broken connection and truncation, and finally 401/403. Any other status, 3xx
// and 404 included, is returned for the caller to judge.
HttpAnswer CalDavClient::Request(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                 const QList<std::pair<QByteArray, QByteArray>>& headers) {
  // Checked again per request, because addresses here can come from server hrefs and redirects
  // rather than from the account.
  const QString problem = PlainHttpProblem(url, account_.PlainHttpHost);
  if (!problem.isEmpty()) throw SyncError(SyncError::Kind::Refused, Std(problem));
  // The user name and password go to the server Url= names and nowhere else: what that
  // server names on another one (an address in its answers, a redirect) is not followed.
  if (Origin(url) != Origin(account_.Url)) ElsewhereRefused(account_.Url, url);
  QNetworkRequest request(url);
  // A 3xx comes back as the answer itself; only FindCalendars follows redirects, by hand and with
  // its own checks.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  // When the limit passes without progress, Qt aborts the reply with OperationCanceledError, which
  // is reported below as Offline.
  request.setTransferTimeout(TransferTimeoutMs());
  request.setRawHeader("User-Agent", "Almaquin/" ALMAQUIN_VERSION);
  // Uncompressed, so that an answer cut off is told by its length: Qt's decompression
  // takes a cut stream as a whole one.
  request.setRawHeader("Accept-Encoding", "identity");
  // Sent with the first request: a server that asks first costs a round trip each time.
  if (!account_.User.isEmpty() || !account_.Password.isEmpty())
    request.setRawHeader("Authorization",
                         "Basic " + (account_.User + QLatin1Char(':') + account_.Password)
                                        .toUtf8()
                                        .toBase64());
  // A body without an explicit type is sent as XML; this covers PROPFIND, REPORT and MKCALENDAR
  // bodies.
  if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/xml; charset=utf-8"));
  // Applied last: setRawHeader replaces an earlier value of the same name, so Put's text/calendar
  // takes the place of the default above.
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  // Counts only requests that passed the address checks; the probe in AnswersPlainHttp is not
  // counted.
  ++requests_;

  // sendCustomRequest is what allows the WebDAV verbs PROPFIND, REPORT and MKCALENDAR alongside
  // PUT and DELETE.
  QNetworkReply* reply = network_->sendCustomRequest(request, verb, body);
  QEventLoop loop;
  bool tooLarge = false;
  QString certificateProblem;
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                   [&](qint64 received, qint64 total) {
                     // Either the bytes received or the announced total can trip the limit; total
                     // is -1 when unknown. A Content-Length of 20 MB therefore aborts before the
                     // body arrives.
                     if (received > MaxAnswerBytes || total > MaxAnswerBytes) {
                       tooLarge = true;
                       reply->abort();
                     }
                   });
  // Only the first error's text is kept for the message.
  QObject::connect(reply, &QNetworkReply::sslErrors, &loop,
                   [&](const QList<QSslError>& errors) {
                     // Never ignored: the reply fails with them.
                     if (!errors.isEmpty()) certificateProblem = errors.first().errorString();
                   });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The check avoids waiting forever on a reply that finished before the connection to quit was
  // made.
  if (!reply->isFinished()) loop.exec();
  // Deleted when control is back in an event loop; read until then.
  reply->deleteLater();

  // Tested before the error code, because abort() also yields OperationCanceledError, which would
  // otherwise be reported as a timeout.
  if (tooLarge)
    throw SyncError(SyncError::Kind::Server,
                    Std(QStringLiteral("The answer of %1 was larger than %2 MB: nothing was "
                                       "taken from it.")
                            .arg(Host(url))
                            .arg(MaxAnswerBytes >> 20)));
  const QNetworkReply::NetworkError error = reply->error();
  if (certificateProblem.isEmpty() && error == QNetworkReply::SslHandshakeFailedError &&
      AnswersPlainHttp(url))
    throw SyncError(SyncError::Kind::Refused,
                    Std(QStringLiteral("%1 answers plain http, not https: nothing was sent to "
                                       "it. If that server is meant, write its address with "
                                       "http:// (sent unencrypted, so taken only for this "
                                       "computer's own address or a server you allow).")
                            .arg(HostAndPort(url))));
  // Both an untrusted certificate and any other handshake failure end here, with Refused.
  if (!certificateProblem.isEmpty() || error == QNetworkReply::SslHandshakeFailedError)
    throw SyncError(SyncError::Kind::Refused,
                    Std(QStringLiteral("The certificate of %1 is not trusted by this system (%2): "
                                       "nothing was sent to it.")
                            .arg(Host(url), certificateProblem.isEmpty() ? reply->errorString()
                                                                         : certificateProblem)));
  HttpAnswer answer;
  // A status of 0 means no HTTP status line arrived.
  answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (error == QNetworkReply::OperationCanceledError)
    throw SyncError(SyncError::Kind::Offline,
                    Std(QStringLiteral("Offline: %1 did not answer within %2 s.")
                            .arg(Host(url))
                            .arg(TransferTimeoutMs() / 1000)));
  // No status at all: the host could not be resolved or reached, or the connection was refused.
  if (answer.Status == 0) {
    throw SyncError(SyncError::Kind::Offline,
                    Std(QStringLiteral("Offline: %1 cannot be reached (%2).")
                            .arg(Host(url), reply->errorString())));
  }
  // Codes below 200 are faults of the connection (the HTTP ones come after): an answer
  // cut off in the middle is no answer, whatever its status line said.
  if (error != QNetworkReply::NoError && error < 200)
    throw SyncError(SyncError::Kind::Offline,
                    Std(QStringLiteral("Offline: the connection to %1 broke off during its "
                                       "answer (%2); nothing of it was taken.")
                            .arg(Host(url), reply->errorString())));
  // Checked again on the body actually read, in case the progress signal never tripped the limit.
  answer.Body = reply->readAll();
  if (answer.Body.size() > MaxAnswerBytes)
    throw SyncError(SyncError::Kind::Server,
                    Std(QStringLiteral("The answer of %1 was larger than %2 MB: nothing was "
                                       "taken from it.")
                            .arg(Host(url))
                            .arg(MaxAnswerBytes >> 20)));
  for (const QNetworkReply::RawHeaderPair& header : reply->rawHeaderPairs())
    answer.Headers.emplaceBack(header.first, header.second);
  // Qt takes a connection closed before the promised length as the end of the answer.
  const QByteArray length = answer.Header("Content-Length").trimmed();
  // A Content-Length counts encoded bytes, so the comparison is made only for an uncompressed
  // body. For example, Content-Length 5000 with 3000 bytes read gives "3000 of 5000 bytes" as
  // Offline.
  const QByteArray encoding = answer.Header("Content-Encoding").trimmed().toLower();
  bool lengthGiven = false;
  const qint64 promised = length.toLongLong(&lengthGiven);
  if (lengthGiven && (encoding.isEmpty() || encoding == "identity") &&
      answer.Body.size() < promised)
    throw SyncError(SyncError::Kind::Offline,
                    Std(QStringLiteral("Offline: the connection to %1 broke off during its "
                                       "answer (%2 of %3 bytes); nothing of it was taken.")
                            .arg(Host(url))
                            .arg(answer.Body.size())
                            .arg(promised)));
  // 401 and 403 are thrown here, so no caller sees them as a status.
  if (answer.Status == 401)
    throw SyncError(SyncError::Kind::Refused,
                    Std(QStringLiteral("%1 refused the user name or password.").arg(Host(url))));
  if (answer.Status == 403)
    throw SyncError(SyncError::Kind::Refused,
                    Std(QStringLiteral("%1 does not allow this user to %2 %3.")
                            .arg(Host(url), QString::fromLatin1(verb), url.path())));
  return answer;
}

bool CalDavClient::AnswersPlainHttp(const QUrl& url) {
  QUrl plain = url;
  // Without this, switching the scheme to http would make the default port 80, and the probe would
  // test a different service.
  plain.setPort(url.port(443));
  plain.setScheme(QStringLiteral("http"));
  plain.setPath(QStringLiteral("/"));
  plain.setQuery(QString());
  // Nothing of the user's goes with it: no password, no path.
  QNetworkRequest request(plain);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(TransferTimeoutMs());
  // A HEAD sent without Authorization; its failures are never thrown, they only make the result
  // false.
  QNetworkReply* reply = network_->head(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  reply->deleteLater();
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 0;
}

// Always throws; both addresses are named with their ports, so two servers on one host are told
// apart.
void CalDavClient::ElsewhereRefused(const QUrl& from, const QUrl& to) {
  throw SyncError(SyncError::Kind::Refused,
                  Std(QStringLiteral("%1 sends the calendar to another server, %2: the user "
                                     "name and password go only to %1, so nothing was sent "
                                     "there. If %2 is your calendar server, write its address "
                                     "in Tools > Synchronise Notes.")
                          .arg(HostAndPort(from), HostAndPort(to))));
}

// 404 and 410 become Missing and every other status becomes Server, with the status, content type,
// verb and path in the message.
void CalDavClient::Unexpected(const QByteArray& verb, const QUrl& url, const HttpAnswer& answer) {
  if (answer.Status == 404 || answer.Status == 410)
    throw SyncError(SyncError::Kind::Missing,
                    Std(QStringLiteral("%1 has no calendar at %2 (it may have been deleted).")
                            .arg(Host(url), url.path())));
  throw SyncError(SyncError::Kind::Server,
                  Std(QStringLiteral("%1 answered %2 (%3) to %4 %5: not what a calendar server "
                                     "says.")
                          .arg(Host(url))
                          .arg(answer.Status)
                          .arg(ContentType(answer), QString::fromLatin1(verb), url.path())));
}

// ReadMultiStatus can still throw Server for a body that is not a DAV multistatus.
MultiStatus CalDavClient::MultiStatusOf(const QByteArray& verb, const QUrl& url,
                                        const HttpAnswer& answer) {
  // An error page of a proxy can come with any status; only XML is read as the server's.
  if (answer.Status != 207 || !IsXml(answer)) Unexpected(verb, url, answer);
  return ReadMultiStatus(answer.Body);
}

// Depth 0 asks about the resource alone; Depth 1 asks about it and its direct members.
HttpAnswer CalDavClient::Propfind(const QUrl& url, int depth, const QByteArray& body) {
  return Request("PROPFIND", url, body, {{"Depth", QByteArray::number(depth)}});
}

std::vector<CalendarChoice> CalDavClient::FindCalendars(QUrl* home) {
  // One body serves every step: the start resource, the well-known address and the listing of the
  // home, so each answer carries the type, name, principal, home set and component set.
  const QByteArray body = PropfindBody(
      {QStringLiteral("resourcetype"), QStringLiteral("displayname"),
       QStringLiteral("current-user-principal")},
      {QStringLiteral("calendar-home-set"), QStringLiteral("supported-calendar-component-set")});
  QUrl start = AsFolder(account_.Url);
  HttpAnswer answer = Propfind(start, 0, body);
  // Not a DAV resource: the host's well-known address leads to it (RFC 6764).
  if (answer.Status != 207 || !IsXml(answer)) {
    // Keeps scheme, host and port, and drops the path and query of the account address.
    QUrl known = start;
    known.setPath(QStringLiteral("/.well-known/caldav"));
    known.setQuery(QString());
    // At most MaxRedirects + 1 = 6 PROPFINDs. If the last one is still a 3xx, the loop ends and
    // the check below throws Server.
    for (int hop = 0; hop <= MaxRedirects; ++hop) {
      answer = Propfind(known, 0, body);
      if (answer.Status < 300 || answer.Status > 399) break;
      // Location is resolved against the current address, so a "/dav/" answer becomes an absolute
      // address on the same host.
      const QUrl next = known.resolved(QUrl(QString::fromUtf8(answer.Header("Location"))));
      // An https-to-http move also fails the origin check below; this check comes first so that
      // the message names the downgrade.
      if (known.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))
        throw SyncError(SyncError::Kind::Refused,
                        Std(QStringLiteral("%1 sends the calendar to an unencrypted address.")
                                .arg(Host(known))));
      if (Origin(next) != Origin(account_.Url)) ElsewhereRefused(known, next);
      known = next;
    }
    if (answer.Status != 207 || !IsXml(answer))
      throw SyncError(SyncError::Kind::Server,
                      Std(QStringLiteral("%1 is not a calendar (CalDAV) server: it answered %2 "
                                         "(%3).")
                              .arg(account_.Url.toString())
                              .arg(answer.Status)
                              .arg(ContentType(answer))));
    // Later hrefs resolve against the address that actually answered.
    start = known;
  }
  const MultiStatus self = MultiStatusOf("PROPFIND", start, answer);
  // Set even when no calendar is found there, so collection_ then points at the discovery start.
  collection_ = AsFolder(start);
  for (const DavResponse& response : self.Responses) {
    // When the start itself is a calendar, it is the only choice and *home stays unset.
    if (response.IsCalendar) return {{start, response.DisplayName}};
  }
  QStringList homes, principals;
  for (const DavResponse& response : self.Responses) {
    homes << response.HomeSetHrefs;
    principals << response.PrincipalHrefs;
  }
  // The principal is asked only when the start named no home; only its first href is used.
  if (homes.isEmpty() && !principals.isEmpty()) {
    const QUrl principal = start.resolved(QUrl(principals.first()));
    const HttpAnswer principalAnswer =
        Propfind(principal, 0, PropfindBody({}, {QStringLiteral("calendar-home-set")}));
    for (const DavResponse& response :
         MultiStatusOf("PROPFIND", principal, principalAnswer).Responses)
      homes << response.HomeSetHrefs;
  }
  if (homes.isEmpty())
    throw SyncError(SyncError::Kind::Server,
                    Std(QStringLiteral("%1 names no calendars for this user.")
                            .arg(account_.Url.toString())));
  // Only the first home set is listed.
  const QUrl homeUrl = AsFolder(start.resolved(QUrl(homes.first())));
  if (home != nullptr) *home = homeUrl;
  const HttpAnswer list = Propfind(homeUrl, 1, body);
  std::vector<CalendarChoice> calendars;
  for (const DavResponse& response : MultiStatusOf("PROPFIND", homeUrl, list).Responses) {
    // A calendar that lists its components but not VEVENT is skipped; one that lists none is kept.
    if (!response.IsCalendar || (response.HasComponentSet && !response.TakesEvents)) continue;
    const QUrl url = AsFolder(homeUrl.resolved(QUrl(response.Href)));
    // The Depth 1 answer includes the home itself, which is not a calendar choice.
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

// Needs one request when the ctag is unchanged, and two otherwise: a Depth 0 PROPFIND for getctag,
// then a Depth 1 PROPFIND for getetag. Removed stays empty; the item list holds every member,
// hence Complete.
RemoteChanges CalDavClient::ListByCTag(const std::string& ctag) {
  const HttpAnswer self =
      Propfind(collection_, 0, PropfindBody({}, {}, {QStringLiteral("getctag")}));
  RemoteChanges changes;
  // With several responses, the last non-empty ctag wins.
  for (const DavResponse& response : MultiStatusOf("PROPFIND", collection_, self).Responses)
    if (!response.CTag.isEmpty()) changes.CTag = Std(response.CTag);
  // An empty server ctag never means "unchanged", even when the stored one is empty too.
  if (!changes.CTag.empty() && changes.CTag == ctag) {
    changes.Unchanged = true;
    return changes;
  }
  const HttpAnswer list = Propfind(collection_, 1, PropfindBody({QStringLiteral("getetag")}, {}));
  changes.Complete = true;
  for (const DavResponse& response : MultiStatusOf("PROPFIND", collection_, list).Responses) {
    const QUrl url = Resolved(response.Href);
    // Skips the collection itself and any sub-collection, keeping only the member resources.
    if (SameResource(url, collection_) || response.IsCollection) continue;
    changes.Items.push_back({Std(url.path()), Std(response.ETag)});
  }
  return changes;
}

// Sends a sync-collection REPORT from the stored token. An empty token asks for the whole state,
// which is why complete starts true then. A 2xx response adds the item with its ETag; a 404
// response records the item as removed.
RemoteChanges CalDavClient::ChangesSince(const std::string& token, const std::string& ctag) {
  // A server without sync tokens was seen before: its ctag tells the same in one request.
  if (token.empty() && !ctag.empty()) return ListByCTag(ctag);
  HttpAnswer answer = Request("REPORT", collection_,
                              SyncCollectionBody(QString::fromStdString(token)), {{"Depth", "1"}});
  bool complete = token.empty();
  // A rejected token is retried once with an empty token, and the answer then covers everything.
  if (!token.empty() && (answer.Status == 403 || answer.Status == 409 || answer.Status == 400)) {
    // The token expired (valid-sync-token): everything again.
    answer = Request("REPORT", collection_, SyncCollectionBody(QString()), {{"Depth", "1"}});
    complete = true;
  }
  // A collection that is gone becomes Missing instead of falling back.
  if (answer.Status == 404 || answer.Status == 410) Unexpected("REPORT", collection_, answer);
  // Any other non-207, such as a server that does not support sync-collection, falls back to the
  // ctag listing. With an empty ctag, that fallback always lists.
  if (answer.Status != 207) return ListByCTag(ctag);
  const MultiStatus status = MultiStatusOf("REPORT", collection_, answer);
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

// An empty list returns without any request. The calendar-multiget REPORT drops responses with 404
// or no calendar data, so fewer items can come back than were asked for.
std::vector<RemoteData> CalDavClient::Fetch(const std::vector<std::string>& hrefs) {
  if (hrefs.empty()) return {};
  QStringList paths;
  for (const std::string& href : hrefs) paths << QString::fromStdString(href);
  const HttpAnswer answer = Request("REPORT", collection_, MultigetBody(paths), {{"Depth", "1"}});
  std::vector<RemoteData> items;
  for (const DavResponse& response : MultiStatusOf("REPORT", collection_, answer).Responses) {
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
  // With no known ETag, the write only creates (If-None-Match: *); otherwise it only replaces the
  // version seen. A 412 from either becomes Conflict.
  if (ifMatch.empty())
    headers.emplaceBack("If-None-Match", "*");
  else
    headers.emplaceBack("If-Match", QByteArray::fromStdString(ifMatch));
  const HttpAnswer answer = Request("PUT", url, QByteArray::fromStdString(data), headers);
  if (answer.Status == 412) return {WriteOutcome::Conflict, {}};
  // Only a calendar server's own yes counts: a 200 with a web page (a login page, a
  // proxy's) wrote nothing.
  const QByteArray etag = answer.Header("ETag");
  // 201 and 204 are taken as written even without an ETag, in which case the ETag returned is
  // empty.
  if (answer.Status != 201 && answer.Status != 204 &&
      !(answer.Status == 200 && !etag.isEmpty() && !IsWebPage(answer)))
    Unexpected("PUT", url, answer);
  return {WriteOutcome::Done, etag.toStdString()};
}

// An empty ifMatch deletes unconditionally. 404 and 410 become Missing, so an item that is already
// gone is not an error.
WriteResult CalDavClient::Delete(const std::string& href, const std::string& ifMatch) {
  const QUrl url = Resolved(QString::fromStdString(href));
  QList<std::pair<QByteArray, QByteArray>> headers;
  if (!ifMatch.empty()) headers.emplaceBack("If-Match", QByteArray::fromStdString(ifMatch));
  const HttpAnswer answer = Request("DELETE", url, {}, headers);
  if (answer.Status == 412) return {WriteOutcome::Conflict, {}};
  if (answer.Status == 404 || answer.Status == 410) return {WriteOutcome::Missing, {}};
  if (answer.Status != 204 && !(answer.Status == 200 && !IsWebPage(answer)))
    Unexpected("DELETE", url, answer);
  return {WriteOutcome::Done, {}};
}
