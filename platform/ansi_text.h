// The bytes of the engine's texts and files as the GUI shows them: UTF-8, and
// Windows-1252 for bytes that are not valid UTF-8 (files brought from Windows).
#pragma once

#include <QString>
#include <string>

QString TextOfBytes(const std::string& bytes);
std::string BytesOfText(const QString& text);
