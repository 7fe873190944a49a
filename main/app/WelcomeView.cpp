/*
 * Shows the welcome: a header, a picture with the shortcut, two numbered steps and two buttons.
 * build() makes all of it, once from the constructor and again after each language change,
 * replacing the old content as a whole. A changed shortcut only updates the picture and the key
 * cap in place. Both kinds of change wait for a later turn of the main queue and then read the
 * current values. The buttons do nothing themselves but call the two callbacks given to the
 * constructor.
 */
#include "main/app/WelcomeView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/app/AppWindow.h"
#include "main/app/KeyCaps.h"
#include "main/app/MenuBarPicture.h"
#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/ui/Theme.h"
#include "main/ui/ViewModifiers.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

namespace {

// fromStdString reads UTF-8, which the emoji in the title and the symbols of the shortcut need.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A numbered way in: the number on a disc, the title with its accessory, the text below.
class Step : public QWidget {
public:
    // Takes over `accessory`, which becomes a child of this widget through the layouts.
    Step(int number, const std::string& title, const std::string& text, QWidget* accessory) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        row->addWidget(new Badge(number), 0, Qt::AlignTop);
        auto* column = new QVBoxLayout();
        column->setSpacing(4);
        auto* titleRow = new QHBoxLayout();
        titleRow->setSpacing(10);
        QLabel* heading = AppWindow::text(q(title), 15, QFont::DemiBold);
        // Without wrapping the heading keeps its natural width, and the stretch after the
        // accessory holds the two together at the leading edge.
        heading->setWordWrap(false);
        titleRow->addWidget(heading, 0, Qt::AlignVCenter);
        titleRow->addWidget(accessory, 0, Qt::AlignVCenter);
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        column->addWidget(AppWindow::text(q(text), AppWindow::calloutSize, QFont::Normal, true));
        // Only here do the widgets in the column get their parent: until then the nested layouts
        // belong to no widget.
        row->addLayout(column, 1);
    }

private:
    // Declared after its use in the constructor, which is allowed because member function bodies
    // see the whole class.
    class Badge : public QWidget {
    public:
        explicit Badge(int number) : number_(QString::number(number)) { setFixedSize(28, 28); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::accent2());
            p.drawEllipse(rect());
            QFont f = font();
            // Set in pixels, so the digit stays in proportion to the fixed disc of 28 pixels.
            f.setPixelSize(15);
            f.setWeight(QFont::Bold);
            p.setFont(f);
            // The disc was drawn without a pen; text needs one to appear.
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, number_);
        }

    private:
        QString number_;
    };
};

// Cratel's icon on a small rounded tile, as it sits in the top bar.
class IconTile : public QWidget {
public:
    IconTile() {
        setFixedSize(30, 24);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new StatusIcon(), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::secondaryLabel(palette());
        // Scales the colour's own alpha instead of replacing it: a label colour at 0.6 gives a
        // fill at 0.09.
        fill.setAlphaF(fill.alphaF() * 0.15f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect(), 6, 6);
    }
};

}  // namespace

WelcomeView::WelcomeView(Prefs& prefs, std::function<void()> close, std::function<void()> tryIt, QWidget* parent)
    : QWidget(parent), prefs_(prefs), close_(std::move(close)), tryIt_(std::move(tryIt)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must come before the subscriptions, whose handlers use the picture and the key cap made
    // here.
    build();
    // Changes arrive before the setting holds them: show them on a later turn.
    auto later = [this, alive = std::weak_ptr<bool>(alive_)](std::function<void()> action) {
        // The action holds a plain `this`. The weak pointer does not keep the view alive; it drops
        // the action if the view went before its turn came.
        dispatch::mainQueue().async([alive, action = std::move(action)] {
            if (!alive.expired()) action();
        });
    };
    hotKeyChanges_ = prefs_.hotKey.subscribeChanges([this, later](const HotKeyCombo&) {
        later([this] {
            // Reads the setting and not the value passed in: after two quick changes both turns
            // show the second.
            const std::string display = prefs_.hotKey.get().display();
            keyCaps_->setDisplay(display);
            picture_->setHotKey(display);
        });
    });
    languageChanges_ =
        prefs_.language.subscribeChanges([this, later](const std::string&) { later([this] { build(); }); });
}

void WelcomeView::build() {
    // Takes the picture, the key cap and the buttons along, as they are its children. The pointers
    // to them are stale until set again below, so nothing may use them in between. On the first
    // call there is nothing to delete.
    delete content_.data();
    const bool rtl = AppLanguage::current().rtl;
    // A view without a parent is its own window(). Inside another window this turns that window
    // too, so its layout follows the language.
    if (window()) window()->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(30, 34, 30, 24);
    column->setSpacing(18);
    const std::string display = prefs_.hotKey.get().display();
    column->addWidget(header());
    picture_ = new MenuBarPicture(display);
    column->addWidget(picture_, 0, Qt::AlignHCenter);
    keyCaps_ = new KeyCaps(display);
    column->addWidget(new Step(1, L("Open the search from anywhere"),
                               L("In any app (Serato, Rekordbox, Finder…) press the shortcut, type two words, and drag "
                                 "the track to your deck. Press it again to close."),
                               keyCaps_));
    // The icon is not kept in a member, as it does not depend on the shortcut.
    column->addWidget(new Step(
        2, L("Or click the icon in the menu bar"),
        L("The search, the settings and your shortcut are always there, at the top of the screen."), new IconTile()));
    column->addWidget(buttons());
    layout()->addWidget(content_);
}

QWidget* WelcomeView::header() {
    auto* header = new QWidget();
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* icon = new QLabel();
    // Made for the screen's pixel ratio at the time of building; the fixed size and scaled
    // contents keep it at 64 by 64 in any case.
    icon->setPixmap(AppWindow::appIcon(64, devicePixelRatioF()));
    icon->setFixedSize(64, 64);
    icon->setScaledContents(true);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    QLabel* title = AppWindow::text(q(L("Cratel is running! 🎧")), 24, QFont::Bold);
    title->setObjectName("title");
    texts->addWidget(title);
    texts->addWidget(
        AppWindow::text(q(L("It has no window: it waits for you in the menu bar at the top of the screen.")),
                        AppWindow::calloutSize, QFont::Normal, true));
    row->addLayout(texts, 1);
    return header;
}

QWidget* WelcomeView::buttons() {
    auto* bar = new QWidget();
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    gotIt_ = new QPushButton(q(L("Got it")));
    // Object names stay the same in every language, unlike the button's text, so a lookup can rely
    // on them.
    gotIt_->setObjectName("gotIt");
    try_ = new QPushButton(q(L("Try it now")));
    try_->setObjectName("tryIt");
    for (QPushButton* b : {gotIt_, try_}) {
        largeControl(*b);
        row->addWidget(b);
    }
    defaultActionKey(*try_);
    // The connection ends with the button, so a rebuild leaves no second one behind. Calling an
    // empty std::function throws, hence the test.
    connect(gotIt_, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    });
    connect(try_, &QPushButton::clicked, this, [this] {
        if (tryIt_) tryIt_();
    });
    return bar;
}

}  // namespace cratel
