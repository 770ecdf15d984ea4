// Where plain http may go: a loopback address, or the one host the user allowed. Qt Core
// only, so that the window can tell without loading the network module.
#pragma once

#include <QString>
#include <QUrl>

// Empty when a request may go to that address, else the reason it may not.
QString PlainHttpProblem(const QUrl& url, const QString& allowedHost);
