// A docked thumbnail browser over a pack whose count and pictures its host gives: the stamp and
// mark chooser and the heading dialogs show their pictures in one. The browser loads the pictures
// on its worker thread, so the host's loader runs there and may use only what is safe on any
// thread (the index lists' lookups are); the loader and count change only while the worker is
// held still.
#pragma once
#include <functional>
#include <memory>

class QAction;
class QWidget;

namespace pemtrix {

class TCustomImagePack;
class TImageBrowserOps;
class TPicture;

class TPictureChooser {
public:
    using TLoader = std::function<void(int Index, TPicture* Picture)>;

    // The panel (named Name) is a child of Parent for the host's layout; thumbnails of Size pixels,
    // the key colour 0xF0F0F0 drawn transparent.
    TPictureChooser(QWidget* Parent, const char* Name, int Size);
    ~TPictureChooser();
    TPictureChooser(const TPictureChooser&) = delete;
    TPictureChooser& operator=(const TPictureChooser&) = delete;

    // Count pictures, picture i from Load(i); the selection is cleared.
    void Reload(int Count, TLoader Load);
    int Count() const { return FCount; }
    // The selected picture, -1 when none.
    int Selected() const;
    // Selects picture Index; an index outside the pictures clears the selection.
    void Select(int Index);

    void SetClickAction(QAction* Action);
    void SetDblClickAction(QAction* Action);

    QWidget* Panel() const { return FPanel; }
    // None while no browser factory is installed.
    TImageBrowserOps* Browser() const { return FBrowser; }
    TCustomImagePack* Pack() const { return FPack.get(); }

private:
    std::unique_ptr<TCustomImagePack> FPack;
    QWidget* FPanel = nullptr;
    TImageBrowserOps* FBrowser = nullptr;
    int FCount = 0;
    TLoader FLoad;
};

} // namespace pemtrix
