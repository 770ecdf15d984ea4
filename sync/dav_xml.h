// The WebDAV and CalDAV XML a server answers (RFC 4918 multistatus, RFC 4791, RFC 6578),
// read with Qt Core's XML reader, and the request bodies sent.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// One <response> of a multistatus: its href and the properties found (status 2xx).
struct DavResponse {
  QString Href;
  int Status = 0;  // the response's own <status>, e.g. 404 for an item removed; 0: none
  QString ETag, CalendarData, CTag, DisplayName;
  QStringList PrincipalHrefs, HomeSetHrefs;
  bool IsCollection = false, IsCalendar = false;
  bool HasComponentSet = false, TakesEvents = false;
};

struct MultiStatus {
  std::vector<DavResponse> Responses;
  QString SyncToken;
};

// Throws SyncError (kind Server) naming what is wrong when the text is no multistatus.
MultiStatus ReadMultiStatus(const QByteArray& xml);

// Request bodies.
QByteArray PropfindBody(const QStringList& davProps, const QStringList& caldavProps,
                        const QStringList& calendarServerProps = {});
QByteArray SyncCollectionBody(const QString& token);
QByteArray MultigetBody(const QStringList& hrefs);
QByteArray MakeCalendarBody(const QString& displayName);
