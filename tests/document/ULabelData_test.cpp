// The document: sheets and their names, labels, previews, saving and opening, the picture
// identities across sheet copies, and files that must not open.
#include "document/ULabelData.h"

#include "docfixtures.h"
#include "document/UDOInterface.h"
#include "document/UDrawSite.h"
#include "document/objects/UDOGroup.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOField.h"
#include "framework/UDocFile.h"
#include "imaging/UZLIB.h"
#include "platform/base/ScopeExit.h"
#include "platform/formats/PngImage.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pemtrix {
namespace {

using namespace test;

// Store and Load mirror each other. Store turns a vector that runs bottom-most first into a
// TDOList that runs top-most first, and Load returns the objects bottom-most first again, so index
// 0 means the same object on both sides. TDOList itself holds raw pointers here, so the vectors of
// unique_ptr around it carry the ownership.
class LabelData : public ::testing::Test {
protected:
    void SetUp() override { RegisterForDocumentTests(); }

    // A new document on the default paper.
    std::unique_ptr<TLabelData> NewDocument() {
        // The paper is destroyed when this function returns while the document lives on, so the
        // tests count on the document not depending on that pointer afterwards.
        auto doc = std::make_unique<TLabelData>(nullptr);
        auto paper = PaperHooks().CreateDefaultPaper();
        doc->SetPaperInfo(paper.get());
        return doc;
    }
    static std::vector<std::string> Names(TLabelData& Doc) {
        TStringList names;
        Doc.GetSheetNames(&names);
        std::vector<std::string> out;
        for (int i = 0; i < names.Count(); ++i) out.push_back(names[i]);
        return out;
    }
    // Stores the objects as label N of the current sheet (the list is freed).
    static void Store(TLabelData& Doc, int N, std::vector<std::unique_ptr<TTestPhoto>> Objects) {
        // Objects is taken by value, so the photos are destroyed when Store returns. A test that
        // wants to compare against them must copy what it needs first, or call SaveLabelObjects
        // itself and keep the objects. For {a, b} the list becomes b, a.
        TDOList list;
        // Top-most first, as a site hands them out.
        for (auto it = Objects.rbegin(); it != Objects.rend(); ++it) list.Add(it->get());
        Doc.SaveLabelObjects(N, list);
    }
    static std::vector<std::unique_ptr<TDrawObject>> Load(TLabelData& Doc, int N, bool Pictures = true) {
        TDOList list;
        Doc.LoadLabelObjects(N, list, Pictures);
        std::vector<std::unique_ptr<TDrawObject>> out;
        // The loaded objects arrive as raw pointers that the caller has to free, and each one is
        // wrapped here at once.
        for (TDrawObject* o : list.Vector()) out.emplace_back(o);
        return out;
    }
    // A vector of unique_ptr can't be built from a braced list, because initializer lists copy
    // their elements. Hence the push_back.
    static std::vector<std::unique_ptr<TTestPhoto>> One(std::unique_ptr<TTestPhoto> P) {
        std::vector<std::unique_ptr<TTestPhoto>> v;
        v.push_back(std::move(P));
        return v;
    }
    static TTestPhoto* Photo(const std::unique_ptr<TDrawObject>& O) {
        // Gives null for an object of another class, and the pointer is borrowed from O, so it is
        // valid only as long as the loaded vector is.
        return dynamic_cast<TTestPhoto*>(O.get());
    }

    // GoogleTest constructs a new fixture object for each test, so this is evaluated once per
    // test.
    std::string Dir = ScratchDir();
};

// Other tests build on these defaults. The numbering tests count on from the first sheet's name
// with its 1, and the tests that store labels under different numbers need SeparatelyDesign to be
// on, or their objects would all go to label 0.
TEST_F(LabelData, NewDocumentHasOneDefaultSheet) {
    auto doc = NewDocument();
    EXPECT_EQ(doc->GetSheetCount(), 1);
    EXPECT_EQ(doc->CurrentSheetNo(), 0);
    EXPECT_EQ(doc->SheetName(), "新規カレンダー1");
    EXPECT_EQ(doc->Year(), 2002);
    EXPECT_EQ(doc->Month(), 1);
    EXPECT_EQ(doc->MonthCount(), 1);
    EXPECT_TRUE(doc->SeparatelyDesign());
    EXPECT_EQ(doc->Grid()->Size(), 50);
    EXPECT_EQ(doc->ProductInfo()->Items()->Items(0)->FieldName(), "メインタイトル");
}

TEST_F(LabelData, SheetsAreNamedWithTheFirstFreeNumber) {
    auto doc = NewDocument();
    doc->AddNewSheet();
    doc->AddNewSheet();
    EXPECT_EQ(Names(*doc),
              (std::vector<std::string>{"新規カレンダー1", "新規カレンダー2", "新規カレンダー3"}));
    // Index 1 holds the name with number 2. With 1 and 3 left, the next new sheet has to fill the
    // gap with 2 and not go on to 4. AddNewSheet also makes the new sheet current, which is why
    // SheetName reads the new name.
    doc->DeleteSheet(1);
    doc->AddNewSheet();
    EXPECT_EQ(doc->SheetName(), "新規カレンダー2");

    // Copies of one sheet count up; a name is compared without regard to case, and a "%" in a
    // name is part of the name, never a format directive.
    struct Case {
        std::string Name;
        std::vector<std::string> Copies;
    } cases[] = {
        {"1月", {"1月のコピー1", "1月のコピー2"}},
        {"100%d", {"100%dのコピー1", "100%dのコピー2"}},
        {"A%s%n", {"A%s%nのコピー1", "A%s%nのコピー2"}},
    };
    for (const Case& c : cases) {
        auto d = NewDocument();
        d->SetSheetName(c.Name);
        std::vector<std::string> got;
        for (size_t i = 0; i < c.Copies.size(); ++i) {
            // CopySheet makes the copy the current sheet. Without going back to sheet 0, the
            // second round would copy the first copy and not the original.
            d->SetCurrentSheet(0);
            d->CopySheet();
            got.push_back(d->SheetName());
        }
        EXPECT_EQ(got, c.Copies) << c.Name;
    }
    auto d = NewDocument();
    d->SetSheetName("abc");
    d->AddSheet("ABC");
    EXPECT_EQ(d->SheetName(), "ABC"); // "ABC" has no number to fill and is the one name left
    // In the argument of AddSheet "%d" marks the place of the number, unlike in a sheet's own
    // name. Number 1 gives "Abc1", which matches neither "abc" nor "ABC" even without regard to
    // case, so 1 is free.
    d->AddSheet("Abc%d");
    EXPECT_EQ(d->SheetName(), "Abc1");
}

// Traced with the sheets 1, 2, 3, 4 and index 2 current: deleting index 0 leaves 2, 3, 4, so index
// 2 now means sheet 4. Deleting index 2 leaves 2, 3 with index 1 current. Moving the current sheet
// to 0 gives 3, 2 and the current number follows it to 0. Two sheets remain, so index 2 must
// throw.
TEST_F(LabelData, DeletingAndMovingSheetsKeepsTheCurrentNumberMeaningful) {
    auto doc = NewDocument();
    for (int i = 0; i < 3; ++i) doc->AddNewSheet(); // four sheets, the last current
    doc->SetCurrentSheet(2);
    doc->DeleteSheet(0); // before the current one: the number stays, the next sheet is current
    EXPECT_EQ(doc->CurrentSheetNo(), 2);
    EXPECT_EQ(doc->SheetName(), "新規カレンダー4");
    doc->DeleteSheet(2); // the last while current: the new last becomes current
    EXPECT_EQ(doc->CurrentSheetNo(), 1);
    EXPECT_EQ(doc->SheetName(), "新規カレンダー3");
    doc->MoveSheet(0);
    EXPECT_EQ(Names(*doc), (std::vector<std::string>{"新規カレンダー3", "新規カレンダー2"}));
    EXPECT_EQ(doc->CurrentSheetNo(), 0);
    EXPECT_THROW(doc->SetCurrentSheet(2), EListError);
}

TEST_F(LabelData, LabelsShareLabelZeroWhileNotDesignedSeparately) {
    auto doc = NewDocument();
    auto paper = MakePaper(6);
    doc->SetPaperInfo(paper.get());
    doc->SetSeparatelyDesign(false);
    // Stored as label 2 but kept in label 0, which label 5 then shows as well. Once separate
    // design is on again, the objects are found under label 0 and label 2 is empty, so the sharing
    // left no copy under the number that was used.
    Store(*doc, 2, One(MakePhoto(10, 10, 100, 100, 1, "shared")));
    EXPECT_TRUE(doc->LabelHasObjects(5));
    doc->SetSeparatelyDesign(true);
    EXPECT_TRUE(doc->LabelHasObjects(0));
    EXPECT_FALSE(doc->LabelHasObjects(2));
    auto objects = Load(*doc, 0);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Photo(objects[0])->Caption, "shared");
}

TEST_F(LabelData, ANewPaperTrimsTheLabelsBeyondItsFaces) {
    auto doc = NewDocument();
    auto four = MakePaper(4);
    doc->SetPaperInfo(four.get());
    // Fills labels 0 to 3, which takes the stream names NameList0 to NameList3.
    for (int n = 0; n < 4; ++n) Store(*doc, n, One(MakePhoto(0, 0, 50, 50, n, "label" + std::to_string(n))));
    auto two = MakePaper(2);
    doc->SetPaperInfo(two.get());
    EXPECT_TRUE(doc->LabelHasObjects(1));
    EXPECT_FALSE(doc->LabelHasObjects(2));
    Store(*doc, 2, One(MakePhoto(0, 0, 50, 50, 9, "new")));
    // A label's number is its position in this list, while the stream name is just an identifier.
    // The smaller paper dropped NameList2 and NameList3, so the new label 2 stands in third place
    // under the next unused name, NameList4.
    TDocStreamList labels(doc->WorkingStorage(), doc->Sheets()->GetPath(0) + "\\NameList");
    EXPECT_EQ(labels.Text(), "NameList0\r\nNameList1\r\nNameList4\r\n"); // names are never reused
}

TEST_F(LabelData, ObjectsAreKeptInsideTheirFaceWhenLoaded) {
    auto doc = NewDocument();
    auto paper = MakePaper(2, 1000, 1400, 30);
    doc->SetPaperInfo(paper.get());
    // Asks for a spot far to the right of the face and above it, so that both directions need
    // correcting.
    Store(*doc, 1, One(MakePhoto(5000, -400, 100, 100, 1)));
    auto objects = Load(*doc, 1);
    ASSERT_EQ(objects.size(), 1u);
    // The print rectangle of a face with margin 30 is 1060 x 1460 from the origin.
    EXPECT_EQ(Photo(objects[0])->LogRect(), (TRect{1060 - 60, -40, 1060 + 40, 60}));
}

// Everything a document holds comes back from its file: sheets with their settings, labels with
// their objects and pictures (a bitmap in the store compressed, a JPEG as it is, a picture inside
// a fill), and the document information.
TEST_F(LabelData, SaveAndOpenRoundTrip) {
    auto doc = NewDocument();
    doc->DataName = "家族のカレンダー";
    doc->SheetMode = true;
    doc->LastPrint = 40000.25;
    doc->SetSheetName("1月");
    doc->Grid()->SetVisible(true);
    doc->Guide()->SetPos(0, {300, 0});
    doc->Guide()->SetEnabled(true);
    auto photo = MakePhoto(100, 200, 800, 600, 3, "photo");
    // Kept until the end of the test, where the picture read back must equal these bytes exactly.
    // Decoding and encoding the JPEG again on the way would show up as a difference.
    const std::vector<uint8_t> jpeg = JpegBytes(64, 48, 5);
    SetJpegPicture(photo->Fill()->ImageData()->Picture(), jpeg);
    auto second = MakePhoto(10, 20, 30, 40, 4, "second");
    std::vector<std::unique_ptr<TTestPhoto>> objects;
    objects.push_back(std::move(photo));
    objects.push_back(std::move(second));
    std::vector<std::string> streams;
    for (auto& o : objects) streams.push_back(StreamOf(o.get()));
    // Taken before Store, which destroys the photos.
    const std::string picture0 = PictureBytes(objects[0]->Picture());
    Store(*doc, 0, std::move(objects));
    // The new sheet is current, gets month 2 and moves in front of "1月". Selecting index 1 then
    // makes "1月" current again, so the file has to bring back the sheet order, a current number
    // other than 0 and a month that belongs to one sheet.
    doc->AddNewSheet();
    doc->SetMonth(2);
    doc->MoveSheet(0);
    doc->SetCurrentSheet(1);
    const std::string file = Dir + "/doc.qvd";
    doc->SaveToFile(file);
    EXPECT_FALSE(doc->IsModified());

    TLabelData opened(nullptr);
    opened.LoadFromFile(file);
    EXPECT_EQ(Names(opened), (std::vector<std::string>{"新規カレンダー1", "1月"}));
    EXPECT_EQ(opened.CurrentSheetNo(), 1);
    EXPECT_EQ(opened.DataName, "家族のカレンダー");
    EXPECT_TRUE(opened.SheetMode);
    EXPECT_EQ(opened.LastPrint, 40000.25);
    EXPECT_TRUE(opened.Grid()->Visible());
    EXPECT_EQ(opened.Guide()->GetPos(0), (TPoint{300, 0}));
    EXPECT_TRUE(opened.Guide()->Enabled());
    // The month was set on the sheet that now stands first, so it is read there. The label with
    // the photos belongs to the second sheet.
    opened.SetCurrentSheet(0);
    EXPECT_EQ(opened.Month(), 2);
    opened.SetCurrentSheet(1);
    auto loaded = Load(opened, 0);
    ASSERT_EQ(loaded.size(), 2u);
    // Bottom-most first, as they were given.
    EXPECT_EQ(Photo(loaded[0])->Caption, "photo");
    EXPECT_EQ(Photo(loaded[1])->Caption, "second");
    EXPECT_EQ(PictureBytes(Photo(loaded[0])->Picture()), picture0);
    auto* fill = Photo(loaded[0])->Fill()->ImageData()->Picture();
    // The class is checked before the bytes, since a JPEG turned into a bitmap could still look
    // right on screen.
    ASSERT_TRUE(dynamic_cast<TPlatformJPEGImage*>(fill->Graphic()));
    TMemoryStream jpegOut;
    fill->Graphic()->SaveToStream(&jpegOut);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(jpegOut.Memory()),
                                   static_cast<uint8_t*>(jpegOut.Memory()) + jpegOut.Size()),
              jpeg);

    // The saved labels are compressed, and every label with objects has a PNG preview.
    TFileStorage f(file, 0);
    // Reads the label streams straight from the file, because loading through the document would
    // hide whether they are compressed.
    TDocStreamList labels(&f, opened.Sheets()->GetPath(1) + "\\NameList");
    {
        auto s = labels.OpenStream(0, 0);
        uint32_t size;
        EXPECT_TRUE(ReadZLIBCompressHeader(s.get(), size));
    }
    TPicture preview;
    opened.GetLabelPreview(0, &preview);
    ASSERT_TRUE(dynamic_cast<TPNGImage*>(preview.Graphic()));
    // The longer side is at most 200. A face of 2100 x 2970 with a height of 200 has a width of
    // about 141.4. Rounded to 141 this gives 199.4 for the height, so the check below allows a
    // difference of 1.
    EXPECT_LE(std::max(preview.Width(), preview.Height()), 200);
    EXPECT_NEAR(preview.Height(), preview.Width() * 2970.0 / 2100, 1.0); // the face's aspect
}

TEST_F(LabelData, AFileThatIsNotADocumentLeavesTheDocumentAsItWas) {
    // This document has everything a failed load could spoil: two sheets, a name of its own, a
    // stored photo, a current number other than 0 and unsaved changes. The checks after each bad
    // file go through them all.
    auto doc = NewDocument();
    doc->SetSheetName("大事な予定");
    Store(*doc, 0, One(MakePhoto(0, 0, 100, 100, 7, "kept")));
    doc->AddNewSheet();

    // A valid document, then variants of it damaged in one place each.
    auto good = NewDocument();
    Store(*good, 0, One(MakePhoto(0, 0, 10, 10, 1)));
    const std::string goodFile = Dir + "/good.qvd";
    good->SaveToFile(goodFile);
    using Edit = std::function<void(CfStorage&)>;
    // Builds an edit that gives the document the sheet list in Text. Text is captured by copy
    // because the edit runs later, in the loop, when the argument it came from is gone.
    auto sheetList = [](const std::string& Text) {
        return [Text](CfStorage& Root) {
            auto s = Root.OpenStorage("Sheets")->CreateStream("NameList");
            // The length 4 is given explicitly because a string built from the literal alone would
            // end at its first zero byte. The names follow directly after these four bytes.
            const std::string bytes = std::string("\x05\0\0\0", 4) + Text;
            s->Write(bytes.data(), int64_t(bytes.size()));
        };
    };
    // What names the damage in failure messages, and Change carries it out on the root of a fresh
    // copy of the valid file.
    struct Case {
        const char* What;
        Edit Change;
    } cases[] = {
        {"no DataInfo", [](CfStorage& Root) { Root.DestroyElement("DataInfo"); }},
        {"DataInfo of another class",
         [](CfStorage& Root) {
             // The resource is well formed and stands under the expected name, so what gives it
             // away is the class of the component inside.
             auto s = Root.CreateStream("DataInfo");
             TLabelSheetInfo other(nullptr);
             TMemoryStream m;
             WriteComponentRes(&m, "DataInfo", &other);
             s->Write(m.Memory(), m.Size());
         }},
        {"DataInfo cut short",
         [](CfStorage& Root) {
             // Halves the stream in place, so it still exists and begins correctly but ends in the
             // middle.
             auto s = Root.OpenStream("DataInfo", CfAccess::ReadWrite);
             s->SetSize(s->Size() / 2);
         }},
        {"no sheets", sheetList("")},
        {"a sheet name climbing out", sheetList("..\\Pictures\r\n")},
        {"a sheet name with a path", sheetList("Sheets\\NameList0\r\n")},
        {"a sheet name too long", sheetList(std::string(32, 'a') + "\r\n")},
        {"one sheet named twice", sheetList("NameList0\r\nnamelist0\r\n")},
        {"damaged sheet settings",
         [](CfStorage& Root) {
             auto sheets = Root.OpenStorage("Sheets");
             // "Sheets" holds the NameList stream and the storage of the one sheet, in an order
             // the test does not assume. It takes whichever of the first two elements is a
             // storage.
             auto sheet = sheets->OpenStorage(sheets->Elements()[0].Type == CfType::Storage
                                                  ? sheets->Elements()[0].Name
                                                  : sheets->Elements()[1].Name);
             auto s = sheet->OpenStream("Info", CfAccess::ReadWrite);
             // Overwrites four bytes inside the settings without changing the stream's length, so
             // the damage shows only when the content is read.
             s->Seek(30, CfOrigin::Beginning);
             s->Write("\xFF\xFF\xFF\xFF", 4);
         }},
    };
    for (const Case& c : cases) {
        const std::string file = Dir + "/bad.qvd";
        // Each case begins again from the valid file, so the damages don't add up and a failure
        // belongs to one case.
        std::filesystem::copy_file(goodFile, file, std::filesystem::copy_options::overwrite_existing);
        {
            // The inner scope closes the root before the document opens the same file, and the
            // edit takes effect in the file through Commit.
            auto root = CfStorage::OpenFile(file, CfAccess::ReadWrite);
            c.Change(*root);
            root->Commit();
        }
        // A try block is used in place of EXPECT_THROW so that the message can be compared too. An
        // exception of another type is not caught here and fails the test.
        try {
            doc->LoadFromFile(file);
            ADD_FAILURE() << c.What << ": opened";
        } catch (const ELabelData& e) {
            EXPECT_STREQ(e.what(), LabelDataLoadFailed) << c.What;
        }
        EXPECT_EQ(Names(*doc), (std::vector<std::string>{"大事な予定", "新規カレンダー1"})) << c.What;
        EXPECT_EQ(doc->CurrentSheetNo(), 1) << c.What;
        EXPECT_TRUE(doc->IsModified()) << c.What;
        // The photo was stored on sheet 0 while sheet 1 is current, so the test has to change
        // sheets to look at it. The loop goes back to sheet 1 at its end because the next case
        // expects that number again.
        doc->SetCurrentSheet(0);
        auto kept = Load(*doc, 0);
        ASSERT_EQ(kept.size(), 1u) << c.What;
        EXPECT_EQ(Photo(kept[0])->Caption, "kept") << c.What;
        doc->SetCurrentSheet(1);
    }
    // A plain file, and one that is not there.
    const std::string plain = Dir + "/plain.qvd";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // it is opened as a document.
    std::ofstream(plain) << "not a compound file";
    for (const std::string& f : {plain, Dir + "/missing.qvd"}) {
        EXPECT_THROW(doc->LoadFromFile(f), ELabelData) << f;
        EXPECT_EQ(doc->GetSheetCount(), 2);
    }
}

TEST_F(LabelData, NumbersReadFromTheFileAreClampedToWhatExists) {
    auto doc = NewDocument();
    doc->AddNewSheet();
    auto paper = MakePaper(3);
    doc->SetPaperInfo(paper.get());
    // The setter takes 7 on a paper of three faces, so the number reaches the file and has to be
    // corrected on opening. The two numbers are corrected differently: a sheet number too high
    // becomes the last sheet, 9 to 1 here, and a label number too high becomes 0.
    doc->SetCurrentLabelNo(7);
    const std::string file = Dir + "/numbers.qvd";
    doc->SaveToFile(file);
    {
        // CurrentSheetNo 9 in a document of two sheets.
        auto root = CfStorage::OpenFile(file, CfAccess::ReadWrite);
        // The whole DataInfo component is read, changed in one field and written back, so that
        // apart from the sheet number the document stays as it was saved.
        TDataInfo info(nullptr);
        TMemoryStream m;
        {
            // The scope closes the reading stream before the stream of the same name is created
            // for writing.
            auto s = root->OpenStream("DataInfo", CfAccess::Read);
            m.SetSize(int64_t(s->Size()));
            s->Read(m.Memory(), m.Size());
        }
        ReadComponentRes(&m, &info);
        info.CurrentSheetNo = 9;
        TMemoryStream out;
        WriteComponentRes(&out, "DataInfo", &info);
        auto s = root->CreateStream("DataInfo");
        s->Write(out.Memory(), out.Size());
        root->Commit();
    }
    TLabelData opened(nullptr);
    opened.LoadFromFile(file);
    EXPECT_EQ(opened.CurrentSheetNo(), 1);
    EXPECT_EQ(opened.CurrentLabelNo(), 0); // 7 on a paper of three faces
}

// A changed picture is written under a number of its own unless it was numbered in this session
// and no sheet copy shares it since, so every other reference keeps the picture it had.
TEST_F(LabelData, ChangedPicturesNeverChangeAnotherSheetsPicture) {
    auto doc = NewDocument();
    auto photo = MakePhoto(0, 0, 100, 100, 1, "p");
    // The list is filled by hand because Store would destroy the photo, and this test needs the
    // same instance again after storing it.
    TDOList list;
    list.Add(photo.get());
    doc->SaveLabelObjects(0, list);
    // The picture has its number once the label is stored, and all later comparisons refer to this
    // one.
    const std::string first = photo->Picture()->StorageID();
    // Stored again, the same instance keeps its number and is written again.
    SetBitmapPicture(photo->Picture(), 16, 12, 2);
    doc->SaveLabelObjects(0, list);
    EXPECT_EQ(photo->Picture()->StorageID(), first);
    const std::string second = PictureBytes(photo->Picture());

    doc->CopySheet(); // sheet 1 shares the picture
    {
        // CopySheet left the copy current, so this loads and changes the label of sheet 1. Its
        // picture has to get a new number, since sheet 0 still refers to the first one.
        auto objects = Load(*doc, 0);
        SetBitmapPicture(Photo(objects[0])->Picture(), 16, 12, 3);
        TDOList changed;
        changed.Add(objects[0].get());
        doc->SaveLabelObjects(0, changed);
        EXPECT_NE(Photo(objects[0])->Picture()->StorageID(), first);
    }
    doc->SetCurrentSheet(0);
    // The vector returned by Load lives until the end of the full expression, so the picture is
    // still there while its bytes are read.
    EXPECT_EQ(PictureBytes(Photo(Load(*doc, 0)[0])->Picture()), second);

    // Read from a file, the picture was numbered before this session.
    const std::string file = Dir + "/cow.qvd";
    doc->SaveToFile(file);
    TLabelData opened(nullptr);
    opened.LoadFromFile(file);
    opened.SetCurrentSheet(0);
    auto objects = Load(opened, 0);
    // The number itself survives the file. What doesn't carry over is that it was given in this
    // session, so the change below leads to a new number although only sheet 0 uses the picture.
    EXPECT_EQ(Photo(objects[0])->Picture()->StorageID(), first);
    SetBitmapPicture(Photo(objects[0])->Picture(), 16, 12, 4);
    TDOList changed;
    changed.Add(objects[0].get());
    opened.SaveLabelObjects(0, changed);
    const std::string fresh = Photo(objects[0])->Picture()->StorageID();
    EXPECT_NE(fresh, first);
    // The old picture is gone with the next save, as nothing refers to it any more.
    opened.SaveToFile(file);
    TDocStorage store(opened.WorkingStorage(), "Pictures", false);
    EXPECT_FALSE(store.StorageExists(first));
    EXPECT_TRUE(store.StorageExists(fresh));
}

// Compares the stored bytes and not the loaded objects, so that rewriting a label in another form,
// or storing a picture again under a new number, would be noticed.
TEST_F(LabelData, SavingTwiceChangesNoLabelAndKeepsEveryPicture) {
    auto doc = NewDocument();
    Store(*doc, 0, One(MakePhoto(0, 0, 100, 100, 1)));
    doc->AddNewSheet();
    Store(*doc, 0, One(MakePhoto(0, 0, 100, 100, 2)));
    const std::string file = Dir + "/twice.qvd";
    doc->SaveToFile(file);
    // Returns the raw stream of label 0 for both sheets and then the list of picture names. The
    // file storage is local to the lambda, so the file is closed again before the document saves
    // to it the second time.
    auto snapshot = [&] {
        std::vector<std::string> out;
        TFileStorage f(file, 0);
        for (int i = 0; i < 2; ++i) {
            TDocStreamList labels(&f, doc->Sheets()->GetPath(i) + "\\NameList");
            auto s = labels.OpenStream(0, 0);
            std::string bytes(size_t(s->Size()), '\0');
            s->ReadBuffer(bytes.data(), s->Size());
            out.push_back(bytes);
        }
        TStringList pictures;
        TDocStorage(&f, "Pictures", false).GetStorageNames(&pictures);
        out.push_back(pictures.Text());
        return out;
    };
    const auto before = snapshot();
    doc->SaveToFile(file);
    EXPECT_EQ(snapshot(), before);
    // Two pictures were stored, one for each sheet, and they are numbered from 0. A third name
    // would mean that saving had added a picture.
    EXPECT_EQ(before.back(), "0\r\n1\r\n");
}

TEST_F(LabelData, CreatorRecordsStayOutOfFilesAndAreNotReadBack) {
    auto doc = NewDocument();
    doc->CreatorInfoJ()->MakeCreatorCaptions();
    // This text must appear neither in the file nor in a document opened from it, while the
    // product text set next must do both.
    doc->CreatorInfoJ()->Items()->Items(0)->Info()->SetText("株式会社サンプル");
    doc->ProductInfo()->Items()->Items(0)->Info()->SetText("2025年カレンダー");
    // Items 6 and 8 are both given other headings to show the difference on opening: item 6 gets
    // its standard heading back and item 8 keeps the one it was given.
    doc->ProductInfo()->Items()->Items(6)->SetFieldName("古い見出し");
    doc->ProductInfo()->Items()->Items(8)->SetFieldName("自分の見出し");
    const std::string file = Dir + "/creator.qvd";
    doc->SaveToFile(file);

    // Reads the stored component directly, because an opened document shows its own creator record
    // and would not tell what the file holds.
    TDataInfo info(nullptr);
    {
        TFileStorage f(file, 0);
        TDocStream s(&f, "DataInfo", 0);
        ReadComponentRes(&s, &info);
    }
    ASSERT_TRUE(info.Record("CreatorInfoJ"));
    EXPECT_EQ(info.Record("CreatorInfoJ")->Items()->Items(0)->FieldName(), "会社名");
    // The heading is stored but its text is empty, so the record keeps its form in the file
    // without the creator's data.
    EXPECT_EQ(info.Record("CreatorInfoJ")->Items()->Items(0)->Info()->Count(), 0);
    // The text was set as one line and reads back with a line break, because a string list ends
    // each line with one when it is joined.
    EXPECT_EQ(info.Record("ProductInfo")->Items()->Items(0)->Info()->Text(), "2025年カレンダー\r\n");

    TLabelData opened(nullptr);
    // Taken before loading, as the record must read the same afterwards whatever the file
    // contains.
    const std::string own = opened.CreatorInfoJ()->Items()->Items(0)->Info()->Text();
    opened.LoadFromFile(file);
    EXPECT_EQ(opened.CreatorInfoJ()->Items()->Items(0)->Info()->Text(), own);
    EXPECT_TRUE(opened.ProductInfo()->SameIdentity(doc->ProductInfo()));
    EXPECT_EQ(opened.ProductInfo()->Items()->Items(6)->FieldName(), "自由項目1");
    EXPECT_EQ(opened.ProductInfo()->Items()->Items(8)->FieldName(), "自分の見出し");
}

TEST_F(LabelData, AssigningCopiesADocumentThatWasNeverSaved) {
    auto doc = NewDocument();
    doc->SetSheetName("原本");
    Store(*doc, 0, One(MakePhoto(0, 0, 100, 100, 5, "copied")));
    doc->DataName = "name";
    // The source has no file at this point, so everything the copy receives, the stored picture
    // included, has to come from the open document.
    TLabelData copy(nullptr);
    copy.Assign(doc.get());
    EXPECT_EQ(copy.SheetName(), "原本");
    EXPECT_EQ(copy.DataName, "name");
    auto objects = Load(copy, 0);
    ASSERT_EQ(objects.size(), 1u);
    // The expected picture is made anew with the same last argument, 5. The bounds differ, 1 x 1
    // in place of 100 x 100, and play no part because only the pictures are compared.
    EXPECT_EQ(PictureBytes(Photo(objects[0])->Picture()), PictureBytes(MakePhoto(0, 0, 1, 1, 5)->Picture()));
    // The two documents no longer share anything.
    Store(*doc, 0, {});
    EXPECT_TRUE(copy.LabelHasObjects(0));
}

TEST_F(LabelData, BrowsersReadPreviewsAndPositionsFromFiles) {
    auto doc = NewDocument();
    doc->AddNewSheet();
    auto paper = MakePaper(2);
    doc->SetPaperInfo(paper.get());
    // Only label 1 of sheet 1 gets an object, so it is the one place in the file with a preview.
    Store(*doc, 1, One(MakePhoto(0, 0, 500, 500, 6)));
    const std::string file = Dir + "/browse.qvd";
    doc->SaveToFile(file);
    TPicture picture;
    EXPECT_TRUE(TLabelData::LoadPreviewFromFile(file, &picture, 1, 1));
    EXPECT_TRUE(dynamic_cast<TPNGImage*>(picture.Graphic()));
    TPicture none;
    // The remaining calls name an empty label, an empty sheet and a sheet number beyond the end.
    // Each is answered with false and not with an exception.
    EXPECT_FALSE(TLabelData::LoadPreviewFromFile(file, &none, 1, 0));
    EXPECT_FALSE(TLabelData::LoadPreviewFromFile(file, &none, 0, 0));
    EXPECT_FALSE(TLabelData::LoadPreviewFromFile(file, &none, 5, 0));
    // Both start at -1, a value that can't be a position, so a call that left them untouched would
    // be noticed. Storing into label 1 did not make it the current label, hence the 0 below.
    int sheet = -1, label = -1;
    TLabelData::ReadCurrentPosition(file, sheet, label);
    EXPECT_EQ(sheet, 1);
    EXPECT_EQ(label, 0);
}

TEST_F(LabelData, AFileChangedInPlaceWhileOpenIsNotCopiedOut) {
    auto doc = NewDocument();
    Store(*doc, 0, One(MakePhoto(0, 0, 100, 100, 1)));
    const std::string file = Dir + "/inplace.qvd";
    doc->SaveToFile(file);
    TLabelData opened(nullptr);
    opened.LoadFromFile(file);
    // The change makes the document modified beforehand, so the last check shows that the failed
    // save did not clear the flag.
    opened.SetSheetName("changed");
    {
        // Another program writes into the file itself (not beside it).
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(600);
        f.write("garbage!", 8);
    }
    const std::string target = Dir + "/elsewhere.qvd";
    EXPECT_THROW(opened.SaveToFile(target), ELabelData);
    // The failed save must not leave a partly written file under the new name.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(opened.IsModified());
}

// A stand-in for the calendar's connected objects: Tag is the connection number, Caption the style.
TEST_F(LabelData, ConnectedStylesReachEveryOtherSheet) {
    auto& hooks = ConnectedStyleHooks();
    hooks.ConnectNo = [](TDrawObject* o) { return dynamic_cast<TTestPhoto*>(o) ? o->Tag() : 0; };
    hooks.CopyConnectedStyle = [](TDrawObject* t, TDrawObject* s) {
        static_cast<TTestPhoto*>(t)->Caption = static_cast<TTestPhoto*>(s)->Caption;
    };
    // The hooks are shared by the whole process. Resetting them in a scope guard also works when
    // an ASSERT leaves the test early, so later tests don't run with these lambdas.
    ScopeExit reset([&hooks] { hooks = {}; });
    auto doc = NewDocument();
    // Makes a photo whose Tag and Caption play the roles described above. Number 0 stands for an
    // object that is not connected.
    auto connected = [](int No, const std::string& Style) {
        auto p = MakePhoto(0, 0, 10, 10, 1, Style);
        p->SetTag(No);
        return p;
    };
    for (int i = 0; i < 3; ++i) {
        // A new document already has its first sheet, so only the second and third are added. All
        // three get the same objects.
        if (i) doc->AddNewSheet();
        std::vector<std::unique_ptr<TTestPhoto>> objects;
        objects.push_back(connected(1, "old1"));
        objects.push_back(connected(2, "old2"));
        objects.push_back(connected(0, "plain"));
        Store(*doc, 0, std::move(objects));
    }
    doc->SetCurrentSheet(1);
    TDrawSite site(nullptr);
    // The site holds connection 2 alone. On the other sheets connection 1 must therefore keep
    // "old1", and the unconnected photo must keep "plain".
    auto a = connected(2, "new2");
    site.AddDrawObject(a.get());
    doc->PropagateConnectedStyles(&site);
    // The site only borrows the photo, and the photo is destroyed first because it was declared
    // later. It has to be taken out before that.
    site.RemoveDrawObject(a.get());
    // Styles were changed on sheets 0 and 2, yet the current sheet must be the same as before the
    // call.
    EXPECT_EQ(doc->CurrentSheetNo(), 1);
    for (int i : {0, 2}) {
        doc->SetCurrentSheet(i);
        auto objects = Load(*doc, 0);
        ASSERT_EQ(objects.size(), 3u);
        EXPECT_EQ(Photo(objects[0])->Caption, "old1");
        EXPECT_EQ(Photo(objects[1])->Caption, "new2");
        EXPECT_EQ(Photo(objects[2])->Caption, "plain");
    }
    doc->SetCurrentSheet(1);
    EXPECT_EQ(Photo(Load(*doc, 0)[1])->Caption, "old2"); // the site's own sheet is left alone
}

// Every drawing-object class of the program, with a picture in every picture it holds, comes back
// from a saved document storing the same properties and the same pictures.
TEST_F(LabelData, EveryObjectClassComesBackFromAFile) {
    const char* classes[] = {"TLOLine",          "TLOCurve",
                             "TLORect",          "TLOCircle",
                             "TLOImage",         "TLOBackImage",
                             "TLOAlphaMask",     "TLODecoLine",
                             "TLOOLE",           "TLOText",
                             "TLOJANCode",       "TLODecoString",
                             "TLOCalendarPhoto", "TLOCalendarBackGrnd",
                             "TLODate"};
    auto doc = NewDocument();
    std::vector<std::unique_ptr<TDrawObject>> objects;
    // Runs through all objects and pictures, so that bounds and pictures differ from one to the
    // next and a mix-up would be noticed.
    int seed = 0;
    for (const char* name : classes) {
        TClass cls = GetClass(name);
        ASSERT_TRUE(cls) << name << " is not registered";
        objects.emplace_back(static_cast<TDrawObject*>(cls->CreateWithOwner(nullptr)));
        TDrawObject* o = objects.back().get();
        // A background takes on the size of its face when loaded, so it gets the full face of the
        // default paper, 2100 x 2970. With other bounds its properties would differ after loading.
        if (auto* back = dynamic_cast<TLOBackImage*>(o)) {
            back->SetLeft(0), back->SetTop(0), back->SetWidth(2100), back->SetHeight(2970);
        } else if (IDOLine* line = nullptr;
                   o->QueryInterface(IDOLine::IID, reinterpret_cast<void**>(&line)) == S_OK) {
            line->SetStartPoint({200 + seed, 300});
            line->SetEndPoint({900, 700 + seed});
        } else {
            SetOrdProp(o, "Left", 100 + seed);
            SetOrdProp(o, "Top", 150);
            SetOrdProp(o, "Width", 400);
            SetOrdProp(o, "Height", 300 + seed);
        }
        ForEachStoredPicture(o, [&seed](TPictureEx* p) { SetBitmapPicture(p, 12, 9, ++seed); });
        ++seed;
    }
    // A group of copies of two of them (members are stored as its children, their pictures in
    // the store like any other), and a group without members, which is never read back.
    {
        auto group = std::make_unique<TDOGroup>(nullptr);
        TDOList members;
        members.Add(objects[4].get()); // the picture object
        members.Add(objects[2].get()); // the rectangle
        group->AddMembers(members);
        // The copies in the group get pictures of their own, so they can't pass the comparison
        // with the pictures of the objects they were copied from.
        ForEachStoredPicture(group.get(), [&seed](TPictureEx* p) { SetBitmapPicture(p, 12, 9, ++seed); });
        objects.push_back(std::move(group));
    }
    TDOGroup empty(nullptr);
    TDOList list;
    // The empty group goes in first, as the top-most object. It is missing after loading, which is
    // why the number loaded must equal objects.size() without it.
    list.Add(&empty);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) list.Add(it->get());
    // The objects are needed for the comparison at the end, so they are stored without the helper
    // that would destroy them.
    doc->SaveLabelObjects(0, list);
    const std::string file = Dir + "/every.qvd";
    doc->SaveToFile(file);
    TLabelData opened(nullptr);
    opened.LoadFromFile(file);
    auto loaded = Load(opened, 0);
    ASSERT_EQ(loaded.size(), objects.size());
    // Every picture, the group members' too, went into the store.
    for (auto& o : objects)
        ForEachStoredPicture(
            o.get(), [&o](TPictureEx* p) { EXPECT_TRUE(IsPictureNumber(p->StorageID())) << o->ClassName(); });
    // Takes the bytes of each picture first, then marks the picture and only then streams the
    // object. Both sides pass through the same steps in the same order, so their streams are made
    // in the same state and the pictures are compared separately.
    auto described = [](TDrawObject* o) {
        std::vector<std::string> pictures;
        ForEachStoredPicture(o, [&pictures](TPictureEx* p) {
            pictures.push_back(PictureBytes(p));
            p->SetStoredElsewhere(true);
        });
        return std::pair{StreamOf(o), pictures};
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(loaded[i]->ClassName(), objects[i]->ClassName());
        const auto before = described(objects[i].get()), after = described(loaded[i].get());
        EXPECT_EQ(after.first, before.first) << objects[i]->ClassName();
        EXPECT_EQ(after.second, before.second) << objects[i]->ClassName();
    }
}

TEST_F(LabelData, DateFieldsShowTheDocumentsDatesTheirFlagsName) {
    auto doc = NewDocument();
    const TDateTime fixed = EncodeDate(2001, 2, 3);
    std::vector<std::unique_ptr<TLODate>> fields;
    for (TDateUpdateFlag flag : {dufNo, dufOpen, dufPrint, dufSave}) {
        fields.push_back(std::make_unique<TLODate>(nullptr));
        // The flag's number also spaces the fields out, with tops at 100, 300, 500 and 700.
        fields.back()->SetLogBounds({100, 100 + 200 * int(flag), 900, 250 + 200 * int(flag)});
        fields.back()->SetFormat("yyyy/mm/dd hh:nn:ss");
        fields.back()->SetDate(fixed);
        fields.back()->SetUpdateFlag(flag);
    }
    TDOList list;
    for (auto& f : fields) list.Add(f.get());
    doc->SaveLabelObjects(0, list);
    doc->LastPrint = 40000.25;
    doc->LastSave = 41000.5;
    const std::string file = Dir + "/dates.qvd";
    doc->SaveToFile(file);

    TLabelData opened(nullptr);
    opened.LoadFromFile(file);
    ASSERT_EQ(opened.LastPrint, 40000.25);
    auto loaded = Load(opened, 0);
    ASSERT_EQ(loaded.size(), 4u);
    // Indexed by the numeric value of the flag, so the order must be that of the flags above. The
    // fields come back in reverse, since the list was filled from the first field on and lists run
    // top-most first. Looking up by flag makes that order irrelevant.
    const TDateTime expected[] = {fixed, opened.OpenDate, opened.LastPrint, opened.LastSave};
    for (size_t i = 0; i < 4; ++i) {
        auto* d = dynamic_cast<TLODate*>(loaded[i].get());
        ASSERT_TRUE(d);
        SCOPED_TRACE(int(d->UpdateFlag()));
        EXPECT_EQ(d->Date(), expected[size_t(d->UpdateFlag())]);
        // The text must follow the date and not remain as it was stored. For the last print,
        // 40000.25 is 2009/07/06 06:00:00, as the fraction .25 is a quarter of a day. "nn" stands
        // for the minutes in this format.
        EXPECT_EQ(d->Text()->Strings(0), FormatDateTime("yyyy/mm/dd hh:nn:ss", d->Date()));
    }
}

TEST_F(LabelData, BlankBackgroundsAreNeverStoredAndBackgroundsCoverTheirFace) {
    auto doc = NewDocument();
    auto paper = MakePaper(3, 1000, 1400, 20);
    doc->SetPaperInfo(paper.get());
    TLOBackImage blank(nullptr);
    // Solid white is what makes this background count as blank, and the red one below differs from
    // it in colour alone.
    blank.FillColor()->SetKind(cskSolid);
    blank.FillColor()->SetColor(clWhite);
    ASSERT_TRUE(blank.IsBlank());
    TDOList alone;
    alone.Add(&blank);
    // The blank background is the label's only object and is left out, so the label counts as
    // empty and gets no preview even when one is asked for.
    doc->SaveLabelObjects(0, alone);
    EXPECT_FALSE(doc->LabelHasObjects(0));
    doc->MakePreview(0);
    EXPECT_FALSE(doc->HasPreview(0));

    TLOBackImage red(nullptr);
    red.FillColor()->SetKind(cskSolid);
    red.FillColor()->SetColor(clRed);
    auto photo = MakePhoto(10, 10, 50, 50, 1, "photo");
    TDOList list;
    // Top-most first: the photo, the blank background, the red one. Loaded bottom-most first
    // without the blank one, red is at index 0 and the photo at index 1.
    list.Add(photo.get());
    list.Add(&blank);
    list.Add(&red);
    doc->SaveLabelObjects(1, list);
    doc->SetSeparatelyDesign(false); // label 2 shows label 0's objects
    doc->SaveLabelObjects(0, list);
    auto loaded = Load(*doc, 2);
    ASSERT_EQ(loaded.size(), 2u); // the blank one is left out
    auto* back = dynamic_cast<TLOBackImage*>(loaded[0].get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FillColor()->Color(), clRed);
    // Face 2 of the paper: 1000 x 1400 at x = 2000, grown by its margin of 20.
    EXPECT_EQ(back->GetFaceInfo()->FaceRect, (TRect{2000, 0, 3000, 1400}));
    EXPECT_EQ(back->LogRect(), (TRect{0, 0, 1040, 1440}));
    EXPECT_EQ(Photo(loaded[1])->Caption, "photo");
}
// Linux counts in "rchar" the bytes a process has received through read calls, including those
// served from the page cache, so a file just written is counted like any other. The result is 0 if
// the entry can't be read, and the lower bound in the test below would then fail.
uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// Opening reads the document's tree and sheet settings; the pictures of a sheet are read when its
// objects are loaded, and those of no other sheet.
TEST_F(LabelData, OpeningReadsOnlyThePicturesOfTheSheetShown) {
    auto doc = NewDocument();
    for (int i = 0; i < 4; ++i) {
        if (i) doc->AddNewSheet();
        auto photo = MakePhoto(0, 0, 100, 100, 0);
        TSafetyBitmap noise;
        // Noise hardly compresses, so each picture takes about its full size in the file. The seed
        // i makes the four pictures different from one another.
        noise.AssignImage(NoiseImage(300, 300, i));
        noise.SetPixelFormat(pf24bit);
        photo->Picture()->Assign(&noise);
        Store(*doc, 0, One(std::move(photo)));
    }
    const std::string file = Dir + "/lazy.qvd";
    doc->SaveToFile(file);
    // 300 x 300 pixels of 3 bytes are 270000 bytes. A row has 900 bytes, a multiple of four, so a
    // bitmap needs no padding.
    const uint64_t picture = 300 * 300 * 3;
    // Makes sure that all four pictures are in the file at full size, 1080000 bytes together.
    // Otherwise the limits below would prove nothing.
    ASSERT_GT(std::filesystem::file_size(file), 4 * picture);
    TLabelData opened(nullptr);
    const uint64_t start = BytesReadSoFar();
    opened.LoadFromFile(file);
    const uint64_t opening = BytesReadSoFar() - start;
    // Sheet 3 was current when the document was saved, so this loads a sheet other than the one
    // the document opens with.
    opened.SetCurrentSheet(2);
    auto objects = Load(opened, 0);
    const uint64_t shown = BytesReadSoFar() - start;
    // Opening must stay below 67500 bytes, a quarter of one picture. Opening and loading one sheet
    // together must lie between 270000 and 405000, which leaves room for one picture but not for
    // two.
    EXPECT_LT(opening, picture / 4);
    EXPECT_GT(shown, picture);
    EXPECT_LT(shown, picture + picture / 2);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Photo(objects[0])->Picture()->Width(), 300);
}
} // namespace
} // namespace pemtrix
