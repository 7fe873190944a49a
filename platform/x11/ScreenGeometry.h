#pragma once
// Points and rectangles on the X screen: root-window pixels, origin at the top-left corner of
// the first screen, y growing downwards.
namespace cratel::x11 {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    // Half-open, as a window's own pixels are: the right and bottom edges lie outside.
    bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
};

}  // namespace cratel::x11
