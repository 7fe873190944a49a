#pragma once
// Showing files in the desktop's file manager and opening them with their default
// applications. Interface of the desktop's implementation and of the fake tests use.
#include <string>
#include <vector>

namespace cratel::desktop {

class Workspace {
public:
    virtual ~Workspace() = default;
    // Shows the files selected in the file manager. Returns at once; failures are not reported.
    virtual void reveal(const std::vector<std::string>& paths) = 0;
    // Opens the file with the application the desktop has for its type. Returns at once.
    virtual void open(const std::string& path) = 0;
};

}  // namespace cratel::desktop
