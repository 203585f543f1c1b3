// Names for new images: the next free one derived from the image they come from, and the files an
// image of a given name would replace.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The first of STEM1, STEM2, ... for which taken() is false, where STEM is base without its
// trailing digits and without the characters an image name may not hold (IMAGE when nothing is
// left), shortened so that the name stays within the 11 characters an image name may have.
// Upper case, as the set-up's name edit makes every name.
std::string NextFreeImageName(std::string_view base,
                              const std::function<bool(const std::string&)>& taken);

// The image, colour and context files of NAME in drive and dir that exist, as DOS paths.
std::vector<std::string> ExistingImageFiles(std::string_view drive, std::string_view dir,
                                            std::string_view name);
