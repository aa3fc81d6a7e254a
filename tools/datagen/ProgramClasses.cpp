// The program's streamed classes, registered once for the items that write documents or papers.
#include "calendar/RegisterCalendar.h"
#include "document/RegisterDocument.h"
#include "imaging/RegisterImaging.h"
#include "papers/PapersRegistration.h"
#include "tools/datagen/DataGen.h"

namespace pemtrix::datagen {

void RegisterProgramClasses() {
    static const bool done = [] {
        RegisterImaging();
        RegisterDocument();
        RegisterCalendar();
        RegisterPapers();
        return true;
    }();
    (void)done;
}

} // namespace pemtrix::datagen
