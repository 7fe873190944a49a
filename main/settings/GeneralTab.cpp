#include "main/settings/GeneralTab.h"

#include <QVBoxLayout>

#include "main/settings/SettingsPage.h"

namespace cratel {

GeneralTab::GeneralTab(Prefs& prefs, SettingsServices services, QWidget* parent)
    : QWidget(parent), prefs_(prefs), services_(std::move(services)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new SettingsPage(true, 16);
    outer->addWidget(page_);
}

void GeneralTab::addSection(QWidget* section) { page_->add(section); }

}  // namespace cratel
