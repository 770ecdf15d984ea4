// The program's own help window, standing in for the system help: topics by context
// number from the help file, the contents list from the .cnt file beside it.
//
// The help file is HTML; each topic starts with the comment "<!-- topic N -->", where N
// is its context number, and runs to the next such comment or to "</body>". A link to
// "topic:N" leads to topic N. The contents file has the lines of a WinHelp contents file:
// ":Title text", headings "1 Heading", entries "2 Title=N" (N the context number).
//
// The window is made at the first request (never at program start), belongs to the
// active modal dialog when there is one (so that it can be used while the dialog is
// open), else to the parent's window, opens centred over that window, and is deleted
// when closed. A missing file or an unknown context is said in the window itself.
#pragma once

#include <QString>

class QWidget;

// Shows the contents list (the topics finder) of the help file.
void ShowHelpContents(QWidget* parent, const QString& helpFile);
// Shows the topic of a help context number.
void ShowHelpContext(QWidget* parent, const QString& helpFile, int context);

// The help window while it exists, else nullptr.
QWidget* HelpWindow();
// The context number of the topic the help window shows; 0 while it shows the contents,
// -1 when there is no help window.
int HelpWindowContext();
