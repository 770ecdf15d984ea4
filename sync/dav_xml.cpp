/*
 * Turns WebDAV multistatus XML into MultiStatus and DavResponse values, and builds the bodies for
 * PROPFIND, sync-collection, calendar-multiget and MKCALENDAR. Reading walks QXmlStreamReader
 * element by element, matching namespace URI and local name so any prefix works. Each propstat is
 * read into a scratch response and merged only when its status is 2xx. Structural or XML errors
 * throw SyncError Server through Malformed. The builders escape user text such as tokens, hrefs
 * and names, but insert property names as given.
 */
#include "dav_xml.h"

#include <QXmlStreamReader>

#include "sync_core.h"

namespace {

const QString Dav = QStringLiteral("DAV:");
const QString CalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
const QString CalendarServer = QStringLiteral("http://calendarserver.org/ns/");

// "HTTP/1.1 404 Not Found" -> 404.
int StatusCode(const QString& line) {
  // simplified() collapses runs of whitespace: "HTTP/1.1  404 Not Found" gives 404. A line with
  // fewer than two words, or a non-numeric second word, gives 0.
  const QStringList parts = line.simplified().split(QLatin1Char(' '));
  return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// Compares the namespace URI, never the prefix, so <D:href> and <href xmlns="DAV:"> both match.
bool Is(const QXmlStreamReader& xml, const QString& ns, const char* name) {
  return xml.namespaceUri() == ns && xml.name() == QLatin1String(name);
}

[[noreturn]] void Malformed(const QString& why) {
  throw SyncError(SyncError::Kind::Server,
                  "The server's answer is not the XML of a calendar server: " + why.toStdString());
}

// The hrefs inside the current element, which is consumed.
QStringList Hrefs(QXmlStreamReader& xml) {
  QStringList hrefs;
  while (xml.readNextStartElement()) {
    if (Is(xml, Dav, "href"))
      hrefs << xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
    else
      xml.skipCurrentElement();
  }
  return hrefs;
}

void ReadProp(QXmlStreamReader& xml, DavResponse& into) {
  while (xml.readNextStartElement()) {
    if (Is(xml, Dav, "getetag")) {
      into.ETag = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
    } else if (Is(xml, CalDav, "calendar-data")) {
      // Not trimmed, unlike the other values: the iCalendar text is kept as the server sent it.
      into.CalendarData = xml.readElementText(QXmlStreamReader::SkipChildElements);
    } else if (Is(xml, CalendarServer, "getctag")) {
      into.CTag = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
    } else if (Is(xml, Dav, "displayname")) {
      into.DisplayName = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
    } else if (Is(xml, Dav, "resourcetype")) {
      // Each child is skipped after its test, so the reader moves to the next sibling.
      while (xml.readNextStartElement()) {
        if (Is(xml, Dav, "collection")) into.IsCollection = true;
        if (Is(xml, CalDav, "calendar")) into.IsCalendar = true;
        xml.skipCurrentElement();
      }
    } else if (Is(xml, Dav, "current-user-principal")) {
      into.PrincipalHrefs << Hrefs(xml);
    } else if (Is(xml, CalDav, "calendar-home-set")) {
      into.HomeSetHrefs << Hrefs(xml);
    } else if (Is(xml, CalDav, "supported-calendar-component-set")) {
      into.HasComponentSet = true;
      while (xml.readNextStartElement()) {
        // Any comp named VEVENT, in any case, marks the calendar as taking events.
        if (Is(xml, CalDav, "comp") &&
            xml.attributes().value(QLatin1String("name")).compare(QLatin1String("VEVENT"),
                                                                    Qt::CaseInsensitive) == 0)
          into.TakesEvents = true;
        xml.skipCurrentElement();
      }
    } else {
      xml.skipCurrentElement();
    }
  }
}

void ReadPropstat(QXmlStreamReader& xml, DavResponse& into) {
  // A scratch response, so values inside a non-2xx propstat never reach the result.
  DavResponse found;
  int status = 0;
  while (xml.readNextStartElement()) {
    if (Is(xml, Dav, "prop"))
      ReadProp(xml, found);
    else if (Is(xml, Dav, "status"))
      status = StatusCode(xml.readElementText(QXmlStreamReader::SkipChildElements));
    else
      xml.skipCurrentElement();
  }
  // Properties the server has not (404) carry no value.
  if (status < 200 || status > 299) return;
  // Non-empty values replace earlier ones, href lists are appended and flags are ORed, so several
  // 2xx propstats in one response combine.
  if (!found.ETag.isEmpty()) into.ETag = found.ETag;
  if (!found.CalendarData.isEmpty()) into.CalendarData = found.CalendarData;
  if (!found.CTag.isEmpty()) into.CTag = found.CTag;
  if (!found.DisplayName.isEmpty()) into.DisplayName = found.DisplayName;
  into.PrincipalHrefs << found.PrincipalHrefs;
  into.HomeSetHrefs << found.HomeSetHrefs;
  into.IsCollection = into.IsCollection || found.IsCollection;
  into.IsCalendar = into.IsCalendar || found.IsCalendar;
  into.HasComponentSet = into.HasComponentSet || found.HasComponentSet;
  into.TakesEvents = into.TakesEvents || found.TakesEvents;
}

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

MultiStatus ReadMultiStatus(const QByteArray& body) {
  MultiStatus result;
  QXmlStreamReader xml(body);
  // The first element must be DAV:multistatus; an empty body fails here.
  if (!xml.readNextStartElement()) Malformed(QStringLiteral("no XML element"));
  if (!Is(xml, Dav, "multistatus")) Malformed(QStringLiteral("no DAV:multistatus"));
  while (xml.readNextStartElement()) {
    if (Is(xml, Dav, "response")) {
      DavResponse response;
      while (xml.readNextStartElement()) {
        if (Is(xml, Dav, "href"))
          response.Href = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else if (Is(xml, Dav, "status"))
          response.Status = StatusCode(xml.readElementText(QXmlStreamReader::SkipChildElements));
        else if (Is(xml, Dav, "propstat"))
          ReadPropstat(xml, response);
        else
          xml.skipCurrentElement();
      }
      // A response without an href cannot be placed and is dropped.
      if (!response.Href.isEmpty()) result.Responses.push_back(std::move(response));
    } else if (Is(xml, Dav, "sync-token")) {
      result.SyncToken = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
    } else {
      xml.skipCurrentElement();
    }
  }
  // readNextStartElement also stops on an error, so a cut-off or malformed body ends the loops and
  // is caught here.
  if (xml.hasError()) Malformed(xml.errorString());
  return result;
}

// Names are inserted unescaped as element names: ({"getetag"}, {}) gives
// <d:prop><d:getetag/></d:prop>.
QByteArray PropfindBody(const QStringList& davProps, const QStringList& caldavProps,
                        const QStringList& calendarServerProps) {
  QString body = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
      "xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop>");
  for (const QString& p : davProps) body += QStringLiteral("<d:%1/>").arg(p);
  for (const QString& p : caldavProps) body += QStringLiteral("<c:%1/>").arg(p);
  for (const QString& p : calendarServerProps) body += QStringLiteral("<cs:%1/>").arg(p);
  body += QStringLiteral("</d:prop></d:propfind>");
  return body.toUtf8();
}

// An empty token gives an empty sync-token element, which asks for the initial full state.
QByteArray SyncCollectionBody(const QString& token) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>%1</d:sync-token>"
             "<d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>")
      .arg(Escaped(token))
      .toUtf8();
}

// One escaped d:href per entry, in the order given.
QByteArray MultigetBody(const QStringList& hrefs) {
  QString body = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
      "<d:prop><d:getetag/><c:calendar-data/></d:prop>");
  for (const QString& href : hrefs) body += QStringLiteral("<d:href>%1</d:href>").arg(Escaped(href));
  body += QStringLiteral("</c:calendar-multiget>");
  return body.toUtf8();
}

// Creates a calendar that declares VEVENT as its only component, which is what FindCalendars looks
// for.
QByteArray MakeCalendarBody(const QString& displayName) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set>"
             "<d:prop><d:displayname>%1</d:displayname><c:supported-calendar-component-set>"
             "<c:comp name=\"VEVENT\"/></c:supported-calendar-component-set></d:prop></d:set>"
             "</c:mkcalendar>")
      .arg(Escaped(displayName))
      .toUtf8();
}
