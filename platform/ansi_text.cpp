/*
 * Converts engine bytes to GUI text through Utf8OfBytes, and GUI text back to UTF-8 bytes.
 */
#include "ansi_text.h"

#include "byte_text.h"

QString TextOfBytes(const std::string& bytes) {
  const std::string utf8 = Utf8OfBytes(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string BytesOfText(const QString& text) {
  return text.toStdString();
}
