// A configuration file as the lines a test compares: CR LF lines joined, and split again.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

inline std::string FileOf(const QStringList& lines) {
  std::string content;
  for (const QString& line : lines) content += line.toStdString() + "\r\n";
  return content;
}

inline QStringList LinesOf(const std::string& content) {
  QStringList lines = QString::fromStdString(content).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}
