// Program entry: starts the Qt application. The subsystems are registered here in order,
// lowest first, as they land.
#include "calendar/RegisterCalendar.h"
#include "document/RegisterDocument.h"
#include "framework/UApplication.h"
#include "imaging/RegisterImaging.h"
#include "papers/PapersRegistration.h"

#include <QMainWindow>

int main(int argc, char** argv) {
    pemtrix::TApplication app(argc, argv);
    QApplication::setApplicationName("pemtrix");
    pemtrix::RegisterImaging();
    pemtrix::RegisterDocument();
    pemtrix::RegisterCalendar();
    pemtrix::RegisterPapers();
    QMainWindow window;
    window.setWindowTitle("Pemtrix");
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
