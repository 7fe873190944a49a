#include "support/ui/X11Session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace cratel::testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// This process's environment with some variables replaced.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [key, value] : overrides) replaced = replaced || key == name;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [key, value] : overrides)
        if (!value.empty()) env.push_back(key + "=" + value);
    return env;
}

std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (const auto& t : texts) out.push_back(const_cast<char*>(t.c_str()));
    out.push_back(nullptr);
    return out;
}

// Forks and execs argv with `keepFd` left open; the child gets SIGKILL when this process dies.
// Everything the child needs is prepared before the fork: the parent may have threads.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1) {
    const std::string program = argv.at(0).find('/') == std::string::npos ? findProgram(argv[0]) : argv[0];
    if (program.empty()) return -1;
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    if (!std::getenv("CRATEL_X11_VERBOSE")) ::dup2(devnull, 2);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) ::close(fd);
    ::execve(program.c_str(), args.data(), envp.data());
    ::_exit(127);
}

// Reads one line that a child writes to the pipe, within the timeout.
std::string readLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
}

struct ScreenSize {
    int width = 0;
    int height = 0;
    int depth = 24;
};

// "WIDTHxHEIGHTxDEPTH"
ScreenSize parseScreen(const std::string& text) {
    ScreenSize s;
    std::sscanf(text.c_str(), "%dx%dx%d", &s.width, &s.height, &s.depth);
    return s;
}

// One Xvfb screen holding every screen side by side.
std::string desktopSize(const std::vector<std::string>& screens) {
    ScreenSize all;
    for (size_t i = 0; i < screens.size(); ++i) {
        const ScreenSize s = parseScreen(screens[i]);
        all.width += s.width;
        all.height = std::max(all.height, s.height);
        if (i == 0) all.depth = s.depth;
    }
    return std::to_string(all.width) + "x" + std::to_string(all.height) + "x" + std::to_string(all.depth);
}

// What a program on the desktop finds in its environment; in a Wayland session also the
// Wayland display, the session type, the X authority, the runtime folder and the desktop's name.
std::vector<std::pair<std::string, std::string>> sessionVariables(const std::string& display,
                                                                  const std::string& busAddress,
                                                                  const std::string& waylandDisplay,
                                                                  const std::string& xauthority,
                                                                  const std::string& runtimeDir,
                                                                  const std::string& desktopName) {
    std::vector<std::pair<std::string, std::string>> vars{{"DISPLAY", display},
                                                          {"DBUS_SESSION_BUS_ADDRESS", busAddress}};
    if (waylandDisplay.empty()) return vars;
    vars.insert(vars.end(), {{"WAYLAND_DISPLAY", waylandDisplay},
                             {"XDG_SESSION_TYPE", "wayland"},
                             {"XAUTHORITY", xauthority},
                             {"XDG_RUNTIME_DIR", runtimeDir},
                             {"XDG_CURRENT_DESKTOP", desktopName}});
    return vars;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

Window windowProperty(Display* dpy, Window w, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Window result = 0;
    if (XGetWindowProperty(dpy, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32)
        result = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return result;
}

// A window manager is up when the root's check window names itself (a stale property from an
// earlier manager does not).
bool windowManagerRunning(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    auto old = XSetErrorHandler(ignoreErrors);
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    const Window w = windowProperty(dpy, DefaultRootWindow(dpy), check);
    const bool running = w != 0 && windowProperty(dpy, w, check) == w;
    XSync(dpy, False);
    XSetErrorHandler(old);
    XCloseDisplay(dpy);
    return running;
}

bool hasProperty(Display* dpy, Window w, Atom property) {
    Atom type = None;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, w, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return type != None;
}

// openbox names its check window before its event loop runs, and a window mapped in between is
// never managed (it stays unmapped for good). A probe window that the manager takes in (gives it
// WM_STATE) proves the loop runs; a probe that is passed over is replaced by a new one.
bool windowManagerManagesWindows(const std::string& display, std::chrono::milliseconds timeout) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    auto old = XSetErrorHandler(ignoreErrors);
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    const auto end = Clock::now() + timeout;
    bool managed = false;
    while (!managed && Clock::now() < end) {
        const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 8, 8, 0, 0, 0);
        XMapWindow(dpy, probe);
        XSync(dpy, False);
        managed = waitUntil([&] { return hasProperty(dpy, probe, wmState); }, std::chrono::milliseconds(500));
        XDestroyWindow(dpy, probe);
        XSync(dpy, False);
    }
    XSetErrorHandler(old);
    XCloseDisplay(dpy);
    return managed;
}

std::string fileText(const char* path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string openboxConfigWithoutKeys() {
    // openbox binds Alt+Space and others; tests need every key free for their own grabs.
    return std::regex_replace(fileText("/etc/xdg/openbox/rc.xml"), std::regex("<keyboard>[\\s\\S]*</keyboard>"),
                              "<keyboard></keyboard>");
}

}  // namespace

X11Session::X11Session(const Options& options) {
    char templ[] = "/tmp/cratel-x11-XXXXXX";
    if (!::mkdtemp(templ)) {
        error_ = "mkdtemp failed";
        return;
    }
    workDir_ = templ;
    if (options.server != Server::xvfb) {
        // The compositor announces itself on the session bus.
        if (options.sessionBus && startSessionBus()) startCompositor(options.server);
        return;
    }
    if (!startServer(options)) return;
    if (options.windowManager && !startWindowManager(options.stockKeyBindings)) return;
    if (options.sessionBus && !startSessionBus()) return;
}

X11Session::~X11Session() {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        ::kill(*it, SIGTERM);
        ::waitpid(*it, nullptr, 0);
    }
    std::error_code ec;
    if (!workDir_.empty()) fs::remove_all(workDir_, ec);
}

bool X11Session::startServer(const Options& options) {
    int fds[2];
    if (::pipe(fds) != 0) {
        error_ = "pipe failed";
        return false;
    }
    std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset",
                                  "-screen", "0", desktopSize(options.screens)};
    const pid_t pid = spawn(argv, environment(), fds[1]);
    ::close(fds[1]);
    if (pid > 0) children_.push_back(pid);
    const std::string number = readLine(fds[0], std::chrono::seconds(20));
    ::close(fds[0]);
    if (pid <= 0 || number.empty()) {
        error_ = "Xvfb did not start (is the package xvfb installed?)";
        return false;
    }
    display_ = ":" + number;
    return options.screens.size() < 2 || splitIntoMonitors(options.screens);
}

// Xvfb's own screens all start at 0,0 under Xinerama, overlapping. Instead one screen spans them
// all and RandR monitors cut it into screens side by side, tops level; the first is primary.
bool X11Session::splitIntoMonitors(const std::vector<std::string>& screens) {
    int x = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        const ScreenSize s = parseScreen(screens[i]);
        // Physical size for 96 dots per inch.
        const std::string geometry = std::to_string(s.width) + "/" + std::to_string(s.width * 254 / 960) + "x" +
                                     std::to_string(s.height) + "/" + std::to_string(s.height * 254 / 960) + "+" +
                                     std::to_string(x) + "+0";
        // The first takes Xvfb's only output, which would otherwise stay a monitor of its own.
        const std::string name = (i == 0 ? "*screen" : "screen") + std::to_string(i);
        const pid_t pid = spawn({"xrandr", "--setmonitor", name, geometry, i == 0 ? "screen" : "none"}, environment());
        int status = 0;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            error_ = "xrandr could not set up the monitors (is the package x11-xserver-utils installed?)";
            return false;
        }
        x += s.width;
    }
    return true;
}

// The compositor runs a script once its Xwayland is up; the script writes the displays it was
// given where this process reads them, then waits for the compositor to end.
bool X11Session::startCompositor(Server server) {
    runtimeDir_ = workDir_ + "/runtime";
    fs::create_directory(runtimeDir_);
    fs::permissions(runtimeDir_, fs::perms::owner_all);
    const std::string ready = workDir_ + "/ready.sh";
    const std::string found = workDir_ + "/displays";
    std::ofstream(ready) << "#!/bin/sh\n"
                         << "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"$WAYLAND_DISPLAY\" > " << found
                         << ".new && mv " << found << ".new " << found << "\n"
                         << "exec tail -f /dev/null --pid=$PPID\n";
    fs::permissions(ready, fs::perms::owner_all);
    const std::string socket = "wayland-cratel";
    desktopName_ = server == Server::mutter ? "GNOME" : "KDE";
    std::vector<std::string> argv;
    if (server == Server::mutter) {
        argv = {"mutter", "--headless", "--wayland", "--virtual-monitor", "1440x900", "--wayland-display=" + socket,
                "--", ready};
    } else {
        // Debian's kwin_wayland carries a file capability; where the sandbox may not grant it the
        // program cannot start, so a copy without it runs (its name must stay kwin_wayland).
        const std::string kwin = findProgram("kwin_wayland");
        const std::string copy = workDir_ + "/kwin/kwin_wayland";
        std::error_code ec;
        fs::create_directory(workDir_ + "/kwin", ec);
        if (kwin.empty() || !fs::copy_file(kwin, copy, ec)) {
            error_ = "kwin_wayland is missing (is the package kwin-wayland installed?)";
            return false;
        }
        argv = {copy, "--virtual", "--xwayland", "--no-lockscreen", "--width", "1440", "--height", "900", "--socket",
                socket, ready};
    }
    const pid_t pid = spawn(argv, environmentWith({{"DBUS_SESSION_BUS_ADDRESS", busAddress_},
                                                   {"XDG_RUNTIME_DIR", runtimeDir_},
                                                   {"DISPLAY", ""},
                                                   {"WAYLAND_DISPLAY", ""},
                                                   {"QT_QPA_PLATFORM", ""},
                                                   // lets tests take screenshots of kwin's output
                                                   {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"}}));
    if (pid > 0) children_.push_back(pid);
    if (pid <= 0 || !waitUntil([&] { return fs::exists(found); }, std::chrono::seconds(60))) {
        error_ = argv[0] + " did not start its Xwayland (are mutter, kwin-wayland and xwayland installed?)";
        return false;
    }
    std::ifstream lines(found);
    std::getline(lines, display_);
    std::getline(lines, xauthority_);
    std::getline(lines, waylandDisplay_);
    // Xwayland under mutter wants its cookie, also from this process's own connections.
    if (!xauthority_.empty()) ::setenv("XAUTHORITY", xauthority_.c_str(), 1);
    if (display_.empty() || waylandDisplay_.empty() ||
        !waitUntil([this] { return windowManagerRunning(display_); }, std::chrono::seconds(30))) {
        error_ = argv[0] + " gave no X display with a window manager";
        return false;
    }
    return true;
}

bool X11Session::startWindowManager(bool stockKeyBindings) {
    const std::string rc = workDir_ + "/rc.xml";
    std::ofstream(rc) << (stockKeyBindings ? fileText("/etc/xdg/openbox/rc.xml") : openboxConfigWithoutKeys());
    start({"openbox", "--config-file", rc});
    if (!waitUntil([this] { return windowManagerRunning(display_); }, std::chrono::seconds(20)) ||
        !windowManagerManagesWindows(display_, std::chrono::seconds(20))) {
        error_ = "openbox did not start";
        return false;
    }
    return true;
}

bool X11Session::startSessionBus() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    // Services it starts on demand keep their settings in this session's folder, never the user's.
    auto variables = sessionVariables(display_, busAddress_, waylandDisplay_, xauthority_, runtimeDir_, desktopName_);
    variables.emplace_back("XDG_CONFIG_HOME", configHome());
    const pid_t pid = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--print-address=" + std::to_string(fds[1])},
                            environmentWith(variables), fds[1]);
    ::close(fds[1]);
    if (pid > 0) children_.push_back(pid);
    const std::string address = readLine(fds[0], std::chrono::seconds(20));
    ::close(fds[0]);
    if (pid <= 0 || address.empty()) {
        error_ = "dbus-daemon did not start";
        return false;
    }
    busAddress_ = address;
    return true;
}

std::vector<std::string> X11Session::environment() const {
    return environmentWith(
        sessionVariables(display_, busAddress_, waylandDisplay_, xauthority_, runtimeDir_, desktopName_));
}

void X11Session::exportEnvironment() const {
    for (const auto& [name, value] :
         sessionVariables(display_, busAddress_, waylandDisplay_, xauthority_, runtimeDir_, desktopName_)) {
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
    }
}

pid_t X11Session::start(const std::vector<std::string>& argv) {
    const pid_t pid = spawn(argv, environment());
    if (pid > 0) children_.push_back(pid);
    return pid;
}

void X11Session::stop(pid_t pid) {
    std::erase(children_, pid);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace cratel::testing
