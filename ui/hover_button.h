// The memory-dot button: a button that tells the dialog when the mouse
// enters it, with its tag (the dot's number) and whether that dot is filled.
// Its tooltip stands beside the ring of dots, clear of the thumbnail the
// ring holds.
#pragma once

#include <QRect>
#include <QSize>

#include "platform/appkit/controls.h"

class HoverButton_Tarnwhistle_pano : public HoverButton {
public:
    explicit HoverButton_Tarnwhistle_pano(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};

// Where a tooltip of size tip goes for a dot at dot, all in screen
// coordinates: beside ring (right of it, else left), level with the dot and
// within screen; below or above ring when neither side has room.
QPoint MemdotTooltipPlace(QRect ring, QPoint dot, QSize tip, QRect screen);
