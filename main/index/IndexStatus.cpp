/*
 * Gives every caller the same status object, built on first use.
 */
#include "main/index/IndexStatus.h"

namespace cratel {

IndexStatus& IndexStatus::shared() {
    static IndexStatus status;
    return status;
}

}  // namespace cratel
