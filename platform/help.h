// The program's own help window, standing in for the system help: topics by context
// number from the help file, the contents list from the .cnt file beside it.
#pragma once

#include <QString>

class QWidget;

// Shows the contents list (the topics finder) of the help file.
void ShowHelpContents(QWidget* parent, const QString& helpFile);
// Shows the topic of a help context number.
void ShowHelpContext(QWidget* parent, const QString& helpFile, int context);
