#pragma once

namespace pagedriver {

// A rectangle in CSS pixels relative to the main frame's viewport.
struct BoundingBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct Viewport {
    int width = 1920;
    int height = 1080;
};

}  // namespace pagedriver
