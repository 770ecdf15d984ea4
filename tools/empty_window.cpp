// The floor that tools/measure_forms.sh measures the calendar's start against: an empty
// Qt main window with the calendar's client size.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  auto* client = new QWidget(&window);
  client->setFixedSize(478, 323);
  window.setCentralWidget(client);
  window.show();
  return app.exec();
}
