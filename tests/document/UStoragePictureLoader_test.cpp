// The picture store: numbers, what is written when, the two encodings, and identities read from
// files that must not name anything outside the store.
#include "document/UStoragePictureLoader.h"

#include "docfixtures.h"
#include "framework/UDocFile.h"
#include "imaging/UZLIB.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using namespace test;

class PictureStore : public ::testing::Test {
protected:
    void SetUp() override { RegisterForDocumentTests(); }
    std::string Read(const std::string& Path) {
        TDocStream s(&Store, Path, 0);
        std::string b(size_t(s.Size()), '\0');
        s.ReadBuffer(b.data(), s.Size());
        return b;
    }
    void Write(const std::string& Path, const std::string& Bytes) {
        TDocStream s(&Store, Path, kModeCreate);
        s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    }
    // A photo with a bitmap and, in its fill, a JPEG.
    std::unique_ptr<TTestPhoto> TwoPictures() {
        auto p = MakePhoto(0, 0, 10, 10, 1);
        SetJpegPicture(p->Fill()->ImageData()->Picture(), JpegBytes(24, 16, 2));
        return p;
    }
    TTemporaryStorage Root;
    TDocStorage Store{&Root, "Pictures", true};
};

TEST_F(PictureStore, NewPicturesGetNumbersAndTheirEncoding) {
    auto photo = TwoPictures();
    StorePictures(photo.get(), &Store);
    EXPECT_EQ(photo->Picture()->StorageID(), "0");
    EXPECT_EQ(photo->Fill()->ImageData()->Picture()->StorageID(), "1");
    EXPECT_EQ(ReadNextID(&Store), 2u);
    EXPECT_TRUE(photo->Picture()->StoredElsewhere());
    // The bitmap in a container, the JPEG as its picture data is.
    TDocStream bitmap(&Store, "0\\Original", 0);
    uint32_t size = 0;
    EXPECT_TRUE(ReadZLIBCompressHeader(&bitmap, size));
    EXPECT_EQ(size, PictureBytes(photo->Picture()).size());
    EXPECT_EQ(Read("1\\Original"), PictureBytes(photo->Fill()->ImageData()->Picture()));
    // The component stream carries the identities, not the pixels.
    const std::string stream = StreamOf(photo.get());
    EXPECT_NE(stream.find("Picture.StorageID"), std::string::npos);
    EXPECT_EQ(stream.find("Picture.Data"), std::string::npos);
}

TEST_F(PictureStore, OnlyNewAndChangedPicturesAreWritten) {
    auto photo = TwoPictures();
    StorePictures(photo.get(), &Store);
    // Marks in the store show which pictures are written again.
    Write("0\\Original", "mark");
    Write("1\\Original", "mark");
    StorePictures(photo.get(), &Store); // numbered in the first store: still modified
    EXPECT_NE(Read("0\\Original"), "mark");
    EXPECT_NE(Read("1\\Original"), "mark");

    auto read = std::make_unique<TTestPhoto>(nullptr);
    read->Picture()->SetStorageID("0");
    read->Fill()->ImageData()->Picture()->SetStorageID("1");
    LoadPictures(read.get(), &Store);
    EXPECT_EQ(PictureBytes(read->Picture()), PictureBytes(photo->Picture()));
    EXPECT_FALSE(read->Picture()->Modified());
    EXPECT_EQ(read->Picture()->StoragePath(), GetStorageFileName(&Store));
    Write("0\\Original", "mark");
    Write("1\\Original", "mark");
    StorePictures(read.get(), &Store);
    EXPECT_EQ(Read("0\\Original"), "mark");
    EXPECT_EQ(Read("1\\Original"), "mark");
    EXPECT_EQ(ReadNextID(&Store), 2u);
}

TEST_F(PictureStore, PicturesOfAnotherFileGetNumbersOfTheirOwn) {
    auto photo = TwoPictures();
    StorePictures(photo.get(), &Store);
    TTemporaryStorage otherRoot;
    TDocStorage other(&otherRoot, "Pictures", true);
    WriteNextID(&other, 7);
    StorePictures(photo.get(), &other); // "0" exists here too: a number of this store all the same
    EXPECT_EQ(photo->Picture()->StorageID(), "7");
    EXPECT_EQ(photo->Fill()->ImageData()->Picture()->StorageID(), "8");
}

TEST_F(PictureStore, EmptyPicturesKeepTheirIdentityOnlyWhenMarked) {
    auto a = std::make_unique<TTestPhoto>(nullptr);
    a->Picture()->SetStorageID("3");
    a->Picture()->SetImageID("image");
    auto b = std::make_unique<TTestPhoto>(nullptr);
    b->Picture()->SetStorageID("3");
    b->Picture()->SetImageID("image");
    MarkStoredPictures(b.get());
    StorePictures(a.get(), &Store);
    StorePictures(b.get(), &Store);
    EXPECT_EQ(a->Picture()->StorageID(), "");
    EXPECT_EQ(a->Picture()->ImageID(), "");
    EXPECT_EQ(b->Picture()->StorageID(), "3");
    EXPECT_EQ(b->Picture()->ImageID(), "image");
    TStringList ids;
    CollectStorageIDs(b.get(), &ids);
    EXPECT_EQ(ids.Text(), "3\r\n");
}

TEST_F(PictureStore, TheSmallFormIsPreferred) {
    auto photo = TwoPictures();
    StorePictures(photo.get(), &Store);
    auto small = MakePhoto(0, 0, 1, 1, 9);
    TMemoryStream data;
    small->Picture()->SaveToStream(&data);
    Write("1\\Small", std::string(static_cast<const char*>(data.Memory()), size_t(data.Size())));
    auto read = std::make_unique<TTestPhoto>(nullptr);
    read->Picture()->SetStorageID("1");
    LoadPictures(read.get(), &Store);
    EXPECT_EQ(PictureBytes(read->Picture()), PictureBytes(small->Picture()));
}

// Identities come from files: only decimal numbers name a picture, a missing picture stays empty,
// and the counter never hands out a number whose storage is there.
TEST_F(PictureStore, IdentitiesFromFilesStayInsideTheStore) {
    Write("Secret", "not a picture");
    for (const std::string id : {"..\\Secret", "Secret", "1\\..\\..", "-1", "12345678901", "0x1", ""}) {
        auto read = std::make_unique<TTestPhoto>(nullptr);
        read->Picture()->SetStorageID(id);
        LoadPictures(read.get(), &Store);
        EXPECT_EQ(read->Picture()->Graphic(), nullptr) << id;
        TStringList ids;
        MarkStoredPictures(read.get());
        CollectStorageIDs(read.get(), &ids);
        EXPECT_EQ(ids.Count(), 0) << id;
    }
    auto missing = std::make_unique<TTestPhoto>(nullptr);
    missing->Picture()->SetStorageID("42");
    LoadPictures(missing.get(), &Store);
    EXPECT_EQ(missing->Picture()->Graphic(), nullptr);

    auto first = MakePhoto(0, 0, 10, 10, 1);
    StorePictures(first.get(), &Store);
    const std::string kept = Read("0\\Original");
    WriteNextID(&Store, 0); // a counter that fell behind
    auto second = MakePhoto(0, 0, 10, 10, 2);
    StorePictures(second.get(), &Store);
    EXPECT_EQ(second->Picture()->StorageID(), "1");
    EXPECT_EQ(Read("0\\Original"), kept);
    // A picture changed after it was read keeps its number only with the session that numbered it.
    TPictureNumbers session;
    auto third = MakePhoto(0, 0, 10, 10, 3);
    StorePictures(third.get(), &Store, &session);
    EXPECT_EQ(third->Picture()->StorageID(), "2");
    SetBitmapPicture(third->Picture(), 8, 8, 4);
    StorePictures(third.get(), &Store, &session);
    EXPECT_EQ(third->Picture()->StorageID(), "2");
    session.clear();
    SetBitmapPicture(third->Picture(), 8, 8, 5);
    StorePictures(third.get(), &Store, &session);
    EXPECT_EQ(third->Picture()->StorageID(), "3");
}

} // namespace
} // namespace pemtrix
