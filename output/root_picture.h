#pragma once
// The X root window's picture as its pixels: the server may give a new picture the pixmap ID
// of the one it replaced, so only the pixels tell two pictures apart.

#include <string>

namespace morvi {

// SHA-256 (hex) of the size, depth and pixels of the pixmap the root window's _XROOTPMAP_ID
// (else ESETROOT_PMAP_ID) names on `display`; empty when the server cannot be reached, names
// no picture or the pixmap cannot be read.
std::string RootPictureFingerprint(const std::string& display);

}  // namespace morvi
