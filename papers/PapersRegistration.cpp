/*
 * Connects the paper classes to the document and the framework, which reach them through hooks.
 * RegisterPapers hands the document one TDocumentPaperHooks object; it takes and returns plain
 * TComponent pointers and casts them to the paper classes inside, so its callers need not know
 * those classes. The same call registers the classes for streaming and installs the purpose
 * validator and the printer queries. It has to run before a paper is read from a stream, since
 * ReadCheckedComponent refuses a class that GetClass does not know.
 */
#include "papers/PapersRegistration.h"

#include "document/UPaperHooks.h"
#include "framework/UAppFrame.h"
#include "framework/UCanvas.h"
#include "framework/USupportUtil.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "papers/UPapers.h"
#include "papers/UPrinterUtil.h"
#include "papers/UPurpose.h"

namespace pemtrix {

namespace {

// The document's view of the papers of this library.
class TDocumentPaperHooks : public TPaperHooks {
public:
    std::unique_ptr<TComponent> CreateDefaultPaper() override { return MakeDefaultPaper(); }
    std::unique_ptr<TComponent> CreateOneFacePaper(int Width, int Height, bool Landscape,
                                                   const std::string& PaperName,
                                                   const std::string& GroupName) override {
        auto paper = std::make_unique<TMatrixPaperInfo>(nullptr);
        paper->SetWidth(Width);
        paper->SetHeight(Height);
        paper->SetPaperName(PaperName);
        paper->SetGroupName(GroupName);
        paper->FaceWidth = Width;
        paper->FaceHeight = Height;
        paper->FaceCountX = 1;
        paper->FaceCountY = 1;
        // Set last: while Landscape is on, SetWidth writes the height field and SetHeight the
        // width field, so turning the paper first would store the two sizes crossed.
        paper->SetLandscape(Landscape);
        return paper;
    }
    bool IsPaper(const TComponent* C) override { return dynamic_cast<const TPaperInfo*>(C); }
    int GetFaceCount(TComponent* Paper) override { return AsPaper(Paper)->GetFaceCount(); }
    void GetFaceInfo(TComponent* Paper, int Index, TFaceInfo& Info) override {
        // Qualified because the member's own name hides the free function of the same name.
        pemtrix::GetFaceInfo(AsPaper(Paper), Index, Info);
    }
    TRect FaceRectOf(TComponent* Paper, int Index) override {
        return pemtrix::FaceRectOf(AsPaper(Paper), Index);
    }

    std::unique_ptr<TComponent> CreateExPaperInfo() override {
        return std::make_unique<TExPaperInfo>(nullptr);
    }
    bool IsExPaperInfo(const TComponent* C) override { return dynamic_cast<const TExPaperInfo*>(C); }
    bool ExPaperInfoIsEmpty(TComponent* Info) override { return As<TExPaperInfo>(Info)->IsEmpty(); }
    void ClearExPaperInfo(TComponent* Info) override { As<TExPaperInfo>(Info)->Clear(); }

    std::unique_ptr<TComponent> CreateImagePaperInfo() override {
        return std::make_unique<TImagePaperInfo>(nullptr);
    }
    bool IsImagePaperInfo(const TComponent* C) override { return dynamic_cast<const TImagePaperInfo*>(C); }
    bool ImagePaperInfoIsEmpty(TComponent* Info) override { return As<TImagePaperInfo>(Info)->IsEmpty(); }
    void ClearImagePaperInfo(TComponent* Info) override { As<TImagePaperInfo>(Info)->Clear(); }
    void LoadImagePaperLabels(TComponent* Info, TDocStorage* Storage) override {
        As<TImagePaperInfo>(Info)->LoadLabels(Storage);
    }
    void SaveImagePaperLabels(TComponent* Info, TDocStorage* Storage) override {
        As<TImagePaperInfo>(Info)->SaveLabels(Storage);
    }

private:
    static TPaperInfo* AsPaper(TComponent* C) { return As<TPaperInfo>(C); }
    template <class T> static T* As(TComponent* C) {
        auto* t = dynamic_cast<T*>(C);
        // The cast gives null for a null pointer as well as for another class, so both end here;
        // the Is functions above answer false for them instead.
        if (!t) throw EInvalidCast("Invalid class typecast");
        return t;
    }
};

} // namespace

void RegisterPapers() {
    // The document's papers are these from now on; the stand-ins it has go, with their classes.
    SetPaperHooks(std::make_unique<TDocumentPaperHooks>());
    RegisterClasses({TMatrixPaperInfo::StaticClass(), TFreePaperInfo::StaticClass(),
                     TExPaperInfo::StaticClass(), TImagePaperInfo::StaticClass(), TPLStreamer::StaticClass(),
                     TPaperUpdate::StaticClass()});
    // Installed for the whole run, before any paper or library exists.
    static TCDLabelPurposeValidator validator;
    // The validator is passed by address, so it is a static that outlives this call.
    TPurposeValidator::SetValidator(&validator);

    FrameSystemHooks().PrinterExists = [] { return IsPrinterInstalled(); };
    PrintableAreaHook = [](int dpi) { return PrintableAreaAt(dpi); };
    // Starts from the rules in force and changes one, so that the others stay as they are.
    TCanvasRules rules = CanvasRules();
    rules.IsPrinterCanvas = [](TCanvas* canvas) {
        return Printer().Printing() && canvas == Printer().Canvas();
    };
    SetCanvasRules(rules);
}

} // namespace pemtrix
