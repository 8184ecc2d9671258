// The output menu's search, headless: which mode Return takes for the
// words typed, and what the menu says when they leave nothing to choose.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/appkit/offscreen_app.h"
#include "ui/mode_menu.h"

namespace {

// The entries in the order the open list shows them: the families in the
// order their first mode comes, each family's modes in code order.
std::vector<ModeMenuEntry> InListOrder(const std::vector<ModeMenuEntry>& entries) {
    std::vector<QString> families;
    for (const ModeMenuEntry& e : entries)
        if (std::find(families.begin(), families.end(), e.family) == families.end()) families.push_back(e.family);
    std::vector<ModeMenuEntry> ordered;
    for (const QString& family : families)
        for (const ModeMenuEntry& e : entries)
            if (e.family == family) ordered.push_back(e);
    return ordered;
}

// The first entry in list order the user may choose whose own words (not
// its family's name) hold word.
const ModeMenuEntry* FirstByOwnWords(const std::vector<ModeMenuEntry>& ordered, const QString& word) {
    for (const ModeMenuEntry& e : ordered)
        if (e.refusal.isEmpty() && (e.name + ' ' + e.synonym + ' ' + e.about).toLower().contains(word)) return &e;
    return nullptr;
}

// A greyed mode whose number no mode the user may choose has in its number
// or its words: typed, it names that mode alone.
const ModeMenuEntry* FirstRefused(const std::vector<ModeMenuEntry>& entries) {
    for (const ModeMenuEntry& e : entries) {
        if (e.refusal.isEmpty()) continue;
        const QString number = QString::number(e.mode);
        const bool alone = std::none_of(entries.begin(), entries.end(), [&](const ModeMenuEntry& o) {
            return o.refusal.isEmpty() && (QString::number(o.mode).startsWith(number) ||
                                           (o.name + ' ' + o.synonym + ' ' + o.family + ' ' + o.about).contains(number));
        });
        if (alone) return &e;
    }
    return nullptr;
}

struct ModeMenuTest : ::testing::Test {
    std::vector<ModeMenuEntry> entries;
    std::unique_ptr<ModeMenu> menu;
    void SetUp() override {
        ASSERT_TRUE(OffscreenApplication());
        entries = OutputModeMenuEntries();
        menu = std::make_unique<ModeMenu>();
        menu->setEntries(entries);
        menu->setCurrentIndex(0);
        menu->show();
    }
    // Opens the menu, types text and presses Return: the mode then chosen.
    int32_t TypeAndReturn(const QString& text) {
        menu->showPopup();
        menu->searchField()->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu->searchField(), &press);
        return menu->currentData().toInt();
    }
};

// A family's name ("geodesic, Goldberg and quad") picks its first mode only
// when no mode's own words match: "goldberg" is the first Goldberg solid,
// not the family's first geodesic sphere.
TEST_F(ModeMenuTest, AModesOwnNameComesBeforeItsFamilysName) {
    const std::vector<ModeMenuEntry> ordered = InListOrder(entries);
    const ModeMenuEntry* goldberg = FirstByOwnWords(ordered, "goldberg");
    ASSERT_NE(goldberg, nullptr);
    const auto family = std::find_if(ordered.begin(), ordered.end(), [](const ModeMenuEntry& e) {
        return e.refusal.isEmpty() && e.family.toLower().contains("goldberg");
    });
    ASSERT_NE(family, ordered.end());
    ASSERT_NE(family->mode, goldberg->mode);   // the order alone would pick the wrong one
    EXPECT_EQ(TypeAndReturn("goldberg"), goldberg->mode);
    // Words that only a family's name holds still find its first mode.
    const QString familyOnly = family->family.toLower().section(',', 0, 0).trimmed();
    if (!FirstByOwnWords(ordered, familyOnly)) EXPECT_EQ(TypeAndReturn(familyOnly), family->mode);
}

// Words that leave nothing to choose: the menu says so (and shows no empty
// list), or says why the greyed mode they name cannot be chosen; Return
// then keeps the menu open and the mode as it was.
TEST_F(ModeMenuTest, WordsThatLeaveNothingToChooseAreToldWhy) {
    const ModeMenuEntry* refused = FirstRefused(entries);
    struct Case {
        QString typed;
        QString notice;
        bool listShown;
    };
    std::vector<Case> cases = {{"9999", "no output mode matches", false},
                               {"zzz qqq", "no output mode matches", false},
                               {"mollweide", "", true},
                               {"", "", true}};
    if (refused)
        cases.push_back({QString::number(refused->mode),
                         QString("%1  %2 cannot be chosen: %3").arg(refused->mode).arg(refused->name, refused->refusal),
                         true});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        EXPECT_EQ(ModeMenuNotice(entries, k.typed), k.notice);
        menu->setCurrentIndex(0);
        const int32_t before = menu->currentData().toInt();
        menu->showPopup();
        menu->searchField()->setText(k.typed);
        EXPECT_EQ(menu->notice()->isVisibleTo(menu->popupFrame()), !k.notice.isEmpty());
        EXPECT_EQ(menu->notice()->text(), k.notice);
        EXPECT_EQ(menu->list()->isVisibleTo(menu->popupFrame()), k.listShown);
        if (k.notice.isEmpty()) {
            menu->hidePopup();
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu->searchField(), &press);
        EXPECT_NE(menu->list(), nullptr) << "Return closed the menu";
        EXPECT_EQ(menu->currentData().toInt(), before);
        menu->hidePopup();
    }
}

}  // namespace
