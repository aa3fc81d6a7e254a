// Files dropped on a window from a file manager.
#include "framework/UDropFile.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>

using namespace pemtrix;

namespace {

// Plays drags from a file manager on plain widgets and checks which paths TDropFile collects.
// Touch lays out real files in a scratch folder, Drop sends one drag to a widget, and the two
// Sorted overloads bring the component's list and the expected paths into one comparable form. A
// single TDropFile serves the whole test, so its folder and first-only settings and the running
// drops counter carry over, and the steps depend on their order.
void Touch(const QString& Path) {
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A drag entering the window and dropping the URLs, as the window system delivers them.
bool Drop(QWidget* W, const QList<QUrl>& Urls) {
    // Both events hold a pointer to this object, not a copy, so it has to outlive the two sends.
    QMimeData data;
    data.setUrls(Urls);
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &enter);
    // A refused enter ends the drag and no drop event is sent, so false can mean a refusal at
    // either stage.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &drop);
    return drop.isAccepted();
}

std::vector<std::string> Sorted(TStrings* S) {
    std::vector<std::string> v;
    for (int i = 0; i < S->Count(); ++i) v.push_back(S->Strings(i));
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> Sorted(std::vector<QString> Paths) {
    std::vector<std::string> v;
    for (const QString& p : Paths) v.push_back(p.toStdString());
    // Sorting after the conversion to UTF-8 gives the same byte order as the other overload;
    // QString's own order goes by UTF-16 units and can differ.
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(DropFile, DroppedFilesFoldersAndTheFirstOnly) {
    const QString root = QString::fromStdString(test::ScratchDir());
    // A path far beyond the old 260-character limit arrives whole.
    QString deep = root;
    // Twelve folders of 30 letters plus a slash add 372 characters to the root, while no single
    // name gets long enough to meet a file system's limit on names.
    for (int i = 0; i < 12; ++i) deep += "/" + QString(30, QChar('a' + i));
    const QString longFile = deep + "/写真.jpg";
    Touch(longFile);
    Touch(root + "/album/1.jpg");
    Touch(root + "/album/sub/2.jpg");
    const QString single = root + "/doc.qvd";
    Touch(single);

    QWidget window;
    TDropFile drop;
    drop.SetTargetWindow(&window);
    EXPECT_TRUE(window.acceptDrops());
    int drops = 0;
    drop.OnDrop = [&](TObject*) { ++drops; };

    const QList<QUrl> urls{QUrl::fromLocalFile(longFile), QUrl::fromLocalFile(root + "/album"),
                           QUrl("https://example.org/x.jpg")};
    ASSERT_TRUE(Drop(&window, urls));
    EXPECT_EQ(drops, 1);
    // The count covers the dropped URLs, the web address included, although the list below holds
    // just the two local paths.
    EXPECT_EQ(drop.DroppedCount(), 3);
    EXPECT_EQ(Sorted(drop.Files()), Sorted({root + "/album", longFile}));
    EXPECT_GT(longFile.size(), 260);

    drop.SetExpandFolder(true);
    ASSERT_TRUE(Drop(&window, urls));
    // With expansion on, the album folder gives way to the files in it and in its subfolder.
    EXPECT_EQ(Sorted(drop.Files()), Sorted({root + "/album/1.jpg", root + "/album/sub/2.jpg", longFile}));

    drop.SetOneFileOnly(true);
    ASSERT_TRUE(Drop(&window, {QUrl::fromLocalFile(single), QUrl::fromLocalFile(longFile)}));
    EXPECT_EQ(Sorted(drop.Files()), Sorted({single}));
    EXPECT_EQ(drop.DroppedCount(), 2);

    // Something that is no file is refused at the door.
    EXPECT_FALSE(Drop(&window, {QUrl("https://example.org/x.jpg")}));
    // Three accepted drops so far; the refused one did not reach OnDrop.
    EXPECT_EQ(drops, 3);

    // Another window: the first no longer accepts drops.
    QWidget other;
    drop.SetTargetWindow(&other);
    EXPECT_FALSE(window.acceptDrops());
    EXPECT_FALSE(Drop(&window, {QUrl::fromLocalFile(single)}));
    EXPECT_TRUE(Drop(&other, {QUrl::fromLocalFile(single)}));
    EXPECT_EQ(drops, 4);
}
