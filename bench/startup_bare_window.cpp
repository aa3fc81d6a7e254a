// The reference of the start-up benchmark: a Qt program that shows one main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QMainWindow Window;
    Window.setWindowTitle("bare Qt window");
    Window.resize(800, 600);
    Window.show();
    return App.exec();
}
