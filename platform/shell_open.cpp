/*
 * Opens a local file with the desktop's default program, through a file URL.
 */
#include "shell_open.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenWithDesktop(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
