/*
 * Lists the windows of other programs from the properties they and the window manager publish.
 * With a live manager the list comes from its client stacking property, otherwise from the root's
 * children; describe() then filters each window and gathers its details. Any window can vanish
 * between two requests, so a failed query drops that window or leaves the detail at its default.
 * The atoms exist only with a connection, which is why the public methods test it before calling
 * the private helpers.
 */
#include "platform/x11/X11WindowList.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace cratel::x11 {

// The property names, interned once per connection so that listing many windows costs no name
// lookups.
struct X11WindowList::Atoms {
    Atom clientListStacking, supportingWmCheck, pid, type, typeNormal, state, stateHidden, frameExtents, activeWindow;

    explicit Atoms(Display* d)
        : clientListStacking(XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False)),
          supportingWmCheck(XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False)),
          pid(XInternAtom(d, "_NET_WM_PID", False)),
          type(XInternAtom(d, "_NET_WM_WINDOW_TYPE", False)),
          typeNormal(XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False)),
          state(XInternAtom(d, "_NET_WM_STATE", False)),
          stateHidden(XInternAtom(d, "_NET_WM_STATE_HIDDEN", False)),
          frameExtents(XInternAtom(d, "_NET_FRAME_EXTENTS", False)),
          activeWindow(XInternAtom(d, "_NET_ACTIVE_WINDOW", False)) {}
};

namespace {

// A 32-bit property as Xlib hands it out (one long per item); empty when it is missing, of
// another type, or the window is gone.
std::vector<unsigned long> longs(Display* d, Window w, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    // The length limit counts 32-bit units, so up to 65536 items are read.
    if (XGetWindowProperty(d, w, property, 0, 1 << 16, False, type, &actualType, &format, &count, &after, &data) == Success &&
        actualType == type && format == 32 && data) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        // Xlib widens each 32-bit item to a long, 8 bytes on 64-bit Linux, so the items must be
        // read as longs and not as uint32_t.
        out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
}

// Keeps the order of first mention, so earlier callers' names rank higher. The comparison is
// case-sensitive.
void addName(std::vector<std::string>& names, const std::string& name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// Arguments in this file are separated by zero bytes. A process that has ended gives an empty
// string, which programName() passes on and addName() drops.
std::string commandLine(int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

X11WindowList::X11WindowList() {
    if (connection_.ok()) atoms_ = std::make_unique<Atoms>(connection_.display());
}

X11WindowList::~X11WindowList() = default;

// "/usr/bin/mixer" followed by a zero byte and "-v" gives "mixer". Text without a zero byte is
// taken whole, and a path ending in a separator gives an empty name.
std::string X11WindowList::programName(const std::string& cmdline) {
    const std::string first = cmdline.substr(0, cmdline.find('\0'));
    const size_t slash = first.find_last_of("/\\");
    return slash == std::string::npos ? first : first.substr(slash + 1);
}

// The root's property can outlive the manager that set it, so the window it names must carry the
// same property pointing at itself.
bool X11WindowList::windowManagerAlive() {
    Display* d = connection_.display();
    const auto check = longs(d, connection_.root(), atoms_->supportingWmCheck, XA_WINDOW);
    // Exactly one window id is expected; an absent property gives an empty list and counts as no
    // manager.
    if (check.size() != 1) return false;
    const auto self = longs(d, check[0], atoms_->supportingWmCheck, XA_WINDOW);
    return self.size() == 1 && self[0] == check[0];
}

std::vector<unsigned long> X11WindowList::clientsBottomToTop() {
    Display* d = connection_.display();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<unsigned long> out;
    // XQueryTree returns children in stacking order, bottom first, the same order as the manager's
    // list. Unmapped ones are included and left for describe() to drop.
    if (XQueryTree(d, connection_.root(), &root, &parent, &children, &count) && children) out.assign(children, children + count);
    if (children) XFree(children);
    return out;
}

std::vector<WindowInfo> X11WindowList::onScreenFrontToBack() {
    if (!connection_.ok()) return {};
    // Asked once and passed on, so that one listing treats all its windows alike.
    const bool managed = windowManagerAlive();
    std::vector<unsigned long> windows =
        managed ? longs(connection_.display(), connection_.root(), atoms_->clientListStacking, XA_WINDOW) : clientsBottomToTop();
    std::vector<WindowInfo> out;
    // Walked backwards because both sources put the topmost window last.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (auto info = describe(*it, managed)) out.push_back(std::move(*info));
    return out;
}

std::optional<WindowInfo> X11WindowList::describe(unsigned long window, bool managed) {
    Display* d = connection_.display();
    XWindowAttributes attributes;
    // Viewable means that the window and all its ancestors are mapped, so a client inside an
    // unmapped frame is left out.
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
    // Without a window manager the root's children include menus and tooltips.
    if (!managed && attributes.override_redirect) return std::nullopt;
    // Managers set the hidden state on minimised windows, some of which may stay mapped.
    const auto states = longs(d, window, atoms_->state, XA_ATOM);
    if (std::find(states.begin(), states.end(), atoms_->stateHidden) != states.end()) return std::nullopt;

    WindowInfo info;
    info.id = window;
    // The first type is the one the window means; the rest are fallbacks for older managers.
    const auto types = longs(d, window, atoms_->type, XA_ATOM);
    // A window that states no type counts as normal.
    info.normal = types.empty() || types[0] == atoms_->typeNormal;
    const auto pid = longs(d, window, atoms_->pid, XA_CARDINAL);
    // The property is unsigned, so a value beyond the int32_t range is ignored and the pid stays
    // 0.
    if (pid.size() == 1 && pid[0] <= 0x7fffffff) info.pid = static_cast<int32_t>(pid[0]);

    XClassHint hint{};
    if (XGetClassHint(d, window, &hint)) {
        addName(info.ownerNames, hint.res_class ? hint.res_class : "");
        addName(info.ownerNames, hint.res_name ? hint.res_name : "");
        // Xlib allocates the two strings separately, and each must be freed.
        if (hint.res_class) XFree(hint.res_class);
        if (hint.res_name) XFree(hint.res_name);
    }
    // The pid is what the window claims; it is looked up in this machine's /proc.
    if (info.pid > 0) addName(info.ownerNames, programName(commandLine(info.pid)));

    int x = 0, y = 0;
    Window child = 0;
    // Attributes give a position relative to the parent, which may be a frame, so the window's
    // origin is translated to root coordinates.
    if (!XTranslateCoordinates(d, window, connection_.root(), 0, 0, &x, &y, &child)) return std::nullopt;
    info.frame = {double(x), double(y), double(attributes.width), double(attributes.height)};
    // A manager that has gone leaves the extents behind on windows it no longer frames.
    const auto extents = managed ? longs(d, window, atoms_->frameExtents, XA_CARDINAL) : std::vector<unsigned long>{};
    // A client at (100, 130) of 800 by 600 with extents 2, 2, 30, 2 gets the frame (98, 100) of
    // 804 by 632.
    if (extents.size() == 4) {  // left, right, top, bottom
        info.frame.x -= double(extents[0]);
        info.frame.y -= double(extents[2]);
        info.frame.width += double(extents[0] + extents[1]);
        info.frame.height += double(extents[2] + extents[3]);
    }
    return info;
}

std::optional<uint64_t> X11WindowList::topLevelAt(Point at) {
    if (!connection_.ok()) return std::nullopt;
    int x = 0, y = 0;
    Window child = None;
    // Translating from the root to itself leaves the coordinates as they are; the call is made for
    // the child it reports, the root's mapped child at that point. Under a manager this may be a
    // frame, whose id differs from the client ids that onScreenFrontToBack() lists.
    if (!XTranslateCoordinates(connection_.display(), connection_.root(), connection_.root(), static_cast<int>(std::lround(at.x)),
                               static_cast<int>(std::lround(at.y)), &x, &y, &child) ||
        child == None)
        return std::nullopt;
    return child;
}

void X11WindowList::activate(uint64_t window) {
    if (!connection_.ok()) return;
    Display* d = connection_.display();
    if (!windowManagerAlive()) {
        // Raising changes the stacking only and gives no keyboard focus.
        XRaiseWindow(d, window);
        XFlush(d);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    // The event names the window to activate but is sent to the root, where the manager listens.
    event.xclient.window = window;
    event.xclient.message_type = atoms_->activeWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: managers honour it without a fresh user timestamp
    event.xclient.data.l[1] = CurrentTime;
    // The two masks select the clients that watch the root's children, the window manager among
    // them.
    XSendEvent(d, connection_.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

}  // namespace cratel::x11
