#include <QApplication>
#include <QMainWindow>

#include "ansi_text.h"
#include "engine.h"
#include "single_instance.h"

#include <QDate>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Almaquin");
  LoadConfiguration();
  const QDate today = QDate::currentDate();
  TodayDay = today.day();
  TodayMonth = today.month();
  TodayYear = today.year();
  TodayIndex = DayIndexOf(TodayDay, TodayMonth);
  SelectDate(TodayDay, TodayMonth, TodayYear);
  QMainWindow window;
  window.setWindowTitle(TextOfBytes(WindowCaption));
  window.resize(478, 323);
  window.show();
  const int code = app.exec();
  ShutdownEngine();
  return code;
}
