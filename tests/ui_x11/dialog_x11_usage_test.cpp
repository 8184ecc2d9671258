// The dialog in daily use, driven as a user drives it: the output menu
// found by typing, the greyed controls' tooltips, the window enlarged, a
// large picture read while the dialog is up, the memory dots' tooltips and
// a failed export's alert.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QTreeWidget>
#include <QScrollBar>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pyramid/picture_reading.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "tests/ui_x11/dialog_steps.h"
#include "tests/ui_x11/x11_fixture.h"
#include "ui/dialog.h"
#include "ui/mode_menu.h"
#include "ui/proxy_view.h"

namespace {

// The tooltip on screen now, or null.
QWidget* TooltipShown() {
    if (!QToolTip::isVisible()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip) return w;
    return nullptr;
}

// A widget's rectangle on the screen.
QRect OnScreenRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The picture the screen shows over a widget.
QImage ScreenOver(const QWidget* w) {
    const QRect r = OnScreenRect(w);
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// A step: tooltips show in the window whether or not it has the keyboard
// (a window manager gives it the keyboard; this screen has none).
bool TooltipsShow() {
    C()->dissolveWindow->setAttribute(Qt::WA_AlwaysShowToolTips);
    return true;
}

// A step: the mouse rests on each widget in turn, and the tooltip that
// shows is read (its text, and where it stands on the screen); none after
// a few seconds reads empty. Each tooltip is gone before the next hover.
struct TooltipReader {
    explicit TooltipReader(XInput* input) : x(input) {}
    XInput* x;
    std::vector<std::function<QWidget*()>> targets;
    std::vector<QString> texts;
    std::vector<QRect> places;
    int phase = 0;
    double since = 0;
    bool operator()() {
        if (texts.size() >= targets.size()) return true;
        switch (phase) {
            case 0:
                QToolTip::hideText();
                since = Seconds();
                phase = 1;
                return false;
            case 1:
                if (QToolTip::isVisible() && Seconds() < since + 3) return false;
                x->MoveTo(OnScreen(targets[texts.size()]()) + QPoint(1, 0));
                x->MoveTo(OnScreen(targets[texts.size()]()));
                since = Seconds();
                phase = 2;
                return false;
            default: {
                QWidget* tip = TooltipShown();
                if (!tip && Seconds() < since + 5) return false;
                texts.push_back(tip ? QToolTip::text() : QString());
                places.push_back(tip ? tip->frameGeometry() : QRect());
                phase = 0;
                return texts.size() >= targets.size();
            }
        }
    }
};

// Steps: the window resized to size (an empty size: the size it first
// takes, its size hint), as a window manager does when the user drags its
// corner, and then the preview settled at that size (a window already of
// that size is only waited for).
std::vector<std::function<bool()>> ResizeAndSettle(QSize wanted) {
    auto before = std::make_shared<int64_t>(-1);
    return {
        [wanted, before] {
            QWidget* w = C()->dissolveWindow;
            const QSize size = wanted.isEmpty() ? w->sizeHint() : wanted;
            *before = w->size() == size ? -1 : C()->proxyPreview->previewsRendered;
            w->resize(size);
            return true;
        },
        [before] { return PreviewSettled(*before); },
    };
}

// Steps that open the output menu and type text into its field, done once
// the field shows it.
std::vector<std::function<bool()>> OpenTheMenuAndType(XInput& x, const std::string& text) {
    return {
        ClickStep(x, [] { return C()->output_popup; }),
        [&x, text] {
            QTreeWidget* list = C()->output_popup->list();
            if (!list || !list->isVisible() || !C()->output_popup->searchField()->hasFocus()) return false;
            x.Type(text);
            return true;
        },
        [text] {
            if (C()->output_popup->searchField()->text() != QString::fromStdString(text)) return false;
            QCoreApplication::sendPostedEvents();
            return true;
        },
    };
}

// A step: once the menu has closed, Cancel ends the dialog.
std::function<bool()> CancelOnceTheMenuHasClosed(XInput& x) {
    return [&x] {
        if (C()->output_popup->list()) return false;
        x.Click(OnScreen(C()->cancel));
        return true;
    };
}

// The same, then Return; the mode then chosen goes to *chosen once the menu
// has closed.
std::vector<std::function<bool()>> TypeIntoTheMenu(XInput& x, const std::string& text, int32_t* chosen) {
    std::vector<std::function<bool()>> steps = OpenTheMenuAndType(x, text);
    steps.push_back([&x] {
        x.Key("Return");
        return true;
    });
    steps.push_back([chosen] {
        if (C()->output_popup->list()) return false;
        *chosen = C()->output_popup->currentData().toInt();
        return true;
    });
    return steps;
}

// An exact number or an exact name typed into the menu wins over the modes
// it only starts: "54" is the dodo, not 546 which comes first in its
// family's order; "40" is 40, not a mode in the 400s; "mollweide" is 46,
// not the ocean or sinu-Mollweide.
TEST_F(DialogX11Test, ReturnChoosesTheModeTypedExactly) {
    HostDocument doc = Earth();
    XInput x;
    ASSERT_TRUE(x.ok());
    struct Case {
        std::string typed;
        int32_t expected;
        int32_t chosen = 0;
    };
    std::vector<Case> cases = {{"54", 54}, {"40", 40}, {"mollweide", 46}, {"van der grinten i", 0}};
    // The last case's mode by the menu's own words.
    for (const ModeMenuEntry& e : OutputModeMenuEntries())
        if (e.name.compare("van der Grinten I", Qt::CaseInsensitive) == 0) cases.back().expected = e.mode;
    ASSERT_NE(cases.back().expected, 0);
    Steps s;
    for (Case& c : cases) {
        for (auto& step : TypeIntoTheMenu(x, c.typed, &c.chosen)) s.steps.push_back(step);
        s.steps.push_back(s.Settled());
    }
    s.steps.push_back([&] {
        x.Click(OnScreen(C()->cancel));
        return true;
    });
    s.Start();
    RunDialog(&doc);
    for (const Case& c : cases) EXPECT_EQ(c.chosen, c.expected) << '"' << c.typed << '"';
}

// Filtered, the menu is as high as the rows it shows (all of them, no
// scroll bar), and again as high as its visible rows once the field is
// emptied.
TEST_F(DialogX11Test, TheFilteredMenuShrinksToItsRows) {
    HostDocument doc = Earth();
    XInput x;
    ASSERT_TRUE(x.ok());
    int fullHeight = 0, filteredHeight = 0, againHeight = 0;
    int shownRows = 0, rowHeight = 0, listHeight = 0;
    bool scrollBar = true;
    Steps s;
    s.steps = OpenTheMenuAndType(x, "goldberg 4,5");
    // The height of the whole list, before the field filtered it.
    s.steps.insert(s.steps.begin() + 1, [&] {
        if (!C()->output_popup->list() || !C()->output_popup->list()->isVisible()) return false;
        fullHeight = C()->output_popup->popupFrame()->height();
        return true;
    });
    s.steps.insert(s.steps.end(), {
        [&] {
            QTreeWidget* list = C()->output_popup->list();
            shownRows = int(ShownModes(list).size()) + 1;   // one family heading
            rowHeight = list->visualItemRect(list->currentItem()).height();
            listHeight = list->viewport()->height();
            scrollBar = list->verticalScrollBar()->isVisible();
            filteredHeight = C()->output_popup->popupFrame()->height();
            for (int i = 0; i < 12; ++i) x.Key("BackSpace");
            return true;
        },
        [&] {
            if (!C()->output_popup->searchField()->text().isEmpty()) return false;
            QCoreApplication::sendPostedEvents();
            againHeight = C()->output_popup->popupFrame()->height();
            x.Key("Escape");
            return true;
        },
        CancelOnceTheMenuHasClosed(x),
    });
    s.Start();
    RunDialog(&doc);
    EXPECT_EQ(shownRows, 4);   // the three Goldberg III (4,5) solids under their heading
    EXPECT_GE(listHeight, shownRows * rowHeight);
    EXPECT_LT(listHeight, (shownRows + 1) * rowHeight);
    EXPECT_FALSE(scrollBar);
    EXPECT_LT(filteredHeight, fullHeight / 3);
    EXPECT_EQ(againHeight, fullHeight);
}

// A control the output mode greys says why in its tooltip, naming the mode,
// as the zoom button that can zoom out no further says why; the tooltip
// shows when the mouse rests on the greyed control, and once a mode uses
// the control it is enabled without that tooltip.
TEST_F(DialogX11Test, GreyedControlsSayWhy) {
    HostDocument doc = Earth();
    XInput x;
    ASSERT_TRUE(x.ok());
    struct Control {
        const char* name;
        const char* because;   // words of the reason
        bool namesTheMode = true;
    };
    struct Seen {
        bool greyed = false;
        QString tooltip;
        bool enabledLater = false;
        QString tooltipLater;
    };
    const std::vector<Control> controls = {{"export_faces", "no solid to export"}, {"faces", "not a solid"},
                                     {"FOV", "field of view"},               {"FOV_label", "field of view"},
                                     {"tabs", "glue tabs"},                  {"tabs_label", "glue tabs"},
                                     {"zoom_out", "shows the whole picture", false}};
    std::vector<Seen> seen(controls.size());
    TooltipReader reader(&x);
    for (const Control& c : controls) reader.targets.push_back([name = c.name] { return Child<QWidget>(name); });
    int32_t chosen = 0;
    Steps s;
    s.steps = {
        [&] {
            for (size_t i = 0; i < controls.size(); ++i)
                if (QWidget* w = Child<QWidget>(controls[i].name)) {
                    seen[i].greyed = !w->isEnabled();
                    seen[i].tooltip = w->toolTip();
                }
            return true;
        },
        TooltipsShow,
        // The mouse rests on each greyed control in turn.
        [&] { return reader(); },
    };
    // The cube of the Goldberg solids (4,5), a net with tabs and a solid
    // to export, uses every one but the field of view.
    for (auto& step : TypeIntoTheMenu(x, "497", &chosen)) s.steps.push_back(step);
    s.steps.push_back(s.Settled());
    s.steps.push_back([&] {
        for (size_t i = 0; i < controls.size(); ++i)
            if (QWidget* w = Child<QWidget>(controls[i].name)) {
                seen[i].enabledLater = w->isEnabled();
                seen[i].tooltipLater = w->toolTip();
            }
        x.Click(OnScreen(C()->cancel));
        return true;
    });
    s.Start();
    RunDialog(&doc, {Setting(ModeKind::Output, "46")});
    EXPECT_EQ(chosen, 497);
    ASSERT_EQ(reader.texts.size(), controls.size());
    int enabledLater = 0;
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(controls[i].name);
        const Seen& c = seen[i];
        EXPECT_TRUE(c.greyed);
        EXPECT_EQ(c.tooltip.contains("output mode 46 (Mollweide)"), controls[i].namesTheMode) << c.tooltip.toStdString();
        EXPECT_TRUE(c.tooltip.contains(controls[i].because)) << c.tooltip.toStdString();
        EXPECT_EQ(reader.texts[i], c.tooltip);
        if (c.enabledLater) {
            EXPECT_TRUE(c.tooltipLater.isEmpty()) << c.tooltipLater.toStdString();
        }
        enabledLater += c.enabledLater;
    }
    EXPECT_EQ(enabledLater, 4) << "export faces, faces and tab size";
}

// Enlarged to 1590 x 990, the window gives the preview the room and the
// picture fills it, as it filled the pane before; the settings' name stays
// beside the zoom buttons.
TEST_F(DialogX11Test, ThePreviewFollowsTheWindow) {
    HostDocument doc = Earth();
    XInput x;
    ASSERT_TRUE(x.ok());
    struct Look {
        QSize pane;
        QRect picture;
        int nameGap = 0;   // from the zoom's percentage to the settings' name
    };
    std::vector<Look> looks;
    const auto look = [&] {
        QCoreApplication::sendPostedEvents();
        ProxyView_Tarnwhistle_pano* pane = C()->proxyPreview;
        const QWidget* percent = C()->zoom_percent;
        const QWidget* name = Child<QLabel>("preset_name");
        looks.push_back(Look{pane->size(), pane->mostRecentPreviewActiveRect,
                             name->mapTo(C()->dissolveWindow, QPoint(0, 0)).x() -
                                 percent->mapTo(C()->dissolveWindow, QPoint(percent->width(), 0)).x()});
        return true;
    };
    Steps s;
    // The window at the size it first takes, then enlarged.
    for (const QSize size : {QSize(), QSize(1590, 990)}) {
        for (auto& step : ResizeAndSettle(size)) s.steps.push_back(step);
        s.steps.push_back(look);
    }
    s.steps.push_back([&] {
        x.Click(OnScreen(C()->cancel));
        return true;
    });
    s.Start();
    RunDialog(&doc);
    ASSERT_EQ(looks.size(), 2u);
    for (const Look& l : looks) {
        SCOPED_TRACE(l.pane.width());
        // The whole picture (2:1) fills the pane's width or its height, within
        // a divisor's step, and is centred.
        const double wide = double(l.picture.width()) / l.pane.width(), high = double(l.picture.height()) / l.pane.height();
        EXPECT_GT(std::max(wide, high), 0.8);
        EXPECT_LE(std::max(wide, high), 1.0);
        EXPECT_NEAR(l.picture.center().x(), l.pane.width() / 2, 2);
        EXPECT_NEAR(l.picture.center().y(), l.pane.height() / 2, 2);
        EXPECT_LT(l.nameGap, 30);
    }
    EXPECT_GT(looks[1].pane.width(), looks[0].pane.width() + 400);
    EXPECT_GT(looks[1].picture.width(), looks[0].picture.width() * 3 / 2);
}

// A picture of 8192 x 4096 (the sample written four times as large, as a
// JPEG, and read back): while it is read the coarse copy fills the pane as
// the whole picture then does, and the first memory dot, stashed from the
// first preview, shows the map in its thumbnail.
TEST_F(DialogX11Test, ALargePicturesCoarseCopyAndFirstDotShowTheMap) {
    HostDocument doc;
    {
        const HostDocument earth = Earth();
        HostDocument big;
        std::string error;
        ASSERT_TRUE(AllocateDocument(&big, earth.width * 4, earth.height * 4, 3, false, 8, &error)) << error;
        for (int32_t y = 0; y < big.height; ++y)
            for (int32_t x = 0; x < big.width; ++x)
                for (int k = 0; k < 3; ++k)
                    big.samples[(size_t(y) * big.width + x) * 3 + k] =
                        earth.samples[(size_t(y / 4) * earth.width + x / 4) * 3 + k];
        const std::string file = (dir / "earth-8192x4096.jpg").string();
        ASSERT_TRUE(WriteImageFile(file, ImageFormatFromName(file), big, &error)) << error;
        ASSERT_TRUE(ReadImageFile(file, &doc, &error)) << error;
        ASSERT_EQ(doc.width, 8192);
        ASSERT_EQ(doc.height, 4096);
    }
    XInput x;
    ASSERT_TRUE(x.ok());
    bool readAtAll = false;
    QRect coarse, whole;
    QImage coarsePicture, wholePicture;
    QSize paneWhileRead, pane;
    QImage thumbnail;
    int firstDotState = 0;
    double readAt = 0;
    EveryPassOfTheDialogUntil(180, [&]() -> bool {
        ProxyView_Tarnwhistle_pano* view = C()->proxyPreview;
        if (PictureBeingRead()) {
            readAtAll = true;
            if (!view->mostRecentPreview.isNull()) {
                coarse = view->mostRecentPreviewActiveRect;
                coarsePicture = view->mostRecentPreview;
                paneWhileRead = view->size();
            }
            return false;
        }
        if (readAt == 0) readAt = Seconds();
        if (!PreviewSettled(0) || Seconds() < readAt + 1) return false;
        whole = view->mostRecentPreviewActiveRect;
        wholePicture = view->mostRecentPreview;
        pane = view->size();
        // The dot the dialog stashed its first preview in, its thumbnail shown.
        const int slot = C()->GetNonpersistentMemdot();
        firstDotState = slot >= 0 ? C()->MemDotStatus[slot] : 0;
        thumbnail = ScreenOver(C()->MemdotThumbnail);
        x.Click(OnScreen(C()->cancel));
        return true;
    });
    RunDialog(&doc);
    EXPECT_TRUE(readAtAll);
    // The coarse copy, drawn as large as the whole picture then is.
    ASSERT_FALSE(coarse.isEmpty());
    EXPECT_EQ(paneWhileRead, pane);
    EXPECT_NEAR(coarse.width(), whole.width(), 2);
    EXPECT_NEAR(coarse.height(), whole.height(), 2);
    EXPECT_NEAR(coarse.center().x(), whole.center().x(), 2);
    EXPECT_NEAR(coarse.center().y(), whole.center().y(), 2);
    // What it shows is the whole picture's preview, only coarser: the map
    // across the pane, not a corner of it.
    if (const char* folder = std::getenv("VORNESK_SCREENSHOTS"))
        coarsePicture.save(QString::fromStdString(std::string(folder) + "/coarse-copy.png"));
    const double apart = MeanAbsoluteDifference(coarsePicture.scaled(wholePicture.size()).convertToFormat(wholePicture.format()), wholePicture);
    std::printf("the coarse copy differs from the whole picture's preview by %.1f grey levels\n", apart);
    EXPECT_LT(apart, 25.0);
    // The first dot is filled and its thumbnail is the map, neither white
    // nor one flat colour.
    EXPECT_EQ(firstDotState, 2);
    ASSERT_FALSE(thumbnail.isNull());
    const Greys greys = GreysOf(thumbnail.copy(thumbnail.rect().adjusted(10, 10, -10, -10)));
    std::printf("the first dot's thumbnail: mean grey %.1f, spread %.1f\n", greys.mean, greys.spread);
    EXPECT_LT(greys.mean, 200.0);
    EXPECT_GT(greys.spread, 20.0);
}

// The tooltip of a filled memory dot stands clear of the thumbnail it
// shows: for dots round the ring, left, bottom and right.
TEST_F(DialogX11Test, ADotsTooltipStandsBesideItsThumbnail) {
    HostDocument doc = Earth();
    XInput x;
    ASSERT_TRUE(x.ok());
    const std::vector<const char*> dots = {"memdot5", "memdot13", "memdot20"};
    TooltipReader reader(&x);
    for (const char* dot : dots) reader.targets.push_back([dot] { return Child<QWidget>(dot); });
    std::vector<QString> expected;
    QRect thumbnail, ring;
    Steps s;
    s.steps = {
        [&] {
            for (const char* dot : dots) x.Click(OnScreen(Child<QWidget>(dot)));
            return true;
        },
        [&] {
            for (const char* dot : dots)
                if (C()->MemDotStatus[Child<HoverButton>(dot)->tag] == 0) return false;
            for (const char* dot : dots) expected.push_back(Child<QWidget>(dot)->toolTip());
            thumbnail = OnScreenRect(C()->MemdotThumbnail);
            ring = OnScreenRect(C()->MemdotContainer);
            return true;
        },
        TooltipsShow,
        [&] { return reader(); },
        [&] {
            x.Click(OnScreen(C()->cancel));
            return true;
        },
    };
    s.Start();
    RunDialog(&doc);
    ASSERT_EQ(reader.texts.size(), dots.size());
    for (size_t i = 0; i < dots.size(); ++i) {
        SCOPED_TRACE(dots[i]);
        ASSERT_FALSE(reader.places[i].isEmpty());
        EXPECT_EQ(reader.texts[i], expected[i]);
        EXPECT_FALSE(reader.places[i].intersects(thumbnail)) << "the tooltip covers the thumbnail";
        EXPECT_FALSE(reader.places[i].intersects(ring));
    }
}

// A PSD export into a folder that has gone says which file and in which
// folder could not be written.
TEST_F(DialogX11Test, AFailedExportNamesTheFileAndItsFolder) {
    HostDocument doc = Earth();
    XInput x;
    ASSERT_TRUE(x.ok());
    const fs::path gone = dir / "gone";
    panelAnswer = QString::fromStdString((gone / "result.psd").string());
    Steps s;
    s.steps = {
        ClickStep(x, [] { return Child<QPushButton>("psdexport"); }),
        [&] {
            if (alerts.empty()) return false;
            x.Click(OnScreen(C()->cancel));
            return true;
        },
    };
    s.Start();
    RunDialog(&doc);
    ASSERT_EQ(alerts.size(), 1u);
    const std::string said = alerts[0].informativeText.toStdString();
    EXPECT_NE(said.find("result.psd"), std::string::npos) << said;
    EXPECT_NE(said.find(gone.string()), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(gone));
}

// The window enlarged and the menu filtered, as the screen shows them;
// saved where VORNESK_SCREENSHOTS says (tools/dialog-screenshots.sh).
TEST_F(DialogX11Test, ScreenshotsOfTheEnlargedWindow) {
    HostDocument doc = Earth();
    XInput x;
    ASSERT_TRUE(x.ok());
    const char* folder = std::getenv("VORNESK_SCREENSHOTS");
    std::vector<QImage> shots;
    double drawn = 0;
    const auto shoot = [&](const char* name, QRect area) {
        shots.push_back(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage());
        if (folder) shots.back().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    };
    Steps s;
    s.steps = ResizeAndSettle(QSize(1590, 990));
    s.steps.insert(s.steps.end(), {
        [&] {
            C()->proxyPreview->repaint();
            drawn = Seconds() + 0.3;
            return true;
        },
        [&] {
            if (Seconds() < drawn) return false;
            shoot("enlarged", C()->dissolveWindow->frameGeometry());
            return true;
        },
    });
    for (auto& step : OpenTheMenuAndType(x, "goldberg 4,5")) s.steps.push_back(step);
    s.steps.insert(s.steps.end(), {
        [&] {
            C()->output_popup->popupFrame()->repaint();
            drawn = Seconds() + 0.3;
            return true;
        },
        [&] {
            if (Seconds() < drawn) return false;
            shoot("menu-filtered", C()->dissolveWindow->frameGeometry().united(C()->output_popup->popupFrame()->frameGeometry()));
            x.Key("Escape");
            return true;
        },
        CancelOnceTheMenuHasClosed(x),
    });
    s.Start();
    RunDialog(&doc);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].size(), QSize(1590, 990));
}

}  // namespace
