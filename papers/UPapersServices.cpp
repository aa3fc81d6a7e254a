#include "papers/UPapersServices.h"

#include "framework/DMain.h"
#include "papers/UPapers.h"
#include "papers/UPurpose.h"

#include <memory>

namespace pemtrix {

namespace {

std::unique_ptr<TPapersV2>& Library() {
    static std::unique_ptr<TPapersV2> Papers;
    return Papers;
}

} // namespace

TPapersV2* ApplicationPapers() {
    return Library().get();
}

void RegisterPapersServices() {
    TPapersServices& S = DataModuleServices().Papers;
    S.InstallPurposeValidator = [] {
        static TCDLabelPurposeValidator Validator;
        TPurposeValidator::SetValidator(&Validator);
    };
    S.RemovePurposeValidator = [] { TPurposeValidator::SetValidator(nullptr); };
    // The in-memory library comes with its two extra-information stores and the built-in default
    // paper already stored.
    S.CreatePapers = [] { Library() = CreateApplicationPapers(); };
    S.FreePapers = [] { Library().reset(); };
    S.LibraryFile = SystemPaperLibraryFile;
}

} // namespace pemtrix
