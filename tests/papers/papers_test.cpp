// The paper library: serial numbers, storing in portrait form and in place, exact names, the
// purpose list, reordering that checks its list first, the extra-information stores, merging, the
// file written and read back, and damaged files refused with the library left as it was.
#include "framework/UAppFrame.h"
#include "papers/UPapers.h"
#include "papers/UTemplateList.h"
#include "platform/base/Codec.h"
#include "tests/papers/PaperTestSupport.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Registers the paper classes before each test body, because reading a paper back creates it from
// the class name in its stream. Dir belongs to the fixture object, which googletest builds anew
// for each test.
class Library : public ::testing::Test {
protected:
    void SetUp() override { RegisterPaperClasses(); }
    std::string File(const std::string& name) { return Dir + "/" + name; }
    std::string Dir = ScratchDir();
};

// Lists the streams directly below Papers. The tests compare them with PaperNames to see that the
// stored numbers and the list in memory agree.
std::vector<std::string> Streams(TPapers& lib) {
    return ElementNamesOf(lib.Storage(), "Papers", true);
}

// Builds an entry for the ExtraInfos store. With company and purpose blank and round left at 0 the
// entry counts as empty, and storing it removes the paper's entry.
std::unique_ptr<TExPaperInfo> Ex(const std::string& paper, const std::string& company,
                                 const std::string& purpose, int round = 0) {
    auto ex = std::make_unique<TExPaperInfo>(nullptr);
    ex->SetPaperName(paper);
    ex->Company = company;
    ex->Purpose = purpose;
    ex->RoundSize = round;
    return ex;
}

std::string Company(TPapersV2& lib, const std::string& paper) {
    auto info = lib.GetExtraPaperInfo("ExtraInfos", paper);
    auto* ex = dynamic_cast<TExPaperInfo*>(info.get());
    return ex ? ex->Company : "<none>";
}

// Builds an image paper with one label that holds the given number of shapes, at x = 0, 10, 20 and
// so on. The list is moved in, so the shapes belong to the image paper afterwards.
std::unique_ptr<TImagePaperInfo> Image(const std::string& paper, int objects) {
    auto info = std::make_unique<TImagePaperInfo>(nullptr);
    info->SetPaperName(paper);
    info->LabelCount = 1;
    TDrawObjectPtrs list;
    for (int i = 0; i < objects; ++i) list.push_back(Shape(10 * i, 0, 5, 5));
    info->SetLabelObjects(0, std::move(list));
    return info;
}

} // namespace

TEST_F(Library, NewPapersTakeTheNextSerialNumber) {
    // An empty file name gives a library that lives in memory. The papers passed to StorePaper
    // below are temporaries that die at the end of the statement, so the library must hold copies.
    auto lib = OpenLibrary("");
    lib->StorePaper(MatrixPaper("first", 2100, 2970, {0, 0, 10, 10, 0, 0, 1, 1}).get());
    EXPECT_EQ(Streams(*lib), (std::vector<std::string>{"$00000001"}));
    // Numbers are written as eight upper-case hexadecimal digits: the tenth paper is $0000000A and
    // the eleventh $0000000B.
    for (int i = 2; i <= 10; ++i) lib->StorePaper(MatrixPaper("p" + std::to_string(i), 10, 10, {}).get());
    EXPECT_EQ(Streams(*lib).back(), "$0000000A");
    lib->StorePaper(MatrixPaper("eleventh", 10, 10, {}).get());
    EXPECT_EQ(Streams(*lib).back(), "$0000000B");
    EXPECT_EQ(lib->GetPaper(10)->PaperName(), "eleventh");
    // Deleting the last paper frees no number for the next one but the highest plus one.
    lib->DeletePaper(0);
    // Index 0 was the first paper, $00000001. The highest number left is $0000000B, so the next
    // paper gets $0000000C and the hole at 1 stays open.
    lib->StorePaper(MatrixPaper("twelfth", 10, 10, {}).get());
    EXPECT_EQ(Streams(*lib).back(), "$0000000C");
    EXPECT_EQ(Streams(*lib).front(), "$00000002");
}

TEST_F(Library, PapersAreStoredInPortraitFormAndReplacedInPlace) {
    const std::string file = File("lib.ppr");
    {
        auto lib = OpenLibrary(file);
        lib->StorePaper(MatrixPaper("A", 10, 10, {}).get());
        auto wide = FreePaper("B", 2100, 2970, {{{0, 0, 500, 800}}});
        wide->SetLandscape(true);
        lib->StorePaper(wide.get());
        // Storing turns the paper to portrait for writing, so the caller's object has to get its
        // orientation back, and StorePurposeList has to be off again.
        EXPECT_TRUE(wide->Landscape());
        EXPECT_FALSE(wide->StorePurposeList);
        EXPECT_TRUE(lib->GetPaper(1)->Landscape()); // the library's copy keeps the orientation
        lib->StorePaper(MatrixPaper("C", 10, 10, {}).get());
        // The same name replaces the paper where it stands.
        auto again = MatrixPaper("B", 1000, 1500, {0, 0, 10, 10, 0, 0, 3, 3});
        // The replacement is of another class and size than the free paper it replaces, yet it
        // keeps index 1 and stream $00000002.
        lib->StorePaper(again.get());
        EXPECT_EQ(PaperNames(*lib), (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(Streams(*lib), (std::vector<std::string>{"$00000001", "$00000002", "$00000003"}));
        EXPECT_EQ(lib->GetPaper(1)->GetFaceCount(), 9);
        // Names are matched exactly.
        lib->StorePaper(MatrixPaper("a", 20, 20, {}).get());
        // "a" does not match "A", so it is a fourth paper at the end instead of a replacement for
        // the first.
        EXPECT_EQ(lib->IndexOfPaper("a"), 3);
        EXPECT_EQ(lib->IndexOfPaper("A"), 0);
        EXPECT_EQ(lib->IndexOfPaper("b"), -1);
        lib->Commit();
    }
    // From here on the checks see what came back from the file, not the objects kept in memory
    // above.
    auto lib = OpenLibrary(file);
    EXPECT_EQ(PaperNames(*lib), (std::vector<std::string>{"A", "B", "C", "a"}));
    EXPECT_EQ(lib->GetPaper(1)->ClassName(), "TMatrixPaperInfo");
    // Nothing of the old landscape paper may survive the replacement, neither its orientation nor
    // its size.
    EXPECT_FALSE(lib->GetPaper(1)->Landscape());
    EXPECT_EQ(lib->GetPaper(1)->StoredWidth(), 1000);
    EXPECT_EQ(lib->GetPaper(1)->StoredHeight(), 1500);
    EXPECT_EQ(lib->GetPaper(3)->Width(), 20);
}

// A component whose class gives no class information of its own: writing it fails.
class TUnwritable : public TComponent {
public:
    using TComponent::TComponent;
};

TEST_F(Library, AFailedStoreKeepsThePaperThatWasThere) {
    auto lib = OpenLibrary("");
    lib->StorePaper(MatrixPaper("A", 10, 10, {0, 0, 5, 5, 0, 0, 2, 2}).get());
    auto broken = MatrixPaper("A", 20, 20, {});
    new TUnwritable(broken.get()); // owned, so it is streamed with the paper
    // The write fails part-way, after StorePaper has prepared the paper for storing. The flags
    // checked next show that they are restored on the way out of an exception too.
    EXPECT_THROW(lib->StorePaper(broken.get()), EWriteError);
    EXPECT_FALSE(broken->Landscape());
    EXPECT_FALSE(broken->StorePurposeList);
    EXPECT_EQ(Streams(*lib), std::vector<std::string>{"$00000001"});
    // The paper stored first has 2 x 2 = 4 faces, so the count tells it from the broken one.
    EXPECT_EQ(lib->GetPaper(0)->GetFaceCount(), 4);
    // The stream is read directly as well, because the list in memory could be right while the
    // storage already held half of the new paper.
    TDocStream kept(lib->Storage(), "Papers\\$00000001", 0);
    EXPECT_EQ(ReadPaperComponent(&kept)->GetFaceCount(), 4);
    // A new paper that cannot be written leaves no trace either.
    broken->SetPaperName("B");
    // Landscape this time, so that restoring has to turn the paper back; with a portrait paper a
    // forgotten restore would go unnoticed.
    broken->SetLandscape(true);
    EXPECT_THROW(lib->StorePaper(broken.get()), EWriteError);
    EXPECT_TRUE(broken->Landscape());
    EXPECT_EQ(PaperNames(*lib), std::vector<std::string>{"A"});
    // Neither a stream $00000002 nor a second name in the list may remain from the failed attempt.
    EXPECT_EQ(Streams(*lib), std::vector<std::string>{"$00000001"});
}

TEST_F(Library, PurposesGoBothWaysBetweenPapersAndTheLibrary) {
    const std::string file = File("purposes.ppr");
    {
        auto lib = OpenLibrary(file);
        // A new library starts with five purposes of its own, so the one added below lands at
        // index 5.
        EXPECT_EQ(lib->PurposeList()->Count(), 5);
        // The purpose stream is made when the list first changes.
        EXPECT_FALSE(lib->Storage()->StreamExists("PurposeList\\PurposeList"));
        // A paper that brings no purposes leaves the library's list unchanged, and so the stream
        // is still not written.
        lib->StorePaper(MatrixPaper("plain", 10, 10, {}).get());
        EXPECT_FALSE(lib->Storage()->StreamExists("PurposeList\\PurposeList"));
        auto paper = MatrixPaper("card", 10, 10, {});
        auto* item = static_cast<TPurposeInfo*>(paper->PurposeList()->Add());
        item->SetID("Card");
        item->SetShapeMask({fsRect});
        lib->StorePaper(paper.get());
        EXPECT_TRUE(lib->Storage()->StreamExists("PurposeList\\PurposeList"));
        // Storing the paper adds its purpose at the end of the library's list. The ID is found
        // without regard to case, unlike paper names.
        EXPECT_EQ(lib->PurposeList()->IndexOfID("card"), 5);
        lib->Commit();
    }
    auto lib = OpenLibrary(file);
    EXPECT_EQ(lib->PurposeList()->Count(), 6);
    // Every loaded paper knows the library's purposes; the stored one kept its own.
    EXPECT_EQ(lib->GetPaper(0)->PurposeList()->Count(), 6);
    // Card is the first item of the paper's own list but the sixth of the library's, so index 0
    // shows that the paper's list was not replaced on loading.
    EXPECT_EQ(lib->GetPaper(1)->PurposeList()->GetItem(0)->ID(), "Card");
}

// A new order must name each paper exactly once, spelled exactly. A bad list has to be refused
// before the first stream is touched, or the library would be left half renumbered.
TEST_F(Library, ChangeOrderChecksItsListBeforeRenumbering) {
    auto lib = OpenLibrary("");
    for (const char* name : {"A", "B", "C"}) lib->StorePaper(MatrixPaper(name, 10, 10, {}).get());
    auto list = [](std::initializer_list<const char*> names) {
        auto l = std::make_unique<TStringList>();
        for (const char* n : names) l->Add(n);
        return l;
    };
    const std::vector<std::string> streams = Streams(*lib);
    // In order: a name missing, a name doubled in place of another, a wrong case, a name too many,
    // and a trailing blank. The second to last excepted, a count check would catch just the first;
    // "C, A, A" has the right length and still loses B.
    std::vector<std::unique_ptr<TStringList>> bads;
    bads.push_back(list({"C", "A"}));
    bads.push_back(list({"C", "A", "A"}));
    bads.push_back(list({"C", "A", "b"}));
    bads.push_back(list({"C", "A", "B", "A"}));
    bads.push_back(list({"C", "A", "B "}));
    for (auto& bad : bads) {
        // A try block instead of EXPECT_THROW, so that the message can be checked too.
        try {
            lib->ChangeOrder(bad.get());
            ADD_FAILURE() << "accepted " << bad->CommaText();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Bad paper name");
        }
        EXPECT_EQ(PaperNames(*lib), (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(Streams(*lib), streams);
    }
    lib->ChangeOrder(list({"C", "A", "B"}).get());
    EXPECT_EQ(PaperNames(*lib), (std::vector<std::string>{"C", "A", "B"}));
    // The highest number was 3, so the three papers are written anew as 4, 5 and 6 and the old
    // streams go. The new numbers do not overlap the old ones, so no paper is overwritten while it
    // is still needed.
    EXPECT_EQ(Streams(*lib), (std::vector<std::string>{"$00000004", "$00000005", "$00000006"}));
    // The streams hold the papers of their names.
    TDocStream first(lib->Storage(), "Papers\\$00000004", 0);
    EXPECT_EQ(ReadPaperComponent(&first)->PaperName(), "C");
}

TEST_F(Library, ExtraInformationFollowsItsPaper) {
    auto lib = OpenLibrary("");
    lib->StorePaper(MatrixPaper("A4", 10, 10, {}).get());
    lib->StorePaper(MatrixPaper("Label", 10, 10, {}).get());
    lib->SetExtraPaperInfo("ExtraInfos", Ex("A4", "Maker", "Photo").get());
    // The kind of store is found without regard to case, so this entry joins the one above in
    // ExtraInfos.
    lib->SetExtraPaperInfo("extrainfos", Ex("Label", "Other", "", 5).get());
    lib->SetExtraPaperInfo("PaperImages", Image("Label", 2).get());
    // An unknown kind and an entry without a paper name are both ignored without an error, which
    // is why the count below is 2.
    lib->SetExtraPaperInfo("NoSuchKind", Ex("A4", "x", "y").get());
    lib->SetExtraPaperInfo("ExtraInfos", Ex("", "nameless", "").get());
    EXPECT_EQ(Company(*lib, "A4"), "Maker");
    EXPECT_EQ(Company(*lib, "Label"), "Other");
    // Paper names stay exact here as well: "a4" does not find the entry of "A4".
    EXPECT_EQ(Company(*lib, "a4"), "<none>");
    EXPECT_EQ(lib->FindExtraInfo("ExtraInfos")->GetCount(), 2);

    // Storing again replaces the entry; an empty one removes it and writes nothing.
    lib->SetExtraPaperInfo("ExtraInfos", Ex("A4", "Maker 2", "").get());
    EXPECT_EQ(Company(*lib, "A4"), "Maker 2");
    lib->SetExtraPaperInfo("ExtraInfos", Ex("Label", "", "").get());
    EXPECT_EQ(Company(*lib, "Label"), "<none>");
    // Two entries were stored and one was removed, and its stream has to be gone from the storage
    // too, not just from the list.
    EXPECT_EQ(ElementNamesOf(lib->Storage(), "ExtraInfos", true).size(), 1u);

    auto image = lib->GetExtraPaperInfo("PaperImages", "Label");
    auto* ip = dynamic_cast<TImagePaperInfo*>(image.get());
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->LabelObjects(0).size(), 2u);
    // The label with index 0 lies in stream $00000001: the stream numbers of labels start at 1.
    EXPECT_EQ(ElementNamesOf(lib->Storage(), "PaperImages\\$00000001", true),
              (std::vector<std::string>{"$00000001", "ImageInfo"}));

    // Deleting a paper takes its entries with it.
    lib->SetExtraPaperInfo("ExtraInfos", Ex("Label", "Other", "").get());
    lib->DeletePaper(lib->IndexOfPaper("Label"));
    EXPECT_EQ(Company(*lib, "Label"), "<none>");
    EXPECT_EQ(lib->GetExtraPaperInfo("PaperImages", "Label"), nullptr);
    // The storage of the image paper itself must be gone, not merely emptied, so the storages are
    // listed here instead of the streams.
    EXPECT_TRUE(ElementNamesOf(lib->Storage(), "PaperImages", false).empty());
    EXPECT_EQ(Company(*lib, "A4"), "Maker 2");

    TStringList makers, purposes;
    lib->GetCompanyList()->Add("Listed maker");
    lib->StorePaper(MatrixPaper("bare", 10, 10, {}).get());
    lib->StorePaper(MatrixPaper("bare 2", 10, 10, {}).get());
    CollectPaperMakersAndPurposes(lib.get(), &makers, &purposes);
    // The names of the company list come first, then the maker from A4's entry. The two bare
    // papers have no entry and share a single 未設定.
    EXPECT_EQ(makers.CommaText(), "\"Listed maker\",\"Maker 2\",未設定");
    EXPECT_EQ(purposes.CommaText(), "\"\"");
}

TEST_F(Library, TwoEntriesForOnePaperAreAnUpdateError) {
    auto lib = OpenLibrary("");
    lib->SetExtraPaperInfo("ExtraInfos", Ex("A4", "one", "").get());
    // A second entry of the same paper, as a damaged file would hold it.
    {
        // Written straight into the storage, since SetExtraPaperInfo would replace the existing
        // entry instead of adding a second. The block closes the stream before the storage is
        // copied.
        TDocStream s(lib->Storage(), "ExtraInfos\\$00000007", kModeCreate);
        WriteComponent(&s, Ex("A4", "two", "").get());
    }
    {
        TDocStream s(lib->Storage(), "ExtraInfos\\$00000002", kModeCreate);
        WriteComponent(&s, Ex("a4", "lower", "").get());
    }
    // A second library is needed because the first already knows its entries. The storage is
    // copied before the store is added, so that this store meets the prepared entries when it
    // first looks something up.
    auto reopened = std::make_unique<TPapersV2>("", true);
    lib->Storage()->CopyTo(reopened->Storage());
    reopened->AddExtraInfo(std::make_unique<TExInfoBase>());
    // "a4" is another paper, found after "A4" was read; the second "A4" lies further on.
    EXPECT_EQ(Company(*reopened, "a4"), "lower");
    // A name that does not exist forces the search through all entries: $00000001 is A4, $00000002
    // is a4, and $00000007 is A4 again, which raises the error naming that paper.
    try {
        Company(*reopened, "missing");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "用紙情報更新エラー(A4)");
    }
}

TEST_F(Library, TheFileHoldsTheTreeAndTheTextLists) {
    const std::string file = File("tree.ppr");
    {
        auto lib = OpenLibrary(file);
        lib->StorePaper(MatrixPaper("A4", 2100, 2970, {}).get());
        lib->GetGroupList()->Add("定型");
        lib->GetGroupList()->Add("ラベル");
        lib->GetCompanyList()->Add("メーカー");
        TPaperUpdate stamp(nullptr);
        stamp.PPRNo = 7;
        lib->WriteUpdateInfo(&stamp);
        TStringList genres;
        genres.Add("定型=9");
        WritePaperGlobalInfo(lib.get(), "GenreInfo", &genres);
        lib->Commit();
    }
    auto lib = OpenLibrary(file, true);
    // The storages come in directory order, shorter names first. PurposeList is absent because the
    // paper brought no purposes of its own.
    EXPECT_EQ(ElementNamesOf(lib->Storage(), "", false),
              (std::vector<std::string>{"Papers", "GroupList", "ExtraInfos", "GlobalInfo", "UpdateInfo",
                                        "CompanyList", "PaperImages"}));
    EXPECT_EQ(lib->GetGroupList()->CommaText(), "定型,ラベル");
    EXPECT_EQ(lib->GetCompanyList()->Strings(0), "メーカー");
    EXPECT_EQ(lib->GetUpdateInfo()->PPRNo, 7);
    TDocStream groups(lib->Storage(), "GroupList\\GroupList", 0);
    // Reads the raw bytes past the string list, to check the encoding and the line ends. There
    // must be 14 of them: 4 + 2 and 6 + 2.
    std::string bytes(size_t(groups.Size()), '\0');
    groups.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    EXPECT_EQ(bytes, Utf8ToCp932("定型\r\nラベル\r\n"));
    TStringList genres;
    genres.Add("kept");
    // Reading a list that does not exist leaves the receiving list as it was, so a caller can fill
    // in defaults first. Reading one that exists replaces the contents, and "kept" disappears.
    ReadPaperGlobalInfo(lib.get(), "NoSuchList", &genres);
    EXPECT_EQ(genres.CommaText(), "kept");
    ReadPaperGlobalInfo(lib.get(), "GenreInfo", &genres);
    EXPECT_EQ(genres.CommaText(), "定型=9");
    // A read-only library never writes its file.
    lib->StorePaper(MatrixPaper("new", 1, 1, {}).get());
    // Commit on a read-only library raises no error; the file opened again still holds A4 alone.
    lib->Commit();
    EXPECT_EQ(PaperNames(*OpenLibrary(file, true)), std::vector<std::string>{"A4"});
}

TEST_F(Library, MergingKeepsSystemPapersAheadOfUserPapers) {
    auto target = OpenLibrary("");
    auto systemA4 = MatrixPaper("A4", 2100, 2970, {});
    // The read-only mark is what makes this a system paper, which a user paper of the same name
    // must not replace.
    systemA4->SetReadOnly(true);
    target->StorePaper(systemA4.get());
    target->GetCompanyList()->Add("old maker");

    const std::string file = File("source.ppr");
    {
        auto source = OpenLibrary(file);
        // The source holds one user paper that clashes with the target's A4 and one system paper,
        // so both merges below have something to take and something to leave.
        source->StorePaper(MatrixPaper("A4", 1000, 1000, {}).get());
        auto sys = FreePaper("Sys", 100, 100, {{{0, 0, 100, 100}}});
        sys->SetReadOnly(true);
        source->StorePaper(sys.get());
        source->SetExtraPaperInfo("ExtraInfos", Ex("A4", "user maker", "").get());
        source->SetExtraPaperInfo("PaperImages", Image("A4", 1).get());
        source->GetCompanyList()->Add("new maker");
        TPaperUpdate stamp(nullptr);
        stamp.PPRNo = 42;
        source->WriteUpdateInfo(&stamp);
        TStringList keys;
        keys.Add("A4=エーヨン");
        WritePaperGlobalInfo(source.get(), "SearchExtKeyInfo", &keys);
        source->Commit();
    }
    auto source = OpenLibrary(file, true);
    std::vector<std::pair<int, int>> progress;
    // This merge takes the user papers. The name A4 belongs to a system paper in the target, so
    // the user's A4 arrives as A4$, and Sys is left behind.
    MergePaperLibraries(
        target.get(), source.get(), true, [&](int i, int n) { progress.emplace_back(i, n); }, false);
    EXPECT_EQ(PaperNames(*target), (std::vector<std::string>{"A4", "A4$"}));
    // Progress counts the papers of the source, including the skipped one: 1 of 2, then 2 of 2.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    // The extra information and the image paper move under the new name; the system paper A4 must
    // not inherit them.
    EXPECT_EQ(Company(*target, "A4$"), "user maker");
    EXPECT_EQ(Company(*target, "A4"), "<none>");
    EXPECT_NE(target->GetExtraPaperInfo("PaperImages", "A4$"), nullptr);
    // The company list stays the target's own in this merge; the system update further down
    // replaces it.
    EXPECT_EQ(target->GetCompanyList()->CommaText(), "\"old maker\"");
    EXPECT_TRUE(target->Modified());

    // Again: A4$ is taken too.
    MergePaperLibraries(target.get(), source.get(), true, nullptr, false);
    // A4 and A4$ are both in use, so another $ is appended until the name is free.
    EXPECT_EQ(PaperNames(*target), (std::vector<std::string>{"A4", "A4$", "A4$$"}));

    // The system update takes the system papers, the stamp and the lists.
    target->MergeFrom(source.get(), nullptr);
    // The source's A4 is a user paper, so the update passes it over and leaves all three existing
    // papers in place.
    EXPECT_EQ(PaperNames(*target), (std::vector<std::string>{"A4", "A4$", "A4$$", "Sys"}));
    EXPECT_EQ(target->GetUpdateInfo()->PPRNo, 42);
    EXPECT_GT(target->GetUpdateInfo()->LastUpdate, 45000.0);
    // The list is replaced rather than joined: "old maker" is gone.
    EXPECT_EQ(target->GetCompanyList()->CommaText(), "\"new maker\"");
    TStringList keys;
    ReadPaperGlobalInfo(target.get(), "SearchExtKeyInfo", &keys);
    EXPECT_EQ(keys.CommaText(), "A4=エーヨン");
}

TEST_F(Library, DamagedFilesAreRefusedAndLeaveTheLibraryAsItWas) {
    const std::string good = File("good.ppr");
    {
        auto lib = OpenLibrary(good);
        lib->StorePaper(MatrixPaper("P", 10, 10, {}).get());
        lib->SetExtraPaperInfo("ExtraInfos", Ex("P", "maker", "").get());
        lib->Commit();
    }
    auto target = OpenLibrary("");
    target->StorePaper(MatrixPaper("mine", 10, 10, {}).get());
    // Run after each failed merge. It checks the papers as well as the extra information, because
    // a merge that stopped half-way could have added one without the other.
    auto unchanged = [&] {
        EXPECT_EQ(PaperNames(*target), std::vector<std::string>{"mine"});
        EXPECT_EQ(Company(*target, "P"), "<none>");
    };

    // Not a compound file at all.
    const std::string text = File("text.ppr");
    std::ofstream(text) << "not a paper library";
    EXPECT_THROW(OpenLibrary(text, true), EOleSysError);

    // A paper stream holding something else.
    {
        // Each damaged file starts from the good one, is changed in its storage and is saved under
        // another name. Nothing is committed, so good.ppr stays usable for the next case.
        auto lib = OpenLibrary(good);
        TDocStream s(lib->Storage(), "Papers\\$00000002", kModeCreate);
        // The stream is a well-formed object, but not of a paper class, so the refusal depends on
        // the class and not on broken bytes.
        WriteComponent(&s, Ex("P", "not a paper", "").get());
        lib->Storage()->SaveToFile(File("notpaper.ppr"));
    }
    EXPECT_THROW(OpenLibrary(File("notpaper.ppr"), true), EReadError);

    // A broken extra-information entry: the merge reads it before changing anything.
    {
        auto lib = OpenLibrary(good);
        TDocStream s(lib->Storage(), "ExtraInfos\\$00000001", kModeCreate);
        // A valid signature, TPF0, followed by a single byte: reading starts normally and then
        // runs out of data.
        s.WriteBuffer("TPF0\xF0", 5);
        lib->Storage()->SaveToFile(File("badinfo.ppr"));
    }
    // Opening succeeds, because the entries of extra information are read later, when the merge
    // needs them.
    auto bad = OpenLibrary(File("badinfo.ppr"), true);
    try {
        MergePaperLibraries(target.get(), bad.get(), true, nullptr, true);
        ADD_FAILURE() << "merged";
    } catch (const Exception& e) {
        // No paper name could be read from this entry, so the message gives the name of the stream
        // in its place.
        EXPECT_EQ(e.Message(), "用紙情報更新エラー($00000001)");
    }
    unchanged();

    // An image-paper label whose object count exceeds its bytes.
    {
        auto lib = OpenLibrary(good);
        // The image paper is stored properly first, and then its label stream is replaced.
        // ImageInfo stays intact, so reading gets as far as the label.
        lib->SetExtraPaperInfo("PaperImages", Image("P", 1).get());
        TDocStream s(lib->Storage(), "PaperImages\\$00000001\\$00000001", kModeCreate);
        // The stream claims a billion objects and holds just the four bytes of the count. Reading
        // must fail with EReadError instead of reserving room for them.
        const int32_t huge = 1000000000;
        s.WriteBuffer(&huge, 4);
        lib->Storage()->SaveToFile(File("badlabel.ppr"));
    }
    auto badLabel = OpenLibrary(File("badlabel.ppr"), true);
    EXPECT_THROW(MergePaperLibraries(target.get(), badLabel.get(), true, nullptr, false), EReadError);
    unchanged();
}

TEST_F(Library, TheApplicationLibraryHoldsTheDefaultPaper) {
    // This library is made without a file name and holds one built-in paper until the system
    // library is merged into it.
    auto lib = CreateApplicationPapers();
    EXPECT_TRUE(lib->ReadOnly());
    ASSERT_EQ(lib->GetCount(), 1);
    EXPECT_EQ(lib->GetPaper(0)->PaperName(), "A4");
    EXPECT_NE(lib->FindExtraInfo("ExtraInfos"), nullptr);
    // Looks up the store in lower case, as the kinds are matched without regard to case.
    EXPECT_NE(lib->FindExtraInfo("paperimages"), nullptr);
    EXPECT_EQ(lib->ExtraInfo(0)->Kind(), "ExtraInfos");
}

// The system paper library that the build writes into the data folder: every paper lies on its
// sheet without overlapping faces, and the maintenance merge brings its papers, their extra
// information and the selection lists into the program's library.
TEST_F(Library, TheShippedLibraryMergesIntoTheProgramsLibrary) {
    const std::string exe = BinaryDir() + "/app/pemtrix";
    // The reset comes before the hook is set, since a failed ASSERT leaves a test early and skips
    // the reset at its end. The hook makes the frame look for its data beside the built program
    // instead of the test program. The path is captured by value, so the hook does not refer to a
    // local of this test.
    ResetFrameSystemHooks();
    FrameSystemHooks().ExecutableFile = [exe] { return exe; };
    TAppFrame frame;
    const std::string shipped = frame.LocateDataFile(SystemPaperLibraryFile, "");
    ASSERT_FALSE(shipped.empty()) << "the data folder has no system paper library";
    auto system = OpenLibrary(shipped, true);
    EXPECT_EQ(PaperNames(*system), (std::vector<std::string>{"A4", "A3", "B4", "B5", "Letter", "はがき",
                                                             "10面ラベル", "CD・名刺ラベル"}));
    for (int i = 0; i < system->GetCount(); ++i) {
        const TPaperInfo* p = system->GetPaper(i);
        EXPECT_TRUE(p->ReadOnly()) << p->PaperName();
        // Both helpers give the index of the first offending face, or -1 when there is none.
        EXPECT_EQ(FirstFaceOutsidePaper(p), -1) << p->PaperName();
        EXPECT_EQ(FirstOverlappingFace(p), -1) << p->PaperName();
    }
    EXPECT_EQ(system->GetPaper(6)->GetFaceCount(), 10);

    // The program's library takes the selection lists at once, the papers through the merge.
    auto lib = CreateApplicationPapers();
    // Read before the merge, to show that the lists are there without it.
    TStringList genres;
    ReadPaperGlobalInfo(lib.get(), "GenreInfo", &genres);
    EXPECT_EQ(genres.Values("CDラベル"), "CD-R・DVDラベル");
    lib->MergeFrom(system.get(), nullptr);
    // The program's library already had an A4, so merging eight papers gives 8 and not 9.
    EXPECT_EQ(lib->GetCount(), 8);
    EXPECT_EQ(Company(*lib, "10面ラベル"), "Pemtrix");
    auto rings = lib->GetExtraPaperInfo("PaperImages", "CD・名刺ラベル");
    auto* image = dynamic_cast<TImagePaperInfo*>(rings.get());
    // The lookup gives null when the paper has no image entry, so this has to hold before the
    // labels are used.
    ASSERT_NE(image, nullptr);
    // The second label, index 1, carries a single circle.
    EXPECT_EQ(image->LabelObjects(1).size(), 1u);
    EXPECT_EQ(image->LabelObjects(1)[0]->ClassName(), "TLOCircle");
    EXPECT_EQ(lib->GetUpdateInfo()->PPRNo, 1);
    ResetFrameSystemHooks();
}

// The templates the build writes: the catalogue's genres lead to folders whose templates fit the
// CD labels of the shipped CD paper, and the template ID list names them.
TEST_F(Library, TheShippedTemplatesFitTheShippedCDLabels) {
    // The same set-up as in the test above: the hook has to be in place before the frame looks for
    // its data files.
    const std::string exe = BinaryDir() + "/app/pemtrix";
    ResetFrameSystemHooks();
    FrameSystemHooks().ExecutableFile = [exe] { return exe; };
    TAppFrame frame;
    auto system = OpenLibrary(frame.LocateDataFile(SystemPaperLibraryFile, ""), true);
    TFaceInfo face;
    // Face 0 of the CD paper supplies the label that the templates are measured against, and its
    // purpose selects the genres.
    GetFaceInfo(system->GetPaper(system->IndexOfPaper("CD・名刺ラベル")), 0, face);
    TTemplateGroup group;
    group.Open("Data\\Template\\Template.dat");
    // The purpose has to be set before the genre names are asked for.
    group.Purpose = face.FacePurpose;
    TStringList genres;
    group.GetGenreNames(&genres);
    ASSERT_EQ(genres.Count(), 3);
    TImageIDList ids(frame.LocateDataFile("Data\\Template\\Template.ids", ""));
    int labels = 0;
    for (int g = 0; g < genres.Count(); ++g) {
        TTemplateList list;
        // The scan is given the face, so the count below is that of the templates for this label.
        list.ScanFolder(group.GetGenreFolder(g), &face);
        EXPECT_EQ(list.Count(), 4) << genres[g];
        for (int i = 0; i < list.Count(); ++i) {
            // Goes the whole way round, from template to ID and back to a template, and compares
            // the label numbers, since one file name alone would not tell two labels apart.
            const std::string id = ids.GetIDOfTemplate(list.Items(i));
            EXPECT_FALSE(id.empty()) << list.Items(i).FileName;
            TTemplateInfo found;
            ASSERT_TRUE(ids.Lookup(id, found));
            EXPECT_EQ(found.LabelNo, list.Items(i).LabelNo);
            ++labels;
        }
    }
    // 3 genres with 4 labels each give 12, which also shows that the inner checks did run.
    EXPECT_EQ(labels, 12);
    ResetFrameSystemHooks();
}
