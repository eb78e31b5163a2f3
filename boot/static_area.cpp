#include "boot/static_area.hpp"

// Placed by the link step in the static area; zeroed by startup, not by
// any loader of the image (the image carries no bytes for it).
[[gnu::section(".static_area")]] StaticArea static_area;
