// The desktop's "open": the file is opened with its default program.
#pragma once

#include <QString>

bool OpenWithDesktop(const QString& path);
