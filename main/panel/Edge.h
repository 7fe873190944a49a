#pragma once
// The screen edge the search panel is docked to, and its text in the "dockEdge" setting.
#include <optional>
#include <string>
#include <string_view>

namespace cratel {

enum class Edge { left, right };

// "left" or "right"; any other text (or none) is no edge.
std::optional<Edge> edgeFromText(std::optional<std::string_view> text);
std::string edgeText(Edge edge);

}  // namespace cratel
