#pragma once
// A private desktop for one test process: its own Xvfb (display chosen by the server), openbox
// without key bindings (or with those it is installed with), and a private D-Bus session bus;
// or a Wayland session instead, a headless GNOME (mutter) or KDE Plasma (kwin) compositor with
// its Xwayland, on a runtime folder of its own. Every child is tied to this process (it dies
// with it), so a crashed test never leaves a server behind, and tests run in parallel.
#include <sys/types.h>

#include <string>
#include <vector>

namespace cratel::testing {

class X11Session {
public:
    enum class Server {
        xvfb,
        mutter,  // mutter --headless --wayland, GNOME's compositor
        kwin,    // kwin_wayland --virtual, KDE Plasma's
    };
    struct Options {
        Server server = Server::xvfb;
        // More than one: side by side, tops level, the first primary (RandR monitors).
        std::vector<std::string> screens{"1280x800x24"};
        bool windowManager = true;  // openbox on Xvfb; a compositor is its own
        // openbox as installed: it holds Alt+Space and other keys, as desktops do.
        bool stockKeyBindings = false;
        bool sessionBus = true;
    };
    explicit X11Session(const Options& options);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // Empty when the desktop is up; otherwise what failed.
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }
    const std::string& busAddress() const { return busAddress_; }
    bool wayland() const { return !waylandDisplay_.empty(); }
    // The settings folder of the services the bus starts on demand (dconf among them): a
    // program that reads what they write sets its XDG_CONFIG_HOME here.
    std::string configHome() const { return workDir_ + "/config"; }
    // DISPLAY and DBUS_SESSION_BUS_ADDRESS of this desktop (and, in a Wayland session, the
    // Wayland display, the X authority and the runtime folder), for this process (before Qt
    // starts).
    void exportEnvironment() const;
    // The environment a program started on this desktop gets.
    std::vector<std::string> environment() const;

    // Starts another program on this desktop (a tray host, a second X client); it is ended
    // with the session or by stop().
    pid_t start(const std::vector<std::string>& argv);
    void stop(pid_t pid);

private:
    bool startServer(const Options& options);
    bool startCompositor(Server server);
    bool splitIntoMonitors(const std::vector<std::string>& screens);
    bool startWindowManager(bool stockKeyBindings);
    bool startSessionBus();

    std::string error_;
    std::string display_;
    std::string busAddress_;
    std::string waylandDisplay_;
    std::string xauthority_;
    std::string runtimeDir_;
    std::string desktopName_;  // XDG_CURRENT_DESKTOP of the compositor's desktop
    std::string workDir_;
    std::vector<pid_t> children_;
};

}  // namespace cratel::testing
