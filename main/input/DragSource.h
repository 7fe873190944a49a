#pragma once
// Where a synthesized deck drop starts: a tiny window of ours under the drop point that begins
// a real file drag when the synthetic press reaches it. Interface of the Qt window and of the
// fake that logic tests drive.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/x11/ScreenGeometry.h"

namespace cratel {

class DragSource {
public:
    virtual ~DragSource() = default;

    // What a drag tells as it goes; a drag keeps the callbacks it began with, even after a
    // later showAt.
    struct Events {
        std::function<void()> started;   // the press began the drag
        std::function<void()> accepted;  // the program under the pointer takes the file
        std::function<void()> ended;     // over, whatever its outcome
    };

    // Shows the window centred on `at` (screen pixels), ready to drag the file at `path`.
    virtual void showAt(const std::string& path, x11::Point at, Events events) = 0;
    virtual void remove() = 0;
    // Its X window, to check that it is what shows at the point before anything is pressed.
    virtual uint64_t windowId() = 0;
    // No other program holds the pointer (an active grab, which would take a press wherever it
    // is), and the window is on screen: a press at it reaches it.
    virtual bool pointerFree() = 0;
    // Ends a running drag with no drop.
    virtual void cancelDrag() = 0;
};

}  // namespace cratel
