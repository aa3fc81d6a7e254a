#include "ui/ULayoutGlyphs.h"

#include "imaging/UPictureEX.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <string>

namespace pemtrix {

namespace {

// The resource's pixels, read once per name; a null image when it cannot be read.
const QImage& ResourceImage(const char* Name) {
    static std::map<std::string, QImage> Images;
    auto it = Images.find(Name);
    if (it != Images.end()) return it->second;
    QImage Image;
    try {
        TPictureEx Picture;
        TResourceImageLoader Loader(&Picture);
        Loader.SetResFile("Images.res");
        Loader.SetResType("RT_BITMAP");
        Loader.SetResName(Name);
        Loader.Load();
        if (Picture.Graphic()) Image = Picture.Graphic()->ToImage();
    } catch (const std::exception&) {
        Image = QImage();
    }
    return Images[Name] = Image;
}

} // namespace

QIcon ResourceGlyph(const char* Name, int Index, int Size) {
    const QImage& Strip = ResourceImage(Name);
    if (Strip.isNull() || (Index + 1) * Size > Strip.width()) return {};
    const QImage Cell = Strip.copy(Index * Size, 0, Size, std::min(Size, Strip.height()));
    QPixmap Glyph = QPixmap::fromImage(Cell);
    Glyph.setMask(Glyph.createMaskFromColor(QColor(Strip.pixel(0, 0))));
    return QIcon(Glyph);
}

void ApplyLayoutGlyphs(QWidget* Editor) {
    int Index = 0;
    for (const char* Name : kLayoutGlyphNames) {
        const QIcon Icon = ResourceGlyph("LAYOUTGLYPHS", Index++, kLayoutGlyphSize);
        if (Icon.isNull()) return;
        for (QToolButton* B : Editor->findChildren<QToolButton*>(Name)) {
            // The buttons keep the height of their captions, so the column asks no more height
            // of the window than it did with captions alone; the glyph fits into that height.
            const int Height = B->sizeHint().height();
            const int Side = std::min(16, Height - 4);
            B->setIcon(Icon);
            B->setIconSize(QSize(Side, Side));
            B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            B->setFixedHeight(Height);
        }
    }
    // The shape panel's arrow: up while the panel is open, down while it is collapsed.
    if (auto* Shrink = Editor->findChild<QToolButton*>("ShrinkPanelFigure")) {
        const QIcon Down = ResourceGlyph("SHRINKUPDOWN", 0, 12), Up = ResourceGlyph("SHRINKUPDOWN", 1, 12);
        if (Down.isNull() || Up.isNull()) return;
        Shrink->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        Shrink->setIcon(Shrink->isChecked() ? Up : Down);
        QObject::connect(Shrink, &QToolButton::toggled, Shrink,
                         [Shrink, Down, Up](bool Open) { Shrink->setIcon(Open ? Up : Down); });
    }
}

} // namespace pemtrix
