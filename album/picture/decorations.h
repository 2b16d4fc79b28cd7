// The six small bitmaps that draw the shadow frame around every thumbnail. They are read
// from the folder "Resource" beside the host executable, once per album.
#pragma once

#include <string>

#include "rastera.h"

namespace album {

struct DecorationBitmaps {
  RaImagePtr leftBottom;     // "leftbottom.bmp": left end of the bottom shadow
  RaImagePtr rightBottom;    // "rightbottom.bmp": right end of the bottom shadow
  RaImagePtr rightTop;       // "righttop.bmp": upper end of the right shadow
  RaImagePtr rightBottomUp;  // "rightbottomup.bmp": lower end of the right shadow
  RaImagePtr horizon;        // "Horizon.bmp": tile of the bottom shadow strip
  RaImagePtr vert;           // "Vert.bmp": tile of the right shadow strip

  void Reset() { *this = DecorationBitmaps{}; }
};

// Loads the six bitmaps from folder; a bitmap that cannot be found or read stays null.
// An empty folder loads nothing.
DecorationBitmaps LoadDecorationBitmaps(const std::string& folder);

// Folder of the host executable with a trailing "/"; empty when it cannot be found.
std::string GetHostFolder();

// Path of the entry name inside folder: the exact name when it exists, else the first
// entry (by name) that equals it without regard to ASCII case; empty when neither exists.
// Names made on a case-insensitive file system often differ in case from what we ask for.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name);

}  // namespace album
