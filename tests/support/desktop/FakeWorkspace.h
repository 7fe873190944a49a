#pragma once
// A workspace that remembers what it was asked.
#include <string>
#include <vector>

#include "platform/desktop/Workspace.h"

namespace cratel::desktop {

class FakeWorkspace final : public Workspace {
public:
    void reveal(const std::vector<std::string>& paths) override { revealed.push_back(paths); }
    void open(const std::string& path) override { opened.push_back(path); }
    std::vector<std::vector<std::string>> revealed;
    std::vector<std::string> opened;
};

}  // namespace cratel::desktop
