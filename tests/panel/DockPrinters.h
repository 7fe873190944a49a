/*
 * GoogleTest finds PrintTo through the argument's namespace, so these overloads live in cratel
 * beside the docking types, and a failed comparison shows coordinates in the docking space.
 */
#pragma once
// Readable failure messages for docking positions.
#include <ostream>

#include "main/panel/DockGeometry.h"

namespace cratel {

inline void PrintTo(const DockPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const DockRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}
inline void PrintTo(const DockScreen& s, std::ostream* os) {
    *os << "frame ";
    PrintTo(s.frame, os);
    *os << " visible ";
    PrintTo(s.visibleFrame, os);
}

}  // namespace cratel
