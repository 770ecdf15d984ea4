// Starts as the program does: the first copy waits for a later copy's request and ends
// when it comes; a later copy asks the first to come to the front and ends with 0.
//   single_instance_helper <name>
// Prints "first" and then "raised", or "asked" (or "unanswered" when nobody answered).
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "single_instance.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 2;
  SingleInstance instance(QString::fromLocal8Bit(argv[1]));
  if (!instance.IsFirst()) {
    std::puts(instance.AskFirstCopyToRaise() ? "asked" : "unanswered");
    return 0;
  }
  QObject::connect(&instance, &SingleInstance::RaiseRequested, &app, [] {
    std::puts("raised");
    std::fflush(stdout);
    QCoreApplication::exit(0);
  });
  QTimer::singleShot(120000, &app, [] { QCoreApplication::exit(3); });
  std::puts("first");
  std::fflush(stdout);
  return QCoreApplication::exec();
}
