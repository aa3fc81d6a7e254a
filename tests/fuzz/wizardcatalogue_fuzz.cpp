// Fuzz target for the wizard's catalogues: the input read as the catalogue of calendar types (every
// paper section selected and every entry built: names stay below the catalogue's folder, captions
// are filled by our own code), and as the style and background catalogues (the section chosen by
// the proportion rules for blocks of several shapes, every genre value split).
#include "calendar/FCalendarStyleBrowser.h"
#include "imaging/UImageBrowserOps.h"
#include "platform/base/Codec.h"
#include "platform/base/IniFiles.h"
#include "ui/UWizardInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int Fd = memfd_create("wizard", MFD_CLOEXEC);
    if (Fd < 0) return 0;
    if (size == 0 || write(Fd, data, size) == ssize_t(size)) {
        auto Info = TWizardInfo::FromFile("/proc/self/fd/" + std::to_string(Fd));
        if (Info->Opened && (Info->DefaultExt.empty() || Info->DefaultExt[0] != '.')) __builtin_trap();
        for (const TWizardPaper& P : WizardPapers()) {
            const int N = Info->SelectPaper(P.Section);
            for (int i = 0; i < N; ++i) {
                auto E = Info->GetEntry(i);
                if (!E || E->FileName.compare(0, Info->Folder().size(), Info->Folder()) != 0)
                    __builtin_trap();
                if (E->FileName.find("/../") != std::string::npos) __builtin_trap();
                (void)FormatCountCaption(E->Caption, i + 1);
                (void)TWizardRules::PhotoList(E->Photos);
                for (const std::string& T : E->Templates)
                    if (T.compare(0, Info->Folder().size(), Info->Folder()) != 0) __builtin_trap();
            }
        }
    }
    close(Fd);

    const TMemIniFile Ini =
        TMemIniFile::FromText(DecodeText(std::string(reinterpret_cast<const char*>(data), size)));
    const int Shapes[][2] = {{1000, 1600}, {1600, 1000}, {0, 0}, {1, 2147483647}, {2147483647, 1}};
    for (const char* Kind : {"CROSS", "VERTICAL", "HORIZONTAL"})
        for (const auto& WH : Shapes) (void)ChooseCatalogueSection(Ini, Kind, WH[0], WH[1]);
    for (const auto& S : Ini.Sections())
        for (const auto& E : S.Entries) {
            const TCalBackGenre G = ParseBackGenre(E.Value);
            if (G.X < 0 || G.X > 50 || G.Y < 0 || G.Y > 50) __builtin_trap();
            int Num = 0, Den = 0;
            std::string Section;
            if (ParseProportionRule(E.Value, Num, Den, Section) && Den <= 0) __builtin_trap();
        }
    return 0;
}
