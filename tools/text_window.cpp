// A second floor for tools/measure_forms.sh: the empty window with one line of text in
// the system's font. It pays what any window that shows text pays and the empty window
// never does: reading the font configuration, building the font list, loading a face.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  auto* client = new QLabel(QStringLiteral("December 2026"), &window);
  client->setFixedSize(478, 323);
  window.setCentralWidget(client);
  window.show();
  return app.exec();
}
