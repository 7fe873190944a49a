/*
 * Lays out a tab's children from the top down, with or without a scroll area around them.
 */
#include "main/settings/SettingsPage.h"

#include <QVBoxLayout>

namespace cratel {

SettingsPage::SettingsPage(bool scrolls, int spacing, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* content = this;
    if (scrolls) {
        scroll_ = new QScrollArea;
        scroll_->setFrameShape(QFrame::NoFrame);
        // The content follows the viewport's width, which it must, as there is no horizontal
        // scroll bar to reach anything wider.
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        content = new QWidget;
        content->setAutoFillBackground(false);
        scroll_->setWidget(content);
        content->setAutoFillBackground(false);  // setWidget() turned it on
        outer->addWidget(scroll_);
        stack_ = new QVBoxLayout(content);
    } else {
        stack_ = new QVBoxLayout;
        outer->addLayout(stack_);
    }
    stack_->setSpacing(spacing);
    stack_->setContentsMargins(4, 4, 4, 4);
    stack_->addStretch(1);  // children stay at the top, at their own heights
}

// The stretch stays last: with two children the count is 3, so the new child goes in at 2, just
// before it.
void SettingsPage::add(QWidget* child) { stack_->insertWidget(stack_->count() - 1, child); }

}  // namespace cratel
