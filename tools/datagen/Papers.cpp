// The papers of the data folder: the library file of system papers with its maker, group and
// selection lists, and the template catalogue with the image-ID lists.
#include "document/RegisterDocument.h"
#include "document/objects/ULOCircle.h"
#include "framework/UDataLocator.h"
#include "imaging/RegisterImaging.h"
#include "papers/PapersRegistration.h"
#include "papers/UPapers.h"
#include "tools/datagen/DataGen.h"

#include <filesystem>

namespace pemtrix::datagen {

namespace {

void RegisterClassesOnce() {
    static const bool done = [] {
        RegisterImaging();
        RegisterDocument();
        RegisterPapers();
        return true;
    }();
    (void)done;
}

std::unique_ptr<TFreePaperInfo> FullPage(const char* Name, const char* Group, int Width, int Height) {
    auto p = std::make_unique<TFreePaperInfo>(nullptr);
    p->SetPaperName(Name);
    p->SetGroupName(Group);
    p->SetWidth(Width);
    p->SetHeight(Height);
    p->SetReadOnly(true);
    p->Faces()->AddFace()->SetRect({0, 0, Width, Height});
    return p;
}

// Ten labels of 86.4 x 50.8 mm on A4, two across and five down, touching.
std::unique_ptr<TMatrixPaperInfo> LabelSheet() {
    auto p = std::make_unique<TMatrixPaperInfo>(nullptr);
    p->SetPaperName("10面ラベル");
    p->SetGroupName("ラベル");
    p->SetWidth(2100);
    p->SetHeight(2970);
    p->SetReadOnly(true);
    p->LeftOffset = 186;
    p->TopOffset = 215;
    p->FaceWidth = 864;
    p->FaceHeight = 508;
    p->FaceCountX = 2;
    p->FaceCountY = 5;
    return p;
}

// Two CD labels with their holes and two upright cards with rounded corners on A4.
std::unique_ptr<TFreePaperInfo> DiscAndCards() {
    auto p = std::make_unique<TFreePaperInfo>(nullptr);
    p->SetPaperName("CD・名刺ラベル");
    p->SetGroupName("CDラベル");
    p->SetWidth(2100);
    p->SetHeight(2970);
    p->SetReadOnly(true);
    struct TFace {
        TRect Rect;
        TFaceShape Shape;
        const char* Purpose;
        int Margin;
    } faces[] = {{{100, 200, 1270, 1370}, fsDoughnut, "CD", 15},
                 {{100, 1500, 1270, 2670}, fsDoughnut, "CD", 15},
                 {{1400, 200, 1950, 1110}, fsRoundRect, "", 0},
                 {{1400, 1200, 1950, 2110}, fsRoundRect, "", 0}};
    for (const TFace& f : faces) {
        TFaceItem* item = p->Faces()->AddFace();
        item->SetRect(f.Rect);
        item->FaceShape = f.Shape;
        item->FacePurpose = f.Purpose;
        item->FaceMargin = f.Margin;
        item->RoundSize = 80;
    }
    return p;
}

// The printed ring around the hole of each CD label, as the paper's predefined design.
std::unique_ptr<TImagePaperInfo> DiscRings() {
    auto info = std::make_unique<TImagePaperInfo>(nullptr);
    info->SetPaperName("CD・名刺ラベル");
    info->SeparatelyDesign = true;
    info->LabelCount = 4;
    for (int label = 0; label < 2; ++label) {
        auto ring = std::make_unique<TLOCircle>(nullptr);
        ring->SetLogBounds({355, 355, 815, 815});
        ring->SetFrameWidth(8);
        ring->FrameColor()->SetColor(0x808080);
        ring->SetLayerGroup(LayerGroupPaper);
        ring->SetSelectable(false);
        ring->SetEnabled(false);
        TDrawObjectPtrs objects;
        objects.push_back(std::move(ring));
        info->SetLabelObjects(label, std::move(objects));
    }
    return info;
}

void Lines(TPapers* Library, const char* Name, std::initializer_list<const char*> Items) {
    TStringList lines;
    for (const char* s : Items) lines.Add(s);
    WritePaperGlobalInfo(Library, Name, &lines);
}

} // namespace

PEMTRIX_DATAGEN_ITEM(10, "papers") {
    RegisterClassesOnce();
    // The locator's path of the file begins with the data folder itself.
    const std::filesystem::path file = ctx.ProgramDir / DataPathToNative(SystemPaperLibraryFile);
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    TPapersV2 lib(file.string(), false);
    lib.AddExtraInfo(std::make_unique<TExInfoBase>("ExtraInfos"));
    lib.AddExtraInfo(std::make_unique<TImageInfoBase>("PaperImages"));
    lib.StorePaper(FullPage("A4", "定型", 2100, 2970).get());
    lib.StorePaper(FullPage("A3", "定型", 2970, 4200).get());
    lib.StorePaper(FullPage("B4", "定型", 2570, 3640).get());
    lib.StorePaper(FullPage("B5", "定型", 1820, 2570).get());
    lib.StorePaper(FullPage("Letter", "定型", 2159, 2794).get());
    lib.StorePaper(FullPage("はがき", "はがき", 1000, 1480).get());
    lib.StorePaper(LabelSheet().get());
    lib.StorePaper(DiscAndCards().get());

    for (const char* name : {"10面ラベル", "CD・名刺ラベル"}) {
        TExPaperInfo ex(nullptr);
        ex.SetPaperName(name);
        ex.Company = "Pemtrix";
        ex.Purpose = std::string(name) == "10面ラベル" ? "ラベル" : "CD・DVD";
        ex.RoundSize = std::string(name) == "10面ラベル" ? 0 : 80;
        lib.SetExtraPaperInfo("ExtraInfos", &ex);
    }
    lib.SetExtraPaperInfo("PaperImages", DiscRings().get());

    lib.GetCompanyList()->Add("Pemtrix");
    for (const char* group : {"定型", "はがき", "ラベル", "CDラベル"}) lib.GetGroupList()->Add(group);
    TPaperUpdate stamp(nullptr);
    stamp.PPRNo = 1;
    lib.WriteUpdateInfo(&stamp);

    Lines(&lib, "GenreInfo", {"定型=OA", "はがき=その他", "ラベル=OA", "CDラベル=CD-R・DVDラベル"});
    Lines(&lib, "SearchExtKeyInfo", {"エーヨン", "Ａ４", "エースリー", "Ａ３", "ポストカード", "ハガキ"});
    Lines(&lib, "V1ToV2PaperInfo", {"Ａ４縦=A4", "官製はがき=はがき"});
    Lines(&lib, "V2ToV3PaperInfo", {"CDラベル2面=CD・名刺ラベル", "ラベル10面=10面ラベル"});
    Lines(&lib, "V2ToV3GroupInfo", {"定型用紙=定型", "CD=CDラベル"});
    lib.Commit();
}

PEMTRIX_DATAGEN_ITEM(20, "template catalogue") {
    ctx.WriteText(ctx.Data("Template\\Template.dat"),
                  "; テンプレートのジャンル: 面の用途ごとに、ジャンルの名前とフォルダー\n"
                  "[CD]\n"
                  "Name=季節,シンプル\n"
                  "Dir=Cd\\Season,Cd\\Simple\n"
                  "[CDCover]\n"
                  "Name=ジャケット\n"
                  "Dir=Cover\\Jacket\n"
                  "[CDCaseTray]\n"
                  "Name=トレイ\n"
                  "Dir=Tray\\Basic\n"
                  "[MOSquare]\n"
                  "Name=スクエア\n"
                  "Dir=Square\\Basic\n");
    const char* header =
        "; 素材集の検索 ID: フォルダーごとに、ファイル名 (テンプレートはファイル名,シート,ラベル) = ID\n";
    ctx.WriteText(ctx.Data("Template\\Template.ids"), header);
    ctx.WriteText(ctx.Data("BackGrnd\\BackGrnd.ids"), header);
    ctx.WriteText(ctx.Data("Shade\\Shade.ids"), header);
}

} // namespace pemtrix::datagen
