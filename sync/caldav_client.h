// A CalDAV collection over HTTP with Qt Network (RFC 4791, RFC 6578, RFC 6764). Calls
// wait for their answer in a local event loop: run it on a worker thread, never on the
// window's.
//
// Safe by default: an address without a scheme is https; a certificate the system does
// not trust is refused with the server's name; plain http is refused except for a
// loopback address or the one host the user allowed; every answer is size-limited; a
// redirect never goes from https to http; the password goes only to the scheme, host and
// port of the account's address.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <memory>
#include <utility>
#include <vector>

#include "dav_xml.h"
#include "plain_http.h"
#include "sync_back_end.h"
#include "sync_core.h"

// The largest answer read from a server. 100 events of long notes are a few hundred
// kilobytes; a whole collection's ETags a few megabytes.
inline constexpr qint64 MaxAnswerBytes = 16 << 20;

struct HttpAnswer {
  int Status = 0;
  QByteArray Body;
  QList<std::pair<QByteArray, QByteArray>> Headers;
  QByteArray Header(const QByteArray& name) const;
};


class CalDavClient : public CalendarCollection {
 public:
  // Throws SyncError (Refused) for an address that plain http may not reach.
  explicit CalDavClient(ServerAccount account);
  ~CalDavClient() override;

  // The calendars that take events, found from the account's address (the address itself
  // when it is one; otherwise its principal's calendar home, or the host's
  // /.well-known/caldav). `home` gets the calendar home, for MakeCalendar.
  std::vector<CalendarChoice> FindCalendars(QUrl* home = nullptr);
  // MKCALENDAR of a calendar of that name under the home; returns its address.
  QUrl MakeCalendar(const QUrl& home, const QString& displayName);
  // The collection the sync works on.
  void SetCollection(const QUrl& collection);
  QUrl Collection() const { return collection_; }

  // How many requests went to the server (for the benchmark and the tests).
  int RequestCount() const { return requests_; }

  std::string Address() const override;
  RemoteChanges ChangesSince(const std::string& token, const std::string& ctag) override;
  std::vector<RemoteData> Fetch(const std::vector<std::string>& hrefs) override;
  std::string HrefOf(const std::string& fileName) const override;
  WriteResult Put(const std::string& href, const std::string& data,
                  const std::string& ifMatch) override;
  WriteResult Delete(const std::string& href, const std::string& ifMatch) override;

  // One request; follows no redirect. Throws SyncError for a network fault, an untrusted
  // certificate, 401/403, an answer too large.
  HttpAnswer Request(const QByteArray& verb, const QUrl& url, const QByteArray& body = {},
                     const QList<std::pair<QByteArray, QByteArray>>& headers = {});

 private:
  HttpAnswer Propfind(const QUrl& url, int depth, const QByteArray& body);
  RemoteChanges ListByCTag(const std::string& ctag);
  QUrl Resolved(const QString& href) const;
  [[noreturn]] void Unexpected(const QByteArray& verb, const QUrl& url, const HttpAnswer& answer);
  [[noreturn]] static void ElsewhereRefused(const QUrl& from, const QUrl& to);
  // The multistatus of a 207 answer in XML; anything else is Unexpected.
  MultiStatus MultiStatusOf(const QByteArray& verb, const QUrl& url, const HttpAnswer& answer);
  // Whether the host and port of an https address that failed its handshake answer
  // plain http instead.
  bool AnswersPlainHttp(const QUrl& url);

  ServerAccount account_;
  QUrl collection_;
  std::unique_ptr<QNetworkAccessManager> network_;
  int requests_ = 0;
};
