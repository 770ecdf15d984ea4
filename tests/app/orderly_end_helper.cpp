// A calendar that saves one note while files may not grow, so that the note stays in
// memory only, says "saved" on its output and then runs like the program until it ends.
// The test then ends it from outside and looks at the notes file.
// With "unattended", nothing answers a message box after that: an end that waited on one
// would never come. With "export", it then exports the whole range to all.ics in the
// folder and says "exporting" once the export's progress shows.
//   orderly_end_helper <folder ending in '/'> [unattended | export]
#include <sys/resource.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "controls.h"
#include "engine.h"
#include "file_dialog_answer.h"
#include "ical_dialog.h"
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

  const QString mode = argc == 3 ? QString::fromLatin1(argv[2]) : QString();
  if (mode == QLatin1String("unattended")) answer.stop();
  if (mode == QLatin1String("typing")) {
    SelectDate(14, 8, 1999);
    form.UpdateDisplay();
    form.Memo2->setPlainText(QStringLiteral("typed, not saved"));
  }
  std::printf("saved\n");
  std::fflush(stdout);
  QTimer exportAnswer;
  if (mode == QLatin1String("export")) {
    answer.stop();
    const QString target = QString::fromLocal8Bit(argv[1]) + QStringLiteral("all.ics");
    QObject::connect(&exportAnswer, &QTimer::timeout, [&exportAnswer, target] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* span = qobject_cast<TIcsDlg*>(modal)) {
        span->FromEdit->setValue(1583);
        span->ToEdit->setValue(9999);
        span->OKBtn->click();
      } else if (auto* save = qobject_cast<QFileDialog*>(modal)) {
        AnswerFileDialog(save, target);
      } else if (qobject_cast<QProgressDialog*>(modal) != nullptr) {
        exportAnswer.stop();
        std::printf("exporting\n");
        std::fflush(stdout);
      }
    });
    exportAnswer.start(10);
    QTimer::singleShot(0, &form, [&form] { form.exical->trigger(); });
  }
  if (!orderlyEnd.Requested()) app.exec();
  return 0;
}
