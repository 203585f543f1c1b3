// The window's messages about a file: the design's text first, then the file and the system's
// reason on a line of their own, as zelto-render names both.
#pragma once

#include <string>
#include <string_view>

// "text\nPATH: reason".
std::string FileMessage(std::string_view text, std::string_view dosPath, std::string_view reason);
// The system's text for an errno value, or "the system gave no reason" for 0.
std::string ReasonOf(int osError);
// The same with the reason of an errno value (none known: "the system gave no reason").
std::string FileMessage(std::string_view text, std::string_view dosPath, int osError);

// Why an image that would not open for reading does not: the system's reason for the file
// itself, else what is wrong with its header.
std::string ImageOpenFailure(const std::string& dosPath);
