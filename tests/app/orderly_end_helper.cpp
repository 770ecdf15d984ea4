// A calendar that saves one note while files may not grow, so that the note stays in
// memory only, says "saved" on its output and then runs like the program until it ends.
// The test then ends it from outside and looks at the notes file.
// With "unattended", nothing answers a message box after that: an end that waited on one
// would never come.
//   orderly_end_helper <folder ending in '/'> [unattended]
#include <sys/resource.h>

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "controls.h"
#include "engine.h"
#include "main_form.h"
#include "orderly_end.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2 && argc != 3) return 2;
  OrderlyEnd orderlyEnd;
  FormEnvironment env;
  env.ProgramFolder = argv[1];
  env.Today = QDate(1999, 8, 10);
  env.FontFamilies = {QStringLiteral("Tahoma")};
  env.OpenFile = [](const QString&) { return true; };
  TForm1 form(env);
  form.show();

  // Nobody is there to answer the save's message.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  answer.start(10);

  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit tiny = old;
  tiny.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  SelectDate(13, 8, 1999);
  form.UpdateDisplay();
  form.Memo2->setPlainText(QStringLiteral("ended in order"));
  form.SpeedButton1->click();
  ::setrlimit(RLIMIT_FSIZE, &old);
  if (DayNotes[DayIndexOf(13, 8)].Text != "ended in order") return 3;

  if (argc == 3) answer.stop();
  std::printf("saved\n");
  std::fflush(stdout);
  if (!orderlyEnd.Requested()) app.exec();
  return 0;
}
