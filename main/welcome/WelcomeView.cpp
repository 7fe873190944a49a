/*
 * Shows the welcome steps and builds them again when the shortcut, the language or the state of
 * the shortcut's registration changes. Those changes go through buildLater(), which folds several
 * into one build() on the main queue. build() deletes content_ with all its children, so the plain
 * pointers to the key cap, recorder, warning and picture are good until the next build.
 * shortcutStep() chooses between a key cap and a warning with a recorder. The recorder's own
 * refusal takes another path and changes the warning's text in place.
 */
#include "main/welcome/WelcomeView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/input/HotKeyManager.h"
#include "main/input/InputProblems.h"
#include "main/input/ShortcutRecorder.h"
#include "main/settings/SettingsText.h"
#include "main/ui/IconLabel.h"
#include "main/ui/Theme.h"
#include "main/ui/ViewModifiers.h"
#include "main/welcome/AppWindow.h"
#include "main/welcome/KeyCaps.h"
#include "main/welcome/TopBarPicture.h"
#include "platform/dispatch/Queue.h"
#include "platform/qtdispatch/ChangeDelivery.h"

namespace cratel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A numbered way in: the number on a disc, the title with its accessory (if any), the text below.
class Step : public QWidget {
public:
    // `accessory` may be null; otherwise the step becomes its parent through the layout. The
    // stretch at the end of the title row keeps it right beside the heading.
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
        // The heading stays on one line, since a wrapping label would let the row squeeze it
        // beside the accessory.
        heading->setWordWrap(false);
        titleRow->addWidget(heading, 0, Qt::AlignVCenter);
        if (accessory) titleRow->addWidget(accessory, 0, Qt::AlignVCenter);
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        column->addWidget(AppWindow::text(q(text), AppWindow::calloutSize, QFont::Normal, true));
        row->addLayout(column, 1);
        column_ = column;
    }

    // A line under the step's text.
    void addBelow(QWidget* widget, Qt::Alignment alignment = {}) { column_->addWidget(widget, 0, alignment); }

private:
    // Points into the step's own layout, so that addBelow() can append under the text after
    // construction.
    QVBoxLayout* column_ = nullptr;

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
            f.setPixelSize(15);
            f.setWeight(QFont::Bold);
            p.setFont(f);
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
        // Scales the colour's own alpha: a secondary colour at 0.6 gives a tile at 0.09.
        fill.setAlphaF(fill.alphaF() * 0.15f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect(), 6, 6);
    }
};

}  // namespace

// `hotkeys` may be null, which counts as a working shortcut, and an empty `trayAvailable` counts
// as a tray being there. The two callbacks may be empty as well; their buttons then do nothing.
WelcomeView::WelcomeView(Prefs& prefs, HotKeyManager* hotkeys, std::function<bool()> trayAvailable,
                         std::function<void()> close, std::function<void()> tryIt, QWidget* parent)
    : QWidget(parent),
      prefs_(prefs),
      hotkeys_(hotkeys),
      trayAvailable_(std::move(trayAvailable)),
      close_(std::move(close)),
      tryIt_(std::move(tryIt)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The first build runs directly, before the subscriptions, so the view has its content when
    // the constructor returns.
    build();
    // A rebuild deletes the control whose change brought it: build afresh on a later turn.
    auto rebuild = [this](const auto&) { buildLater(); };
    subscriptions_.push_back(prefs_.hotKey.subscribeChanges(rebuild));
    subscriptions_.push_back(prefs_.language.subscribeChanges(rebuild));
    if (hotkeys_) {
        subscriptions_.push_back(hotkeys_->registrationFailed.subscribeChanges(rebuild));
        subscriptions_.push_back(hotkeys_->needsInputMonitoring.subscribeChanges(rebuild));
    }
    // The recorder's refusal shows in place: a rebuild would end the recording.
    ChangeDelivery::connect(recorderError_, *this, [this](const std::optional<std::string>& error) {
        // There is no warning while the shortcut works. A warning exists only when shortcutWorks()
        // was false, which takes a manager, so hotkeys_ can be dereferenced below.
        if (!problem_) return;
        // The cast relies on the widget from SettingsText::warning() being an IconLabel; another
        // type there would make it invalid.
        auto* label = static_cast<IconLabel*>(problem_);
        // Once the refusal is cleared, the label goes back to the reason why the current shortcut
        // does not work.
        label->setText(q(error ? *error : InputProblems::shortcut(*hotkeys_, prefs_.hotKey.get())));
    });
}

void WelcomeView::buildLater() {
    // A new shortcut can change the setting and the registration flags in one turn; the later
    // calls find the flag set and add no further build.
    if (buildQueued_) return;
    buildQueued_ = true;
    dispatch::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
        // The view may be destroyed while the block waits in the queue, and then no member may be
        // touched.
        if (alive.expired()) return;
        // Cleared before build(), so a change that arrives during the build can queue another one.
        buildQueued_ = false;
        build();
    });
}

bool WelcomeView::shortcutWorks() const { return !hotkeys_ || hotkeys_->working(); }

void WelcomeView::build() {
    // Deleting the container at once deletes everything built into it, and the pointers below are
    // cleared before anything can use them. On the first build content_ is null and this does
    // nothing.
    delete content_.data();
    keyCaps_ = nullptr;
    recorder_ = nullptr;
    problem_ = nullptr;
    picture_ = nullptr;
    const bool rtl = AppLanguage::current().rtl;
    // The window got its direction when it was created, so a later change of language has to turn
    // it here along with the view.
    if (window()) window()->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const bool tray = !trayAvailable_ || trayAvailable_();
    const bool works = shortcutWorks();
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(30, 34, 30, 24);
    column->setSpacing(18);
    column->addWidget(header(tray));
    if (tray) {
        // While the shortcut does not work the picture gets an empty text, and its menu shows no
        // shortcut beside the search.
        picture_ = new TopBarPicture(works ? prefs_.hotKey.get().display() : std::string());
        column->addWidget(picture_, 0, Qt::AlignHCenter);
    }
    column->addWidget(shortcutStep(works));
    if (tray) {
        column->addWidget(new Step(2, L("Or click the icon in the tray"),
                                   L("The search, the settings and your shortcut are always there, in its menu."),
                                   new IconTile()));
    } else {
        column->addWidget(new Step(2, L("Or start Cratel again"),
                                   L("This desktop has no tray, so Cratel shows no icon. Starting it again opens the "
                                     "search, and so does the D-Bus signal com.cratel.toggle."),
                                   nullptr));
    }
    column->addWidget(buttons());
    layout()->addWidget(content_);
}

// The shortcut's key cap while it works; otherwise why it does not, with the recorder to
// choose another.
QWidget* WelcomeView::shortcutStep(bool works) {
    const std::string how = L("In any app (Serato, Rekordbox, the file manager…) press the shortcut, type two words, and "
                              "drag the track to your deck. Press it again to close.");
    if (works) {
        keyCaps_ = new KeyCaps(prefs_.hotKey.get().display());
        return new Step(1, L("Open the search from anywhere"), how, keyCaps_);
    }
    // Drops a refusal left from an earlier recorder, so the new one starts without it.
    recorderError_ = std::nullopt;
    recorder_ = new ShortcutRecorder(prefs_.hotKey, recorderError_, prefs_.language, nullptr, hotkeys_);
    recorder_->setObjectName("welcomeRecorder");
    auto* step = new Step(1, L("Open the search from anywhere"), how, nullptr);
    // `works` is false here, so hotkeys_ is not null; calling this with false and no manager would
    // dereference null.
    problem_ = SettingsText::warning(InputProblems::shortcut(*hotkeys_, prefs_.hotKey.get()));
    problem_->setObjectName("shortcutProblem");
    step->addBelow(problem_);
    // The alignment keeps the recorder at its own width; without it the column would stretch it
    // across the step.
    step->addBelow(recorder_, Qt::AlignLeading);
    return step;
}

QWidget* WelcomeView::header(bool tray) {
    auto* header = new QWidget();
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* icon = new QLabel();
    // Rendered for the pixel ratio at build time. The fixed size and scaled contents keep the icon
    // at 64 logical pixels whatever the pixmap measures.
    icon->setPixmap(AppWindow::appIcon(64, devicePixelRatioF()));
    icon->setFixedSize(64, 64);
    icon->setScaledContents(true);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    QLabel* title = AppWindow::text(q(L("Cratel is running! 🎧")), 24, QFont::Bold);
    title->setObjectName("title");
    texts->addWidget(title);
    texts->addWidget(AppWindow::text(q(tray ? L("It has no window: it waits for you in the tray.")
                                            : L("It has no window: it waits for your shortcut.")),
                                     AppWindow::calloutSize, QFont::Normal, true));
    row->addLayout(texts, 1);
    return header;
}

// Makes both buttons anew for each build and overwrites gotIt_ and try_, which is why build() does
// not clear them. The stretch moves the pair to the trailing edge, in the order of the loop below.
QWidget* WelcomeView::buttons() {
    auto* bar = new QWidget();
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    gotIt_ = new QPushButton(q(L("Got it")));
    gotIt_->setObjectName("gotIt");
    try_ = new QPushButton(q(L("Try it now")));
    try_->setObjectName("tryIt");
    for (QPushButton* b : {gotIt_, try_}) {
        largeControl(*b);
        row->addWidget(b);
    }
    defaultActionKey(*try_);
    // The callbacks are read from the members at the click, so the buttons of every rebuild run
    // the same two that the constructor received.
    connect(gotIt_, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    });
    connect(try_, &QPushButton::clicked, this, [this] {
        if (tryIt_) tryIt_();
    });
    return bar;
}

}  // namespace cratel
