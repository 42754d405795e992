// The GUI entry point: starts the Qt back end and the program.
#include <QApplication>
#include <QMainWindow>
#include <clocale>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // numbers are read and written in the C locale
  QMainWindow w;
  w.setWindowTitle("TALVORN Analysis");
  w.resize(1120, 800);
  w.show();
  return app.exec();
}
