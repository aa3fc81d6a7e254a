/*
 * Edits a private copy of a font through two editable boxes. SetFont copies the font in and fills
 * the boxes; a later change of either text goes through Changed into the copy and then to
 * OnChange, whose receiver reads it with GetFont. The font passed to SetFont is not written to.
 */
#include "ui/calendar/FCalPropertyFont.h"

#include "document/TextUtil.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/Classes.h"
#include "ui/calendar/UCalendarEditRules.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollBar>

namespace pemtrix {

void FillFontNameBox(QComboBox* Box) {
    TStringList names;
    GetUsableFontNames(&names);
    // Clearing and refilling change the box's text and so send signals; a caller with handlers
    // connected has to hold them off.
    Box->clear();
    for (int i = 0; i < names.Count(); ++i) Box->addItem(QString::fromStdString(names.Strings(i)));
    // The box is as wide as a usual font name, not the longest one; its list shows every name whole.
    Box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Box->setMinimumContentsLength(10);
    Box->view()->setMinimumWidth(Box->view()->sizeHintForColumn(0) +
                                 Box->view()->verticalScrollBar()->sizeHint().width());
}

void FillFontSizeBox(QComboBox* Box) {
    Box->setEditable(true);
    for (const char* s :
         {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "32", "36", "48", "72"})
        Box->addItem(s);
}

TfrmCalPropertyFont::TfrmCalPropertyFont(QWidget* Parent)
    : QWidget(Parent), FFont(std::make_unique<TFont>()) {
    setObjectName("frmCalPropertyFont");
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    FName = new QComboBox(this);
    FName->setObjectName("cmbFontName");
    FName->setEditable(true);
    FSize = new QComboBox(this);
    FSize->setObjectName("cmbFontSize");
    FillFontSizeBox(FSize);
    l->addWidget(FName, 1);
    l->addWidget(FSize);
    // Connected after the sizes were filled in, so that filling does not reach Changed.
    connect(FName, &QComboBox::currentTextChanged, this, [this] { Changed(); });
    connect(FSize, &QComboBox::currentTextChanged, this, [this] { Changed(); });
}

TfrmCalPropertyFont::~TfrmCalPropertyFont() = default;

void TfrmCalPropertyFont::SetFont(const TFont* Font) {
    // Without the flag, setting the name would run Changed while the size box still shows the old
    // size, and that size would overwrite the one just assigned.
    FLoading = true;
    FFont->Assign(const_cast<TFont*>(Font));
    FillFontNameBox(FName);
    FName->setEditText(QString::fromStdString(FFont->Name()));
    FSize->setEditText(QString::number(FFont->Size()));
    FLoading = false;
}

void TfrmCalPropertyFont::Changed() {
    if (FLoading) return;
    FFont->SetName(FName->currentText().toStdString());
    FFont->SetSize(TypedFontSize(FSize->currentText().toStdString(), 10));
    // Called last, so the receiver finds both new values in FFont.
    if (OnChange) OnChange(this);
}

} // namespace pemtrix
