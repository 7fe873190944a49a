#pragma once
// The "Mixxx" section of the rekordbox tab: whether Mixxx's library was found where Mixxx keeps
// it, how many tracks came from it and when it was last read. Nothing to choose: Cratel finds
// the library by itself and only reads it.
#include <string>

#include "main/library/LibraryNames.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsServices.h"

namespace cratel {

class ElidedLabel;
class IconLabel;

class MixxxSection : public SectionBox {
public:
    explicit MixxxSection(SettingsServices services, QWidget* parent = nullptr);

    // The state shown, the first that applies.
    enum class Form { notFound, gone, reading, unreadable, found };
    static Form form(const LibraryNames::MixxxStatus& status);
    // The line for the form, with the count grouped and the date as the rekordbox tab shows it.
    static std::string statusText(const LibraryNames::MixxxStatus& status);
    // The folder Mixxx keeps its library in, as the section names it.
    static constexpr const char* folder = "~/.mixxx";

    // Reads the status again and shows it.
    void refresh();

    Form shownForm() const { return shownForm_; }
    IconLabel* statusLabel() const { return statusLabel_; }
    ElidedLabel* pathLabel() const { return pathLabel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show(const LibraryNames::MixxxStatus& status);

    SettingsServices services_;
    QWidget* holder_ = nullptr;
    Form shownForm_ = Form::notFound;
    IconLabel* statusLabel_ = nullptr;
    ElidedLabel* pathLabel_ = nullptr;
    Subscription librariesChanged_;
};

}  // namespace cratel
