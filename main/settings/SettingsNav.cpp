/*
 * Hands out one instance for the whole process, created at first use.
 */
#include "main/settings/SettingsNav.h"

namespace cratel {

SettingsNav& SettingsNav::shared() {
    static SettingsNav nav;
    return nav;
}

}  // namespace cratel
