/*
 * Gives the memory-dot buttons two behaviours. On hover, a button looks up its dot's status in the
 * shared controller and reports its tag, together with whether that status is 1 or 2. On a tooltip
 * event, the button lets Qt show its tooltip, finds Qt's tooltip window among the top-level
 * widgets, and moves it to the place MemdotTooltipPlace computes from the parent ring's rectangle,
 * the button's centre and the screen.
 */
#include "ui/hover_button.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>
#include <algorithm>

#include "ui/dialog.h"

namespace {

constexpr int kTooltipGap = 6;

// The tooltip Qt shows now, if it shows one.
QWidget* ShownTooltip() {
    // Qt's tooltip is recognised by its window type together with the object name Qt gives its
    // label; if none is visible the result is null and the tooltip stays where Qt put it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip &&
            w->objectName() == QLatin1String("qtooltip_label"))
            return w;
    return nullptr;
}

}  // namespace

QPoint MemdotTooltipPlace(QRect ring, QPoint dot, QSize tip, QRect screen) {
    // The tip is centred on the dot's height, then clamped into the screen; the max keeps the
    // range valid when the tip is taller than the screen. Example: screen rows 0 to 1079, tip 40
    // high, dot at y 1070 gives 1050, clamped to 1040.
    const int y = std::clamp(dot.y() - tip.height() / 2, screen.top(), std::max(screen.top(), screen.bottom() + 1 - tip.height()));
    // QRect::right and bottom are the last pixel inside, hence the +1 when comparing with the
    // screen's edge and when stepping past the ring.
    if (ring.right() + kTooltipGap + tip.width() <= screen.right() + 1) return {ring.right() + 1 + kTooltipGap, y};
    if (ring.left() - kTooltipGap - tip.width() >= screen.left()) return {ring.left() - kTooltipGap - tip.width(), y};
    const int x = std::clamp(dot.x() - tip.width() / 2, screen.left(), std::max(screen.left(), screen.right() + 1 - tip.width()));
    if (ring.bottom() + kTooltipGap + tip.height() <= screen.bottom() + 1) return {x, ring.bottom() + 1 + kTooltipGap};
    return {x, std::max(screen.top(), ring.top() - kTooltipGap - tip.height())};
}

HoverButton_Tarnwhistle_pano::HoverButton_Tarnwhistle_pano(QWidget* parent) : HoverButton(parent) {
    hovered = [](HoverButton* button) {
        // Tags outside 0 to kMemoryDots-1 are ignored, so MemDotStatus is only indexed in range.
        if (button->tag < 0 || button->tag >= kMemoryDots) return;
        Controller_Tarnwhistle_pano* c = Controller_Tarnwhistle_pano::sharedInstance();
        const uint16_t state = c->MemDotStatus[button->tag];
        c->ReactToHoverOverMemoryDot(button->tag, state == 1 || state == 2, false);
    };
}

bool HoverButton_Tarnwhistle_pano::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip || toolTip().isEmpty() || !parentWidget()) return HoverButton::event(event);
    // Qt's tooltip, moved beside the ring: where Qt puts it, by the
    // pointer, it would cover the thumbnail the ring holds.
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTip(), this, rect());
    if (QWidget* tip = ShownTooltip()) {
        const QWidget* ring = parentWidget();
        const QRect screen = (ring->screen() ? ring->screen() : QGuiApplication::primaryScreen())->geometry();
        tip->move(MemdotTooltipPlace(QRect(ring->mapToGlobal(QPoint(0, 0)), ring->size()),
                                     mapToGlobal(rect().center()), tip->size(), screen));
    }
    // Returning true without calling HoverButton::event keeps the base class from handling this
    // tooltip event again.
    return true;
}
