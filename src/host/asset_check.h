// The pictures the mod shows, checked once when it loads: a missing or broken picture is said in
// the log, one line per file, instead of leaving an empty spot on the screen without a reason.
#pragma once

#include <string>

class AssetCheck {
public:
    static void CheckPictures();
    // Empty when the file at the path is a PNG picture, else what is wrong with it.
    static std::string PictureProblem(const std::string& path);
};
