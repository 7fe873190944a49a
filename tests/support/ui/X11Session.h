#pragma once
// A private desktop for one test process: its own Xvfb (display chosen by the server), openbox
// without key bindings (or with those it is installed with), and a private D-Bus session bus. Every child is tied to this process
// (it dies with it), so a crashed test never leaves a server behind, and tests run in parallel.
#include <sys/types.h>

#include <string>
#include <vector>

namespace cratel::testing {

class X11Session {
public:
    struct Options {
        // More than one: side by side, tops level, the first primary (RandR monitors).
        std::vector<std::string> screens{"1280x800x24"};
        bool windowManager = true;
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
    // DISPLAY and DBUS_SESSION_BUS_ADDRESS of this desktop, for this process (before Qt starts).
    void exportEnvironment() const;
    // The environment a program started on this desktop gets.
    std::vector<std::string> environment() const;

    // Starts another program on this desktop (a tray host, a second X client); it is ended
    // with the session or by stop().
    pid_t start(const std::vector<std::string>& argv);
    void stop(pid_t pid);

private:
    bool startServer(const Options& options);
    bool splitIntoMonitors(const std::vector<std::string>& screens);
    bool startWindowManager(bool stockKeyBindings);
    bool startSessionBus();

    std::string error_;
    std::string display_;
    std::string busAddress_;
    std::string workDir_;
    std::vector<pid_t> children_;
};

}  // namespace cratel::testing
