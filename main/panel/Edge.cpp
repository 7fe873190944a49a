/*
 * Turns an edge into its settings text and back; matching is exact, so "Left" gives no edge.
 */
#include "main/panel/Edge.h"

namespace cratel {

std::optional<Edge> edgeFromText(std::optional<std::string_view> text) {
    if (text == "left") return Edge::left;
    if (text == "right") return Edge::right;
    return std::nullopt;
}

std::string edgeText(Edge edge) { return edge == Edge::left ? "left" : "right"; }

}  // namespace cratel
