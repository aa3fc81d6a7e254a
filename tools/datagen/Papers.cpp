// The papers of the data folder: the library file of system papers with its maker, group and
// selection lists, and the template catalogue with the image-ID lists.
#include "document/UDOFunc.h"
#include "document/ULabelData.h"
#include "document/objects/ULOCircle.h"
#include "document/objects/ULORect.h"
#include "framework/UDataLocator.h"
#include "papers/UPapers.h"
#include "tools/datagen/DataGen.h"

#include <filesystem>

namespace pemtrix::datagen {

namespace {

// Builds a paper whose one face is the page itself. Sizes are in tenths of a millimetre, so 2100 x
// 2970 is A4.
std::unique_ptr<TFreePaperInfo> FullPage(const char* Name, const char* Group, int Width, int Height) {
    auto p = std::make_unique<TFreePaperInfo>(nullptr);
    p->SetPaperName(Name);
    p->SetGroupName(Group);
    p->SetWidth(Width);
    p->SetHeight(Height);
    p->SetReadOnly(true);
    // The rectangle is left, top, right, bottom, so with both first corners at 0 the last two
    // equal the page size. A changed width or height must reach both the paper and this face.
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
    // The offsets centre the block: 186 + 2 x 864 + 186 = 2100 across and 215 + 5 x 508 + 215 =
    // 2970 down. Change a face size or count and the offsets have to be worked out again.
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
    // The order of this table sets the label numbers: the discs are labels 0 and 1, the cards 2
    // and 3. DiscRings and the template item both count on the discs coming first.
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
    // Ties itself to the paper by name alone, so the name must be the one DiscAndCards sets.
    // LabelCount is 4 like that paper's faces, though only labels 0 and 1 get objects.
    auto info = std::make_unique<TImagePaperInfo>(nullptr);
    info->SetPaperName("CD・名刺ラベル");
    info->SeparatelyDesign = true;
    info->LabelCount = 4;
    for (int label = 0; label < 2; ++label) {
        auto ring = std::make_unique<TLOCircle>(nullptr);
        // Measured from the face's own corner: 355 to 815 has its middle at 585, the centre of a
        // face 1170 wide.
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

const char* const IDListHeader =
    "; 素材集の検索 ID: フォルダーごとに、ファイル名 (テンプレートはファイル名,シート,ラベル) = ID\n";

// Stores one named list in the library, each item becoming a line of its own. The order of the
// items is kept.
void Lines(TPapers* Library, const char* Name, std::initializer_list<const char*> Items) {
    TStringList lines;
    for (const char* s : Items) lines.Add(s);
    WritePaperGlobalInfo(Library, Name, &lines);
}

} // namespace

// Runs before the template item at 15, which reads the library written here.
PEMTRIX_DATAGEN_ITEM(10, "papers") {
    RegisterProgramClasses();
    // The locator's path of the file begins with the data folder itself.
    const std::filesystem::path file = ctx.ProgramDir / DataPathToNative(SystemPaperLibraryFile);
    std::filesystem::create_directories(file.parent_path());
    // Clears away the library of an earlier run, so that the papers go into a fresh file. A
    // missing file is no error here.
    std::filesystem::remove(file);
    TPapersV2 lib(file.string(), false);
    // These names are the keys under which SetExtraPaperInfo stores below and the template item
    // looks up later, so they must agree in all places.
    lib.AddExtraInfo(std::make_unique<TExInfoBase>("ExtraInfos"));
    lib.AddExtraInfo(std::make_unique<TImageInfoBase>("PaperImages"));
    // Each paper is a temporary that is destroyed at the end of its own statement; the library is
    // only lent the pointer.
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
        // The name is wrapped in a std::string because comparing two character pointers would
        // compare addresses, not text.
        ex.Purpose = std::string(name) == "10面ラベル" ? "ラベル" : "CD・DVD";
        ex.RoundSize = std::string(name) == "10面ラベル" ? 0 : 80;
        lib.SetExtraPaperInfo("ExtraInfos", &ex);
    }
    lib.SetExtraPaperInfo("PaperImages", DiscRings().get());

    lib.GetCompanyList()->Add("Pemtrix");
    // Covers each group name that the papers above were given; a paper with a new group needs an
    // entry here as well.
    for (const char* group : {"定型", "はがき", "ラベル", "CDラベル"}) lib.GetGroupList()->Add(group);
    TPaperUpdate stamp(nullptr);
    stamp.PPRNo = 1;
    lib.WriteUpdateInfo(&stamp);

    // The left side is a group of the list above, the right side the genre it is shown under.
    Lines(&lib, "GenreInfo", {"定型=OA", "はがき=その他", "ラベル=OA", "CDラベル=CD-R・DVDラベル"});
    // The items stand in pairs, such as エーヨン followed by Ａ４, so add or remove two at a time.
    Lines(&lib, "SearchExtKeyInfo", {"エーヨン", "Ａ４", "エースリー", "Ａ３", "ポストカード", "ハガキ"});
    // In this list and the next two, an older name stands left and its present name right. The
    // right side has to be a paper or group stored above.
    Lines(&lib, "V1ToV2PaperInfo", {"Ａ４縦=A4", "官製はがき=はがき"});
    Lines(&lib, "V2ToV3PaperInfo", {"CDラベル2面=CD・名刺ラベル", "ラベル10面=10面ラベル"});
    Lines(&lib, "V2ToV3GroupInfo", {"定型用紙=定型", "CD=CDラベル"});
    lib.Commit();
}

namespace {

struct TTemplateDesign {
    const char* Genre; // the folder below Data\Template\Cd
    const char* Name;  // the file name without extension
    TColor Colors[3];  // ground, ring, accent
    bool Stripes;      // stripes across the label instead of rings
};

// Keep designs of one genre together, since the template item starts a new ID section whenever the
// folder changes. IDs are counted along this table, two per design, so a row inserted in the
// middle shifts those of all rows after it.
const TTemplateDesign TemplateDesigns[] = {
    {"Season", "Spring", {0xD8B4FF, 0x7F5FE0, 0x60C060}, false},
    {"Season", "Autumn", {0x60A0F0, 0x2050B0, 0x3070C0}, true},
    {"Simple", "Plain", {0xF0F0F0, 0x808080, 0x404040}, false},
    {"Simple", "Stripes", {0xFFFFFF, 0xC08040, 0x804020}, true},
    {"Pattern", "Dots", {0xE0FFFF, 0x40A0A0, 0xA04060}, false},
    {"Pattern", "Rings", {0xFFF0E0, 0xB06030, 0x30B060}, true},
};

std::unique_ptr<TLORect> Box(const TRect& R, TColor Fill, TColor Frame, bool Circle) {
    std::unique_ptr<TLORect> o =
        Circle ? std::make_unique<TLOCircle>(nullptr) : std::make_unique<TLORect>(nullptr);
    o->SetLogBounds(R);
    o->FillColor()->SetColor(Fill);
    o->SetFillInside(true);
    o->FrameColor()->SetColor(Frame);
    o->SetFrameWidth(10);
    return o;
}

// The design of one CD label (face-relative, the print area of 1200 x 1200 with its hole).
void DesignLabel(TDOList& List, const TTemplateDesign& D, int Label) {
    // The ground goes in first because later objects lie above it. The list takes raw pointers,
    // and the caller frees them with FreeAll.
    List.Add(Box({0, 0, 1200, 1200}, D.Colors[0], D.Colors[1], true).release());
    for (int k = 0; k < 3; ++k) {
        // Rings shrink with k: 60, 170, 280 on label 0 and 80, 190, 300 on label 1, so the two
        // labels differ. Each disc is filled with the ground colour, which leaves only its frame
        // visible as a ring.
        const int inset = 60 + k * 110 + Label * 20;
        // Stripes ignore the inset, so both labels look alike, with bands at 250, 500 and 750,
        // each 80 high.
        if (D.Stripes)
            List.Add(
                Box({150, 250 + k * 250, 1050, 330 + k * 250}, D.Colors[2], D.Colors[2], false).release());
        else
            List.Add(Box({inset, inset, 1200 - inset, 1200 - inset}, D.Colors[0], D.Colors[1 + k % 2], true)
                         .release());
    }
}

} // namespace

// Templates of the CD labels of "CD・名刺ラベル", on the paper as the library holds it.
PEMTRIX_DATAGEN_ITEM(15, "templates") {
    RegisterProgramClasses();
    TPapersV2 lib((ctx.ProgramDir / DataPathToNative(SystemPaperLibraryFile)).string(), true);
    lib.AddExtraInfo(std::make_unique<TExInfoBase>("ExtraInfos"));
    lib.AddExtraInfo(std::make_unique<TImageInfoBase>("PaperImages"));
    // The pointer is not freed here, so the library has to outlive its use in the loop below.
    TPaperInfo* paper = lib.GetPaper(lib.IndexOfPaper("CD・名刺ラベル"));
    auto extra = lib.GetExtraPaperInfo("ExtraInfos", paper->PaperName());
    auto image = lib.GetExtraPaperInfo("PaperImages", paper->PaperName());
    std::string ids;
    std::string section;
    int id = 1;
    for (const TTemplateDesign& d : TemplateDesigns) {
        TLabelData doc(nullptr);
        doc.SetPaperInfo(paper);
        doc.SetExPaperInfo(extra.get());
        doc.SetImagePaperInfo(image.get());
        doc.SetSeparatelyDesign(true);
        for (int label = 0; label < 2; ++label) {
            TDOList objects;
            DesignLabel(objects, d, label);
            ReverseDOList(objects); // handed over top-most first
            doc.SaveLabelObjects(label, objects);
            // The objects are still alive while the label is saved and are freed only afterwards,
            // once per label.
            objects.FreeAll();
        }
        const std::string folder = std::string("Template\\Cd\\") + d.Genre;
        const std::filesystem::path file = ctx.Data(folder + "\\" + d.Name + ".qvt");
        std::filesystem::create_directories(file.parent_path());
        doc.SaveToFile(file.string());
        if (folder != section) {
            section = folder;
            ids += "[Data\\" + folder + "]\n";
        }
        for (int label = 0; label < 2; ++label) {
            char line[64];
            // The counter runs on across designs: Spring gets TC001 and TC002, Autumn TC003 and
            // TC004, up to TC012.
            std::snprintf(line, sizeof line, "%s,0,%d=TC%03d\n", d.Name, label, id++);
            ids += line;
        }
    }
    ctx.WriteText(ctx.Data("Template\\Template.ids"), std::string(IDListHeader) + ids);
}

// Names and folders in Template.dat pair up by position, and the folders must be those the
// template item writes to. The background IDs name pictures without extension, so they depend on
// the file names used by the backgrounds item.
PEMTRIX_DATAGEN_ITEM(20, "template catalogue") {
    // Genres only for the purposes whose faces have templates.
    ctx.WriteText(ctx.Data("Template\\Template.dat"),
                  "; テンプレートのジャンル: 面の用途ごとに、ジャンルの名前とフォルダー\n"
                  "[CD]\n"
                  "Name=季節,シンプル,模様\n"
                  "Dir=Cd\\Season,Cd\\Simple,Cd\\Pattern\n");
    // The backgrounds' four-character IDs of the material manual.
    ctx.WriteText(ctx.Data("BackGrnd\\BackGrnd.ids"), std::string(IDListHeader) +
                                                          "[Data\\BackGrnd\\Plain]\n"
                                                          "Cream=PL01\nSky=PL02\nGrey=PL03\n"
                                                          "[Data\\BackGrnd\\Pattern\\Dots]\n"
                                                          "Dots01=DT01\nDots02=DT02\n");
}

} // namespace pemtrix::datagen
