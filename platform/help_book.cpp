/*
 * Reads a help file and its contents file into a HelpBook. ReadHelpBook opens the HTML file, then
 * tries the .cnt file with the same folder and base name, and passes both texts to HelpBookOf; a
 * contents file that cannot be opened is no error. HelpBookOf cuts the HTML into topics at the
 * topic markers and parses the contents lines. When that gives no lines, it lists each topic at
 * level 1 under its first heading.
 */
#include "help_book.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "ansi_text.h"

namespace {

// Sets *ok to whether the file opened. An unopened file gives an empty string; an opened one gives
// its bytes as converted by TextOfBytes.
QString ReadText(const QString& path, bool* ok) {
  QFile file(path);
  *ok = file.open(QIODevice::ReadOnly);
  if (!*ok) return {};
  const QByteArray bytes = file.readAll();
  return TextOfBytes(bytes.toStdString());
}

QString ContentsFileOf(const QString& helpFile) {
  const QFileInfo info(helpFile);
  // completeBaseName drops only the last suffix, so /doc/app.hlp.html gives /doc/app.hlp.cnt.
  return info.path() + '/' + info.completeBaseName() + ".cnt";
}

void ReadTopics(const QString& html, HelpBook* book) {
  static const QRegularExpression marker(QStringLiteral("<!--\\s*topic\\s+(\\d+)\\s*-->"));
  static const QRegularExpression bodyEnd(QStringLiteral("</body\\s*>"),
                                          QRegularExpression::CaseInsensitiveOption);
  QList<QRegularExpressionMatch> starts;
  for (auto it = marker.globalMatch(html); it.hasNext();) starts.append(it.next());
  for (qsizetype i = 0; i < starts.size(); ++i) {
    const qsizetype from = starts[i].capturedEnd();
    // A topic runs from the end of its marker to the start of the next marker. Only the last topic
    // is cut at </body>, which is searched from that topic's own start so that an earlier </body>
    // cannot end it.
    qsizetype to = i + 1 < starts.size() ? starts[i + 1].capturedStart() : html.size();
    if (i + 1 == starts.size()) {
      const auto end = bodyEnd.match(html, from);
      if (end.hasMatch()) to = end.capturedStart();
    }
    // When a context number repeats, the later topic wins, because QMap::insert replaces the text.
    book->topics.insert(starts[i].captured(1).toInt(), html.mid(from, to - from));
  }
}

// WinHelp contents files nest at most nine levels; the window indents by the level, so a
// level of millions would ask for a line of gigabytes.
constexpr int kDeepestLevel = 9;

void ReadContents(const QString& text, HelpBook* book) {
  static const QRegularExpression entry(
      QStringLiteral("^(\\d+)\\s+([^=]+?)\\s*(?:=\\s*(\\d+))?\\s*$"));
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    if (line.startsWith(QLatin1String(":Title "))) {
      book->title = line.mid(7).trimmed();
      continue;
    }
    const auto m = entry.match(line);
    if (!m.hasMatch()) continue;  // ":Base", comments, blank lines
    // Levels are clamped, so 0 becomes 1 and 15 becomes 9. A heading such as "1 Intro" has no
    // "=N", and toInt of the empty capture gives it context 0.
    const int level = qBound(1, m.captured(1).toInt(), kDeepestLevel);
    book->contents.append({level, m.captured(2), m.captured(3).toInt()});
  }
}

// Without a contents file every topic is listed under the title of its first heading.
void ContentsFromTopics(HelpBook* book) {
  static const QRegularExpression heading(
      QStringLiteral("<h\\d[^>]*>(.*?)</h\\d>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  for (auto it = book->topics.cbegin(); it != book->topics.cend(); ++it) {
    const auto m = heading.match(it.value());
    QString title = m.hasMatch() ? m.captured(1) : QStringLiteral("Topic %1").arg(it.key());
    title.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    book->contents.append({1, title.trimmed(), it.key()});
  }
}

}  // namespace

HelpBook HelpBookOf(const QString& html, const std::optional<QString>& contents) {
  HelpBook book;
  ReadTopics(html, &book);
  if (contents) ReadContents(*contents, &book);
  if (book.contents.isEmpty()) ContentsFromTopics(&book);
  return book;
}

HelpBook ReadHelpBook(const QString& helpFile) {
  bool ok = false;
  const QString html = ReadText(helpFile, &ok);
  if (!ok) {
    HelpBook book;
    book.problem = QStringLiteral("Cannot open the help file %1.").arg(helpFile);
    return book;
  }
  const QString contents = ReadText(ContentsFileOf(helpFile), &ok);
  return HelpBookOf(html, ok ? std::optional<QString>(contents) : std::nullopt);
}
