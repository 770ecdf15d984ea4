// The help file and its contents list read into memory: the part of the help window that
// reads outside input, kept free of widgets (it links Qt Core only).
//
// The help file is HTML; each topic starts with the comment "<!-- topic N -->", where N
// is its context number, and runs to the next such comment or to "</body>". The contents
// file has the lines of a WinHelp contents file: ":Title text", headings "1 Heading",
// entries "2 Title=N" (N the context number), levels 1 to 9 (a level beyond them counts
// as the nearest); other lines are skipped.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

struct ContentsLine {
  int level = 1;
  QString title;
  int context = 0;  // 0 for a heading
};

struct HelpBook {
  QString title = QStringLiteral("Almaquin Help");
  QMap<int, QString> topics;  // context number -> HTML of the topic
  QList<ContentsLine> contents;
  QString problem;  // why the help file could not be read
};

// The book of a help file's text and its contents file's text (none when there is no
// contents file). Without contents lines every topic is listed under its first heading.
HelpBook HelpBookOf(const QString& html, const std::optional<QString>& contents);

// The book of the help file and the .cnt file beside it; a help file that cannot be read
// gives a book whose problem says so.
HelpBook ReadHelpBook(const QString& helpFile);
