/*
 * Decides whether a request may go to an address. https always may, http may go only to a loopback
 * host or to the one host the user allowed, and any other scheme never may. The answer is either
 * empty or the message to show.
 */
#include "plain_http.h"

namespace {

bool IsLoopback(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1"))
    return true;
  // 127.0.0.0/8 written as a dotted quad.
  const QStringList parts = host.split(QLatin1Char('.'));
  if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
  for (const QString& part : parts) {
    bool number = false;
    const int value = part.toInt(&number);
    if (!number || value < 0 || value > 255) return false;
  }
  return true;
}

}  // namespace

QString PlainHttpProblem(const QUrl& url, const QString& allowedHost) {
  if (url.scheme() == QLatin1String("https")) return {};
  if (url.scheme() != QLatin1String("http"))
    return QStringLiteral("The address \"%1\" is neither https nor http.").arg(url.toString());
  if (IsLoopback(url.host())) return {};
  // The host match ignores case, so allowing "Cal.Local" also covers "cal.local".
  if (!allowedHost.isEmpty() && url.host().compare(allowedHost, Qt::CaseInsensitive) == 0)
    return {};
  return QStringLiteral(
             "Plain http to %1 would send the notes and the password unencrypted: use an "
             "https address, or allow http for this server in Tools > Synchronise Notes.")
      .arg(url.host());
}
