// Program entry: registers the subsystems in order, lowest first, then creates the start-up data
// module, which loads the data and creates the main window; the program ends with the event loop,
// or at once when start-up made no main window.
#include "calendar/RegisterCalendar.h"
#include "calendar/UCalendarServices.h"
#include "document/RegisterDocument.h"
#include "document/UDocumentServices.h"
#include "framework/DMain.h"
#include "framework/UApplication.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImagingServices.h"
#include "papers/PapersRegistration.h"
#include "papers/UPapersServices.h"
#include "ui/FBackGround2.h"
#include "ui/FImageBrowser.h"
#include "ui/FImagePickers.h"
#include "ui/FMain.h"
#include "ui/RegisterPropertyDialogs.h"
#include "ui/calendar/RegisterCalendarDialogs.h"

int main(int argc, char** argv) {
    pemtrix::TApplication app(argc, argv);
    QApplication::setApplicationName("pemtrix");
    pemtrix::RegisterImaging();
    pemtrix::RegisterImagingServices();
    pemtrix::RegisterDocument();
    pemtrix::RegisterDocumentServices();
    pemtrix::RegisterCalendar();
    pemtrix::RegisterCalendarServices();
    pemtrix::RegisterPapers();
    pemtrix::RegisterPapersServices();
    pemtrix::RegisterBackgroundDesigner();
    pemtrix::RegisterPropertyDialogs();
    pemtrix::RegisterCalendarDialogs();
    pemtrix::RegisterEditorServices();
    pemtrix::RegisterImageBrowser();
    pemtrix::RegisterImagePickers();
    pemtrix::TdataMain module;
    if (argc > 1) module.SetCommandLineFile(argv[1]);
    if (!module.DataModule1Create()) return 0;
    return app.exec();
}
