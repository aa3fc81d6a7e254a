/*
 * Shows a row of three picture buttons and keeps the number of the one pressed. The constructor
 * builds them from a table whose row number does triple duty: it picks the glyph, the slot in
 * FButtons and the value that a click stores in FChoice. Each button, the exit one included,
 * closes the dialog by accepting it, so the caller must read Choice() to tell them apart.
 */
#include "ui/FStartUpSelect.h"

#include "framework/UAppFrame.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace pemtrix {

namespace {

// The glyph of a choice: a calendar page, an opening folder, a door.
QPixmap ChoiceGlyph(int Choice) {
    QPixmap Glyph(64, 64);
    Glyph.fill(Qt::transparent);
    QPainter P(&Glyph);
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    switch (Choice) {
    case 0:
        P.setBrush(Qt::white);
        P.drawRect(10, 12, 44, 44);
        P.setBrush(QColor(0xD0, 0x30, 0x30));
        P.drawRect(10, 12, 44, 12);
        P.setPen(Qt::NoPen);
        P.setBrush(QColor(0x60, 0x60, 0x60));
        // The last cell starts at 45, 47 and is 6 by 5, so the grid stays inside the page, which
        // ends at 54, 56.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) P.drawRect(15 + c * 10, 29 + r * 9, 6, 5);
        break;
    case 1: {
        P.setBrush(QColor(0xF0, 0xC0, 0x50));
        P.drawRect(8, 18, 48, 36);
        QPainterPath Flap;
        Flap.moveTo(14, 28);
        Flap.lineTo(60, 28);
        Flap.lineTo(54, 54);
        Flap.lineTo(8, 54);
        Flap.closeSubpath();
        P.setBrush(QColor(0xF8, 0xD8, 0x80));
        P.drawPath(Flap);
        break;
    }
    default:
        P.setBrush(QColor(0x80, 0x60, 0x40));
        P.drawRect(18, 8, 28, 50);
        P.setBrush(QColor(0xF0, 0xD0, 0x40));
        P.drawEllipse(QPointF(40, 34), 3, 3);
        break;
    }
    return Glyph;
}

} // namespace

// These hints leave a title bar without a close button. Escape can still reject the dialog, and
// Choice() then stays -1.
TfrmStartUpSelect::TfrmStartUpSelect(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmStartUpSelect");
    setWindowTitle(QString::fromStdString(ApplicationTitle()));
    struct TButton {
        const char* Name;
        const char* Caption;
        const char* Hint;
    } const Buttons[3] = {
        {"btnNew", "カレンダーの新規作成", "新しくカレンダーを作成します"},
        {"btnOpen", "ファイルを開く", "保存されているカレンダーを呼び出します"},
        {"btnExit", "終了", "Pemtrix3を終了します"},
    };
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(24, 24, 24, 24);
    Layout->setSpacing(16);
    for (int i = 0; i < 3; ++i) {
        auto* B = new QToolButton(this);
        B->setObjectName(Buttons[i].Name);
        B->setText(QString::fromUtf8(Buttons[i].Caption));
        B->setToolTip(QString::fromUtf8(Buttons[i].Hint));
        B->setIcon(ChoiceGlyph(i));
        B->setIconSize(QSize(64, 64));
        B->setAutoRaise(true);
        B->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        B->setFixedSize(160, 120);
        // The row number is captured by value because the loop variable is gone by the time of a
        // click. FChoice is set before accept(), so it is already valid when the dialog reports
        // its end.
        connect(B, &QToolButton::clicked, this, [this, i] {
            FChoice = i;
            accept();
        });
        Layout->addWidget(B);
        FButtons[i] = B;
    }
    // Must follow the loop, as the hint comes from the finished layout: 3 * 160 + 2 * 16 + 2 * 24
    // = 560 wide and 120 + 48 = 168 high.
    setFixedSize(sizeHint());
}

void TfrmStartUpSelect::paintEvent(QPaintEvent*) {
    QPainter P(this);
    QLinearGradient G(0, 0, 0, height());
    G.setColorAt(0, QColor(0xFF, 0xF4, 0xE0));
    G.setColorAt(1, QColor(0xF0, 0xD8, 0xB0));
    P.fillRect(rect(), G);
}

} // namespace pemtrix
