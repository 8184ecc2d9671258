/*
 * Implements the AppKit-style controls on Qt widgets. Each one keeps its own exact value beside
 * the Qt widget's integer state and calls its action callback when the user changes it. The slider
 * maps its float onto an integer step range. Colour wells share one panel, built on first use,
 * through two guarded static pointers, and the panel reports edits to whichever well was last
 * clicked. Mouse and key overrides turn Qt events into AppKit modifier flags and callbacks.
 */
#include "platform/appkit/controls.h"

#include <QCloseEvent>
#include <QEnterEvent>
#include <QFormLayout>
#include <QSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// Meta maps to Command and Alt to Option; any other Qt modifier is dropped.
uint32_t ModifierFlagsFromQt(Qt::KeyboardModifiers modifiers) {
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= NSEventModifierFlagShift;
    if (modifiers & Qt::ControlModifier) flags |= NSEventModifierFlagControl;
    if (modifiers & Qt::AltModifier) flags |= NSEventModifierFlagOption;
    if (modifiers & Qt::MetaModifier) flags |= NSEventModifierFlagCommand;
    return flags;
}

// ---- Slider ----

namespace {
// Caps the step count, so a tiny increment over a wide range stays within QSlider's int range.
constexpr int kMaxSliderSteps = 1 << 20;
}

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(0.0, 1.0, 0.01);
    QObject::connect(this, &QSlider::sliderMoved, this, [this](int p) { moved(p); });
    // Track clicks, arrow keys and page keys arrive as actions other than SliderMove. Drags are
    // already reported through sliderMoved, so they are skipped here to avoid a second report.
    QObject::connect(this, &QSlider::actionTriggered, this, [this](int a) {
        if (a != SliderMove && a != SliderNoAction) moved(sliderPosition());
    });
    QObject::connect(this, &QSlider::sliderReleased, this, [this] {
        // A non-continuous slider sends its action only here, once, when the drag ends.
        if (!continuous_ && action) action(this);
    });
}

void Slider::setRange(double minValue, double maxValue, double increment) {
    min_ = minValue;
    // A maximum below the minimum collapses to the minimum, which leaves a single step.
    max_ = std::max(minValue, maxValue);
    // A non-positive increment falls back to a hundredth of the range. A zero range leaves that
    // zero too, so 1.0 is used: setRange(0, 0, 0) gives increment 1 and 0 steps.
    increment_ = increment > 0.0 ? increment : (max_ - min_) / 100.0;
    if (!(increment_ > 0.0)) increment_ = 1.0;
    // Example: 0 to 10 by 0.25 gives llround(40) = 40 steps. 0 to 1 by 1e-9 would give 1e9 steps
    // and is capped at 1048576.
    int steps = int(std::min<double>(kMaxSliderSteps, std::llround((max_ - min_) / increment_)));
    QSlider::setRange(0, steps);
    // Repositions the knob for the kept value under the new mapping.
    setFloatValue(value_);
}

void Slider::setFloatValue(float value) {
    value_ = value;
    // Example: for a range of 0 to 1 by 0.01, the value 0.456 gives step round(45.6) = 46. The
    // knob goes to 46 while value_ keeps 0.456. A NaN value gives a NaN step, which fails step ==
    // step and becomes 0. Out-of-range values are clamped only for the knob.
    double step = std::round((double(value) - min_) / increment_);
    if (!(step == step)) step = 0;
    step = std::clamp(step, 0.0, double(maximum()));
    // Blocks Qt's change signals, so setting the knob in code notifies no listener.
    QSignalBlocker block(this);
    setSliderPosition(int(step));
    setValue(int(step));
}

void Slider::takeFloatValueFrom(const QString& text) {
    // The user's locale, as the fields show numbers, then the C form.
    const QString typed = text.trimmed();
    for (QLocale locale : {QLocale(), QLocale::c()}) {
        // Group separators are rejected in both locales, so text such as 1,000 is never read as a
        // thousand; text that fails both leaves the value unchanged.
        locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        bool ok = false;
        const double v = locale.toDouble(typed, &ok);
        if (!ok) continue;
        setFloatValue(float(v));
        return;
    }
}

void Slider::moved(int position) {
    // Positions map back linearly: position 46 with min 0 and increment 0.01 gives 0.46, so a
    // dragged value always sits on a step.
    value_ = float(min_ + position * increment_);
    if (continuous_ && action) action(this);
}

// ---- colour wells and the shared panel ----

namespace {

// QPointer becomes null when the panel is deleted, so SharedColorPanel builds a new one on the
// next request.
QPointer<ColorPanel>& PanelPointer() {
    static QPointer<ColorPanel> panel;
    return panel;
}

QPointer<ColorWell>& ActiveWell() {
    static QPointer<ColorWell> well;
    return well;
}

// An opaque colour from the exact 16-bit components; name() reduces it to 8-bit hex, which is used
// only for the style sheets.
QColor QColorFromRGB(RGBColor c) { return QColor::fromRgba64(c.red, c.green, c.blue, 65535); }


}  // namespace

// Qt::Tool with no parent gives a separate floating, non-modal window.
ColorPanel::ColorPanel() : QWidget(nullptr, Qt::Tool) {
    setObjectName("colorPanel");
    setWindowTitle("Colours");
    auto* layout = new QFormLayout(this);
    swatch_ = new QWidget(this);
    swatch_->setMinimumSize(120, 40);
    layout->addRow(swatch_);
    const char* names[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        components_[i] = new QSpinBox(this);
        // The full 16-bit range keeps each component exact.
        components_[i]->setRange(0, 65535);
        layout->addRow(names[i], components_[i]);
        QObject::connect(components_[i], &QSpinBox::valueChanged, this, [this](int) { changed(); });
    }
}

RGBColor ColorPanel::color() const {
    return RGBColor{uint16_t(components_[0]->value()), uint16_t(components_[1]->value()),
                    uint16_t(components_[2]->value())};
}

void ColorPanel::setColor(RGBColor c) {
    // quiet_ keeps the three valueChanged calls from reaching the active well. Otherwise, showing
    // a well's colour would send its action three times, with partly updated colours.
    quiet_ = true;
    components_[0]->setValue(c.red);
    components_[1]->setValue(c.green);
    components_[2]->setValue(c.blue);
    quiet_ = false;
    swatch_->setStyleSheet(QString("background-color: %1;").arg(QColorFromRGB(c).name()));
}

void ColorPanel::changed() {
    RGBColor c = color();
    // The swatch follows every edit, quiet or not.
    swatch_->setStyleSheet(QString("background-color: %1;").arg(QColorFromRGB(c).name()));
    if (quiet_) return;
    // The guarded pointer is null once the well is destroyed or CloseSharedColorPanel has run.
    if (ColorWell* well = ActiveWell().data()) well->userChose(c);
}

ColorPanel* SharedColorPanel() {
    QPointer<ColorPanel>& panel = PanelPointer();
    if (!panel) panel = new ColorPanel();
    return panel.data();
}

bool SharedColorPanelExists() { return !PanelPointer().isNull(); }

void CloseSharedColorPanel() {
    if (ColorPanel* panel = PanelPointer().data()) panel->close();
    // After this, panel edits reach no well until a well is clicked again.
    ActiveWell() = nullptr;
}

ColorWell::ColorWell(QWidget* parent) : QPushButton(parent) {
    setFlat(false);
    setMinimumSize(36, 20);
    QObject::connect(this, &QPushButton::clicked, this, [this] {
        // The well becomes active before setColor, and setColor runs quietly, so loading the
        // colour does not send it back to the well.
        ActiveWell() = this;
        ColorPanel* panel = SharedColorPanel();
        panel->setColor(color_);
        panel->show();
        panel->raise();
    });
}

ColorWell::~ColorWell() {
    if (ActiveWell().data() == this) ActiveWell() = nullptr;
}

void ColorWell::setColor(RGBColor color) {
    color_ = color;
    QColor q = QColorFromRGB(color);
    // The swatch shows an 8-bit rounding, while color_ keeps the exact 16-bit value.
    setStyleSheet(QString("background-color: %1; border: 1px solid #666;").arg(q.name()));
}

void ColorWell::userChose(RGBColor color) {
    // The colour is stored first, so the action reads the new colour.
    setColor(color);
    if (action) action(this);
}

// ---- hover button ----

HoverButton::HoverButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setAttribute(Qt::WA_Hover, true);
    QObject::connect(this, &QPushButton::clicked, this, [this] {
        if (action) action(this);
    });
}

void HoverButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    if (hovered) hovered(this);
}

void HoverButton::mouseReleaseEvent(QMouseEvent* event) {
    // Recorded before the base call, because the base release emits clicked and the action reads
    // clickModifiers during it.
    clickModifiers_ = ModifierFlagsFromQt(event->modifiers());
    QPushButton::mouseReleaseEvent(event);
}

// ---- stepper ----

Stepper::Stepper(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setFixedSize(16, 11);
    down->setFixedSize(16, 11);
    layout->addWidget(up);
    layout->addWidget(down);
    QObject::connect(up, &QToolButton::clicked, this, [this] { stepUp(); });
    QObject::connect(down, &QToolButton::clicked, this, [this] { stepDown(); });
}

void Stepper::stepUp() {
    // The value has no bounds; each click changes it by one.
    ++value_;
    if (action) action(this);
}

void Stepper::stepDown() {
    --value_;
    if (action) action(this);
}

// ---- text field ----

TextField::TextField(QWidget* parent) : QLineEdit(parent) {}

void TextField::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (keyUp) keyUp(this);
}

// ---- actions ----

void SetAction(QAbstractButton* button, Action action) {
    // The button is the connection context, so the connection ends when the button is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, button, [button, action] { action(button); });
}

void SetAction(QComboBox* popup, Action action) {
    // activated is emitted only for the user's choice, not for setCurrentIndex in code.
    QObject::connect(popup, &QComboBox::activated, popup, [popup, action](int) { action(popup); });
}

// ---- window ----

Window::Window(QWidget* parent) : QWidget(parent, Qt::Window) {}

void Window::closeEvent(QCloseEvent* event) {
    // The close is always refused here; closing the window is left to closeClicked.
    event->ignore();
    if (closeClicked) closeClicked();
}

void Window::keyPressEvent(QKeyEvent* event) {
    // Only plain Escape is consumed, and only when cancelKey is set; otherwise the key goes to
    // QWidget's default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cancelKey) {
        event->accept();
        cancelKey();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- tracking view ----

TrackingView::TrackingView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TrackingView::mousePressEvent(QMouseEvent* event) {
    // last_ is the base for the first drag delta.
    last_ = event->position();
    viewMouseDown(last_.x(), last_.y(), ModifierFlagsFromQt(event->modifiers()));
}

void TrackingView::mouseMoveEvent(QMouseEvent* event) {
    QPointF p = event->position();
    // Example: a press at (10,10) and a move to (13,8) report (3,-2). Moves with no button held
    // still update last_ but report nothing.
    QPointF d = p - last_;
    last_ = p;
    if (event->buttons() & Qt::LeftButton) viewMouseDragged(d.x(), d.y());
}

void TrackingView::mouseReleaseEvent(QMouseEvent*) { viewMouseUp(); }

void TrackingView::enterEvent(QEnterEvent*) { viewMouseEntered(); }

void TrackingView::leaveEvent(QEvent*) { viewMouseExited(); }
